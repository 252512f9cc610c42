/*
 * Turns the words of a command line into one command's run and an exit code. Options are bound to
 * one tCommandLine, which CLI11's parse fills, whether an option stands before or after its
 * command. Words that nothing took are then refused; after that, table takes its arguments as
 * typed, while the other commands first have their word count and values checked and then share
 * one function that chooses or loads the database. A mistake found on the way is thrown as
 * tCommandLineError and ends as one line on err with exit code 2. The bound struct must outlive
 * the parse.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>

#include <future>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "check_command.h"
#include "directory_commands.h"
#include "embedded_data.h"
#include "english_text.h"
#include "rows_command.h"
#include "table_command.h"

namespace velmora::cli {

namespace {

// Broken into lines by hand and added to the footers outside Wrap, which splits at any white space
// and would lose these line ends.
constexpr const char* kExitCodes =
    "Exit codes: 0 done (check, rows: no error finding; warnings pass), 1 some file has an error finding,\n"
    "2 a usage error, an unknown release or key, a file or the directory data that could not be read,\n"
    "or standard output that could not be written. Errors are one line on stderr: \"velmora-cli: TEXT\"\n"
    "(\"velmora-cli table: TEXT\" for table).";

// Both the group the options are put in and the name tHelpFormatter compares to leave that group
// out. An option given another group name would show up in the program's help.
constexpr const char* kBeforeCommand = "Before the command";
// Descriptions get what the names leave: 100 - 36 = 64 characters a line.
constexpr std::size_t kHelpWidth = 100, kNameWidth = 36;

// A text broken into lines of at most width characters at its blanks.
std::string Wrap(const std::string& text, std::size_t width) {
  std::string out;
  // Length of the line being built, in bytes; 0 means no word stands on it yet, so neither a blank
  // nor a line end goes before the next word.
  std::size_t line = 0;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    // The 1 is the blank before the word. With width 10, "print one line" gives 5, then 5 + 1 + 3
    // = 9, which fits, then 9 + 1 + 4 = 14, which starts a new line. A word longer than width is
    // not split: it gets a line to itself and runs over.
    if (line > 0 && line + 1 + word.size() > width) {
      out += '\n';
      line = 0;
    } else if (line > 0) {
      out += ' ';
      ++line;
    }
    out += word;
    line += word.size();
  }
  return out;
}

// CLI11's help, its descriptions wrapped beside the option names, without the options that
// may also stand before the command (they are a command's, and its help names them).
class tHelpFormatter : public CLI::Formatter {
 public:
  tHelpFormatter() { column_width(kNameWidth); }
  std::string make_group(std::string group, bool positional, std::vector<const CLI::Option*> opts) const override {
    // Affects the help text only; the options of the group are parsed as before.
    return group == kBeforeCommand ? std::string() : Formatter::make_group(group, positional, opts);
  }
  std::string make_option_desc(const CLI::Option* opt) const override {
    return Wrap(opt->get_description(), kHelpWidth - kNameWidth);
  }
  // The parts apart by one blank line, where CLI11 leaves two or three around a group not shown.
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
    std::string help = Formatter::make_help(app, std::move(name), mode);
    // Takes out one line end a pass and searches again from the start, so a longer run shrinks
    // step by step: four line ends become three, then two, and two are left alone.
    for (std::size_t at; (at = help.find("\n\n\n")) != std::string::npos;) help.erase(at, 1);
    return help;
  }
};

// Everything the command line gives, as typed; the commands read and check the values.
struct tCommandLine {
  // An empty DataFile means --data was not given, an empty Release that no release was named. The
  // defaults here hold for options not typed: CLI11 writes a bound variable only when its option
  // occurs, so a field bound to both the program and a command is not reset by the one left out.
  std::string DataFile, Release, Encoding = "auto", Rules = "all";
  // Without a value the limit of tCheckOptions stands; "0" is a value and lifts the limit.
  std::optional<std::string> MaxSize;
  bool Json = false, Sarif = false, NoStructure = false, NoEnvelope = false;
  bool ShowAsData = false;         // show --json or --sarif, which show refuses
  // The order matters: show reads its KIND from the first word and its KEY from the second.
  std::vector<std::string> Words;  // the words after show, check or rows
  tTableArguments Table;
};

// An error of the command line, told as "velmora-cli[ table]: TEXT" with exit code 2.
struct tCommandLineError {
  std::string Text;
};

// Declared on the program and again on each command, table included, all writing the same
// DataFile. The option is handed back so that a caller can go on setting it up, as
// AddBeforeCommand does with the other helpers' options.
CLI::Option* AddData(CLI::App& app, tCommandLine& c) {
  return app.add_option("--data", c.DataFile, "use this directory data file instead of the built-in one")
      ->type_name("FILE");
}

// Stores the text as typed; CheckOptions turns it into bytes and refuses what it cannot use. The
// capture refers to the caller's tCommandLine, so it stays valid after this function returns.
CLI::Option* AddMaxSize(CLI::App& app, tCommandLine& c, const char* meaning) {
  return app
      .add_option_function<std::string>(
          "--max-size", [&c](const std::string& v) { c.MaxSize = v; }, meaning)
      ->type_name("MB");
}

// The name is not checked against the list shown in the help; it goes on as text to the command
// that reads the files.
CLI::Option* AddEncoding(CLI::App& app, tCommandLine& c) {
  return app
      .add_option("--encoding", c.Encoding,
                  "how the file is coded: auto (told by its bytes: a byte-order mark, EBCDIC, the character "
                  "set its UNB names), ascii, utf8 or ebcdic; default: auto")
      ->type_name("auto|ascii|utf8|ebcdic");
}

constexpr const char* kCheckMaxSize =
    "a file (pipes and devices too) of more than MB megabytes (0: any size) is not read; default: a regular "
    "file of any size, other input up to 100 MB";

// The options of releases, show, check and rows may also stand before the command, as they
// always could; they are kept out of the help there and ignored by a command they are not for.
void AddBeforeCommand(CLI::App& app, tCommandLine& c) {
  // Commands that fall through also find these when they lack the option themselves: "check a.edi
  // --release X" ends up here and is accepted.
  app.add_option("--release", c.Release)->group(kBeforeCommand);
  AddEncoding(app, c)->group(kBeforeCommand);
  app.add_option("--rules", c.Rules)->group(kBeforeCommand);
  AddMaxSize(app, c, "")->group(kBeforeCommand);
  app.add_flag("--json", c.Json)->group(kBeforeCommand);
  app.add_flag("--sarif", c.Sarif)->group(kBeforeCommand);
  app.add_flag("--no-structure", c.NoStructure)->group(kBeforeCommand);
  app.add_flag("--no-envelope", c.NoEnvelope)->group(kBeforeCommand);
}

// A positional word, in c.Words after those before it.
void AddWord(CLI::App& app, tCommandLine& c, const std::string& name, const std::string& meaning) {
  // A name without dashes makes a positional in CLI11, filled in the order of declaration, so the
  // AddWord calls for KIND and KEY must keep their order. "show segment NAD" leaves {"segment",
  // "NAD"}. None is marked as required; CheckWordCount finds those left out.
  app.add_option_function<std::string>(
         name, [&c](const std::string& v) { c.Words.push_back(v); }, meaning)
      ->type_name("");
}

CLI::App* AddShow(CLI::App& app, tCommandLine& c) {
  CLI::App* show = app.add_subcommand("show", "print one definition of a release");
  AddWord(*show, c, "KIND",
          "element (a data element, its description and code count), codes (each code of an element: value, "
          "name and description, tab-separated), composite, segment or message");
  AddWord(*show, c, "KEY", "the definition's key: 3035, C507, NAD, ORDERS");
  show->add_option("--release", c.Release, "the release to look in (see releases); default: the newest UN/EDIFACT")
      ->type_name("NAME");
  // Without a flag of its own, show would let these fall through to the program's --json and
  // --sarif and ignore them. Caught here, they lead to the refusal in RunCommandLine. The empty
  // group hides them from the help.
  show->add_flag("--json,--sarif", c.ShowAsData)->group("");
  return show;
}

CLI::App* AddCheck(CLI::App& app, tCommandLine& c) {
  CLI::App* check = app.add_subcommand("check", "validate interchange files");
  // Bound to the whole vector, so it takes any number of files. That none was given is noticed in
  // CheckWordCount, not by CLI11.
  check->add_option("FILE", c.Words, "the files to check, in this order; one that cannot be read is told and skipped")
      ->type_name("");
  check->add_flag("--json", c.Json,
                  "one JSON document: an array of one object per file with its messages and findings");
  check->add_flag("--sarif", c.Sarif, "a SARIF 2.1.0 log with one run");
  AddEncoding(*check, c);
  check->add_option("--rules", c.Rules, "all: every check; classic: the classic checks only; default: all")
      ->type_name("all|classic");
  check->add_flag("--no-structure", c.NoStructure, "no mandatory segment, group, element, repetition or order checks");
  check->add_flag("--no-envelope", c.NoEnvelope,
                  "no UNT/UNE/UNZ count, reference, pairing, truncation or character checks");
  AddMaxSize(*check, c, kCheckMaxSize);
  check->footer(Wrap("Prints one finding a line as file:line:column: severity code position: text. A kind of "
                     "finding repeated in a message (the same code, position and text) is printed once, then "
                     "\"... and N more of this kind\"; --json and --sarif list every one.",
                     kHelpWidth) +
                "\n\n" + kExitCodes);
  return check;
}

CLI::App* AddRows(CLI::App& app, tCommandLine& c) {
  CLI::App* rows = app.add_subcommand("rows", "print the rows of an interchange");
  AddWord(*rows, c, "FILE",
          "the interchange file; each row is printed with its level, cardinality, message, tag, text and findings");
  AddEncoding(*rows, c);
  AddMaxSize(*rows, c, kCheckMaxSize);
  rows->footer(kExitCodes);
  return rows;
}

// Leaves the target empty unless the option is typed, so that "not given" stays distinct from a
// default written out, such as --max 0. The setter keeps a reference to the target, which must
// still exist when the parse runs.
CLI::Option* AddOptional(CLI::App& app, const std::string& name, std::optional<std::string>& to,
                         const std::string& meaning, const std::string& typeName) {
  return app
      .add_option_function<std::string>(
          name, [&to](const std::string& v) { to = v; }, meaning)
      ->type_name(typeName);
}

CLI::App* AddTable(CLI::App& app, tCommandLine& c) {
  // Table's options fill this struct alone; --data is the exception and goes to tCommandLine.
  tTableArguments& t = c.Table;
  CLI::App* table = app.add_subcommand("table", "the messages of a folder as tables");
  // Not marked as required, since --files-from can take its place.
  table->add_option("DIR", t.Dir, "the folder to read (or --files-from -)")->type_name("");
  AddOptional(*table, "--files-from", t.FilesFrom, "read the paths of the files, one a line, from standard input", "-");
  table->add_flag("-0,--null", t.NulSeparated,
                  "the list of --files-from - is separated by NUL bytes, as find -print0 writes it");
  table->add_option("--mask", t.Mask, "the files of the folder to read, by name; default: *")->type_name("M");
  table->add_flag("--sub", t.Sub, "also read the folders in the folder");
  AddOptional(*table, "--since", t.Since, "only files changed since then (local time)", "YYYY-MM-DD[THH:MM[:SS]]");
  table->add_option("--content", t.Content, "only files that hold this text")->type_name("TEXT");
  AddOptional(*table, "--max", t.Max, "read at most N files; default: 0, all", "N");
  table->add_option("--type", t.Type, "only this message type: ORDERS, or with its release \"ORDERS D.96A\"")
      ->type_name("MSGTYPE");
  table
      ->add_option("--composite-groups", t.CompositeGroups,
                   "spread these composites over columns named by their qualifier, in the message table "
                   "(head, the default), the detail table (detail) or both (all); may be repeated")
      ->type_name("C507[:head|detail|all],...");
  table->add_option("--detail", t.Detail, "one record per repetition of this segment group: Detail/SG25")
      ->type_name("PATH");
  AddOptional(*table, "--pre", t.Pre, "the message's columns before the detail in each detail record; default: none",
              "none|first|all");
  AddOptional(*table, "--post", t.Post, "the message's columns after the detail in each detail record; default: none",
              "none|first|all");
  AddOptional(*table, "--max-instances", t.MaxInstances,
              "accepted for older scripts: every repetition of a segment now gets its columns (…#2)", "N");
  table->add_option("--filter", t.Filter, "only the records for which this expression of the table language holds")
      ->type_name("EXPR");
  table
      ->add_option("--sort", t.Sort,
                   "sort the records by these fields, each ascending or with :desc descending; "
                   "may be repeated")
      ->type_name("F1,F2:desc,...");
  AddOptional(*table, "--group", t.Group, "one record per value of these fields", "F,...");
  table
      ->add_option("--agg", t.Aggregates,
                   "with --group: a column per field and function: count, min, max, sum, avg or sd; may be repeated")
      ->type_name("FIELD:FUNCTION,...");
  AddOptional(*table, "--columns", t.Columns,
              "visible: the columns holding a value; all: every column; "
              "default: visible for csv and tsv, all for jsonl (sqlite always has all)",
              "visible|all");
  AddOptional(*table, "--format", t.Format,
              "csv, tsv, jsonl (one JSON object a record, empty values left out) or sqlite (needs --out: "
              "tables messages and cells, see the README); default: csv",
              "csv|tsv|jsonl|sqlite");
  table
      ->add_option("--out", t.Out,
                   "write files instead of standard output: one per table, named after it "
                   "(t.ORDERS_D.96A.csv for --out t.csv), all of them replaced or none; "
                   "for sqlite, the one database")
      ->type_name("FILE");
  table->add_flag("--append", t.Append, "add the tables to the SQLite database of --out instead of replacing it");
  AddOptional(*table, "--threads", t.Threads, "read and parse on N threads; default: 0, one per processor", "N");
  // Fills the table's own MaxSize, not the one check and rows use, so a --max-size before the
  // command has no effect on table.
  AddOptional(*table, "--max-size", t.MaxSize, "files of more than MB megabytes are not read; default: 100", "MB");
  table->footer(Wrap("One table per message type, one record per message (--detail: one per repetition of the "
                     "segment group), a column per data element of every segment: m_/Header/SG2/NAD[BY]/C082/3039. "
                     "Several tables in one JSON Lines stream name theirs in a first member \"Table\".",
                     kHelpWidth) +
                "\n\n" +
                Wrap("--format jsonl with all columns and without --sort, --group, --filter, --detail and --max "
                     "reads, parses and writes the files a part at a time, so that its memory hardly grows with "
                     "the folder: with --out the records go into the table files as they come; to standard output "
                     "they wait in temporary files in $TMPDIR until the last part is done. Every other run holds "
                     "all its tables before it writes.",
                     kHelpWidth) +
                "\n\n" +
                Wrap("Exit codes: 0 done; 1 a table skipped, as it lacks the detail or a field named (the "
                     "others are written); 2 a bad argument, a missing folder, a file that could not be read, a "
                     "filter that does not parse, every table skipped or output that could not be written. "
                     "Errors and warnings are one line each on stderr: \"velmora-cli table: TEXT\".",
                     kHelpWidth));
  return table;
}

// CLI11's text for a value that is missing is "--release: 1 required TEXT missing".
std::string ParseErrorText(const CLI::ParseError& e) {
  const std::string what = e.what();
  const auto colon = what.find(": ");
  // The 8 is the length of " missing", and the size test keeps the subtraction from wrapping below
  // zero. For "--release: 1 required TEXT missing" the colon is at 9, which gives "--release wants
  // a value". Any other error keeps CLI11's wording.
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) && colon != std::string::npos && what.size() > 8 &&
      what.compare(what.size() - 8, 8, " missing") == 0)
    return what.substr(0, colon) + " wants a value";
  return what;
}

// What each command wants besides its options.
std::string Wanted(const std::string& command) {
  // Worded to complete "COMMAND wants ...", as RefuseExtra and CheckWordCount put it together.
  return command == "releases" ? "no argument"
         : command == "show"   ? "KIND KEY"
         : command == "check"  ? "at least one FILE"
         : command == "rows"   ? "one FILE"
                               : "one folder";
}

// The first word no option or command took, told as wrong ("--" ends the options).
void RefuseExtra(const CLI::App& app, const CLI::App* command) {
  // The command's leftovers come before the program's, so the word reported is one the command did
  // not take, if there is one.
  std::vector<std::string> extra = command ? command->remaining() : std::vector<std::string>();
  for (const std::string& word : app.remaining()) extra.push_back(word);
  std::erase(extra, "--");
  if (extra.empty()) return;
  const std::string& word = extra[0];
  // The part from "=" on is cut off: "--foo=3" is told as "--foo". A lone "-" is too short to
  // count as an option and is reported as a word.
  if (word.size() > 1 && word[0] == '-') throw tCommandLineError{"unknown option " + word.substr(0, word.find('='))};
  if (!command) throw tCommandLineError{"unknown command " + word + " (see velmora-cli --help)"};
  if (command->get_name() == "table") throw tCommandLineError{"one folder only, not also \"" + word + "\""};
  // "rows a.edi b.edi" comes here, as rows has one positional: rows wants one FILE, not also
  // "b.edi".
  throw tCommandLineError{command->get_name() + " wants " + Wanted(command->get_name()) + ", not also \"" + word +
                          "\""};
}

void CheckWordCount(const std::string& command, const std::vector<std::string>& words) {
  // RunDirectoryCommand indexes the words without looking at their number and relies on this test.
  // "show NAD" has one word instead of two and is refused with a hint at show's help.
  const bool enough = command == "releases" || (command == "show" && words.size() == 2) ||
                      (command == "check" && !words.empty()) || (command == "rows" && words.size() == 1);
  if (!enough)
    throw tCommandLineError{command + " wants " + Wanted(command) + " (see velmora-cli " + command + " --help)"};
}

// The options of check and rows, read.
tCheckOptions CheckOptions(const tCommandLine& c) {
  tCheckOptions check;
  if (c.Json && c.Sarif) throw tCommandLineError{"--json and --sarif: one of them only"};
  if (c.Json) check.Format = tCheckFormat::Json;
  if (c.Sarif) check.Format = tCheckFormat::Sarif;
  // The options switch checks off while the rules say what is on, hence the negation.
  check.Rules.Structure = !c.NoStructure;
  check.Rules.Envelope = !c.NoEnvelope;
  // The classic rules replace the whole set, including the Structure and Envelope values just
  // assigned.
  if (c.Rules == "classic")
    check.Rules = message::tCheckRules::ClassicRules();
  else if (c.Rules != "all")
    throw tCommandLineError{"unknown rules: " + c.Rules};
  check.Encoding = c.Encoding;
  if (c.MaxSize) {
    // Megabytes of 10^6 bytes, as velmora-cli table counts them.
    const std::string& v = *c.MaxSize;
    // Twelve digits at most keep the arithmetic in range: 999999999999 times 1000000 is just under
    // 10^18, well within 64 bits. A sign or a decimal point is refused too. "5" becomes 5000000
    // bytes, and "0" stays 0, which means any size.
    const bool digits = v.size() <= 12 && v.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) throw tCommandLineError{"--max-size wants a number of megabytes, not \"" + v + "\""};
    check.MaxBytes = std::stoull(v) * 1000000;
  }
  return check;
}

// Runs releases, show, check or rows.
int RunDirectoryCommand(const std::string& cmd, const tCommandLine& c, const tCheckOptions& check, std::ostream& out,
                        std::ostream& err, edifact::tEDIFact* database) {
  const std::vector<std::string>& args = c.Words;
  edifact::tEDIFact own;
  // A file named by --data wins over the caller's database, which is then left untouched. Without
  // either, own is filled from the built-in data below.
  edifact::tEDIFact& db = database && c.DataFile.empty() ? *database : own;
  tDatabaseLoading loading;  // after own: waits for the loading before own goes
  try {
    // Checking and the rows of a file need the releases the files name, not all of them;
    // checking reads the first file while the database loads.
    auto loadOnDemand = [&db] {
      // Works on own whenever it is called, because the caller's database takes the first branch
      // below.
      db.LoadFromMemoryOnDemand(EmbeddedDataFile(), EmbeddedDataReleaseStarts(), EmbeddedDataTexts());
    };
    if (&db == database) {
      // loaded by the caller
    } else if (c.DataFile.empty() && cmd == "check") {
      // Starts at once on another thread, so db must not be used here until the loading is done.
      // An exception in it does not reach the catch below; it is kept in the future and comes out
      // where that is waited for.
      loading = std::async(std::launch::async, loadOnDemand).share();
    } else if (c.DataFile.empty() && cmd == "rows") {
      // Loaded before going on, unlike for check, as PrintRows is given no future to wait for.
      loadOnDemand();
    } else if (c.DataFile.empty()) {
      // Left for releases and show, which may need any release: one lists them, the other looks a
      // definition up in them.
      db.LoadFromMemory(EmbeddedDataFile());
    } else {
      // Applies to check as well, whose loading then stays empty: the database is ready when
      // CheckFiles is called.
      db.Load(c.DataFile);
    }
  } catch (const std::exception& e) {
    err << "velmora-cli: " << EnglishText(e.what()) << "\n";
    return 2;
  }

  try {
    if (cmd == "releases") {
      PrintReleases(db, out);
    } else if (cmd == "check") {
      // The result, which tells error findings from unreadable files, is passed on as the exit
      // code. The 0 at the end is for releases and show.
      return CheckFiles(db, args, check, out, err, loading);
    } else if (cmd == "rows") {
      // Of the check options rows uses the size limit only; the format and the rules have no
      // effect on it.
      return PrintRows(db, args[0], c.Encoding, check.MaxBytes, out, err);
    } else {
      PrintDefinition(db, args[0], args[1], c.Release, out);
    }
  } catch (const std::exception& e) {
    err << "velmora-cli: " << EnglishText(e.what()) << "\n";
    return 2;
  }
  return 0;
}

}  // namespace

// argv holds the words after the program's name; the name itself would be taken for a word of the
// command line. database may be null, in which case the commands get their data themselves. in is
// read by table alone.
int RunCommandLine(const std::vector<std::string>& argv, std::istream& in, std::ostream& out, std::ostream& err,
                   edifact::tEDIFact* database) {
  // Declared before app, whose options and setters refer to it until app is gone.
  tCommandLine c;
  CLI::App app("Velmora's checks and look-ups of UN/EDIFACT and VDA interchanges and their directories.",
               "velmora-cli");
  // Of an option given twice the last value counts: "--release A --release B" means B. Subcommands
  // copy these defaults when they are made, so this has to come before the first add_subcommand.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.set_help_flag("-h,--help", "print this help and exit (velmora-cli COMMAND --help: a command's options)");
  app.set_version_flag("--version", "velmora-cli " VELMORA_VERSION, "print the version and exit");
  // Lets unknown words through the parse, so that RefuseExtra can report them in this program's
  // wording. The commands are set the same way below.
  app.allow_extras();
  // No command is allowed here because that case is answered after the parse, with the help on
  // err.
  app.require_subcommand(0, 1);
  // Also copied by subcommands when they are made; set later, it would leave their help in CLI11's
  // own layout.
  app.formatter(std::make_shared<tHelpFormatter>());
  app.footer(std::string("Options may stand before or after the command and its files, as --opt value or "
                         "--opt=value.\n") +
             kExitCodes);
  AddData(app, c);
  AddBeforeCommand(app, c);
  CLI::App* releases = app.add_subcommand("releases", "list the releases of the directory data");
  releases->footer(
      "Prints a line a release, tab-separated: name, year, revision, base, vda and the counts of\n"
      "elements, codes, composites, segments and messages.\n\n" +
      std::string(kExitCodes));
  CLI::App* show = AddShow(app, c);
  show->footer(kExitCodes);
  // The last three commands are created inside this list. A braced list is evaluated from left to
  // right, so they are declared in the order check, rows, table.
  for (CLI::App* command : {releases, show, AddCheck(app, c), AddRows(app, c), AddTable(app, c)}) {
    command->allow_extras();
    AddData(*command, c);
    // The options before the command hold after it too, except for table, whose options
    // are all its own.
    command->fallthrough(command->get_name() != "table");
    // Replaces the help flag taken over from the program, whose text speaks of "COMMAND --help".
    command->set_help_flag("-h,--help", "print this help and exit");
  }

  // The command line's words, last first, as CLI11 reads them.
  std::vector<std::string> words(argv.rbegin(), argv.rend());
  CLI::App* command = nullptr;
  try {
    // The help and version exceptions derive from CLI::ParseError, so their handlers must stay
    // ahead of the general one, or a request for help would end as an error.
    try {
      app.parse(words);
    } catch (const CLI::CallForHelp&) {
      // CLI11 passes this on to the command parsed, if any, so "check --help" prints the help of
      // check.
      out << app.help();
      return 0;
    } catch (const CLI::CallForVersion& e) {
      out << e.what() << "\n";
      return 0;
    } catch (const CLI::ParseError& e) {
      // The parse threw before command was set. It is looked up here so that the outer handler can
      // tell whether the error belongs to table and needs its prefix.
      for (CLI::App* sub : app.get_subcommands()) command = sub;
      throw tCommandLineError{ParseErrorText(e)};
    }
    if (!app.get_subcommands().empty()) command = app.get_subcommands()[0];
    // Comes before the test for a missing command, so a misspelt one is named as unknown instead
    // of being answered with the whole help.
    RefuseExtra(app, command);
    if (!command) {
      err << app.help();
      return 2;
    }
    if (command->get_name() == "table") {
      // The same precedence as in RunDirectoryCommand: a --data file, then the caller's database,
      // then the empty name for neither.
      if (!c.DataFile.empty()) return RunTable(c.Table, c.DataFile, in, out, err);
      if (database) return RunTable(c.Table, *database, in, out, err);
      return RunTable(c.Table, "", in, out, err);
    }
    if (c.ShowAsData)
      throw tCommandLineError{"show prints a definition as text only; --json and --sarif are for check"};
    CheckWordCount(command->get_name(), c.Words);
    // CheckOptions is evaluated before the call, so a bad value ends the run before any directory
    // data is loaded.
    return RunDirectoryCommand(command->get_name(), c, CheckOptions(c), out, err, database);
  } catch (const tCommandLineError& e) {
    err << "velmora-cli" << (command && command->get_name() == "table" ? " table" : "") << ": " << e.Text << "\n";
    return 2;
  }
}

}  // namespace velmora::cli
