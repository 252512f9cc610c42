#include "command_line.h"

#include <future>
#include <iostream>
#include <string>
#include <vector>

#include "check_command.h"
#include "directory_commands.h"
#include "embedded_data.h"
#include "rows_command.h"
#include "table_command.h"

namespace velmora::cli {

namespace {

int Usage(std::ostream& out, int code) {
  out << "usage: velmora-cli [--data FILE] COMMAND ...\n"
         "commands:\n"
         "  releases                                 list the releases of the directory data\n"
         "  show element|codes|composite|segment|message KEY [--release NAME]\n"
         "                                           print one definition of a release\n"
         "  check [--json | --sarif] [--encoding auto|ascii|utf8|ebcdic] [--rules all|classic]\n"
         "        [--no-structure] [--no-envelope] [--max-size MB] FILE...\n"
         "                                           validate interchange files; prints one finding a line as\n"
         "                                           file:line:column: severity code position: text; exit 1\n"
         "                                           when any file has an error finding (warnings pass);\n"
         "                                           --json: one JSON document; --sarif: a SARIF 2.1.0 log;\n"
         "                                           --rules classic: the classic checks only;\n"
         "                                           --no-structure: no mandatory segment, group, element,\n"
         "                                           repetition or order checks; --no-envelope: no UNT/UNE/UNZ\n"
         "                                           count, reference, pairing, truncation or character checks;\n"
         "                                           --max-size: a file (pipes and devices too) of more than MB\n"
         "                                           megabytes (0: any size) is not read; without it, a regular\n"
         "                                           file of any size is read, other input up to 100 MB\n"
         "  rows [--encoding auto|ascii|utf8|ebcdic] [--max-size MB] FILE\n"
         "                                           print the rows of an interchange with level, cardinality,\n"
         "                                           message, tag, text and findings; exit 1 when invalid\n"
         "  table DIR|--files-from - [--mask M] [--sub] [--since DATE] [--content TEXT] [--max N]\n"
         "        [--type MSGTYPE] [--composite-groups C507[:head|detail|all],...] [--detail PATH [--pre "
         "none|first|all]\n"
         "        [--post none|first|all]] [--max-instances N] [--filter EXPR] [--sort F1,F2:desc,...]\n"
         "        [--group F,... --agg FIELD:count|min|max|sum|avg|sd,...] [--columns visible|all]\n"
         "        [--format csv|tsv|jsonl|sqlite] [--out FILE] [--threads N] [--max-size MB]\n"
         "                                           the messages of a folder as one table per message type,\n"
         "                                           one record per message (--detail: per repetition of a\n"
         "                                           segment group); exit 2 on a bad argument, a missing folder,\n"
         "                                           a file that could not be read or a filter that does not parse;\n"
         "                                           files above --max-size MB (default 100) are not read\n"
         "options:\n"
         "  --data FILE   use this directory data file instead of the built-in one\n";
  return code;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& argv, std::istream& in, std::ostream& out, std::ostream& err,
                   edifact::tEDIFact* database) {
  const int argc = static_cast<int>(argv.size());
  // The table command reads options of its own.
  for (int i = 0; i < argc; ++i) {
    const std::string& a = argv[static_cast<std::size_t>(i)];
    if (a == "--data" && i + 1 < argc) {
      ++i;
    } else if (a == "table") {
      const std::vector<std::string> rest(argv.begin() + i + 1, argv.end());
      if (i > 1 && argv[0] == "--data") return RunTable(rest, argv[1], in, out, err);
      if (database) return RunTable(rest, *database, in, out, err);
      return RunTable(rest, "", in, out, err);
    } else {
      break;
    }
  }
  std::string dataFile, release, encoding = "auto", rules = "all", maxSize;
  tCheckOptions check;
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[static_cast<std::size_t>(i)];
    if (a == "--data" || a == "--release" || a == "--encoding" || a == "--rules" || a == "--max-size") {
      if (i + 1 >= argc) return Usage(err, 2);
      (a == "--data"       ? dataFile
       : a == "--release"  ? release
       : a == "--rules"    ? rules
       : a == "--max-size" ? maxSize
                           : encoding) = argv[static_cast<std::size_t>(++i)];
    } else if (a == "--json") {
      check.Format = tCheckFormat::Json;
    } else if (a == "--sarif") {
      check.Format = tCheckFormat::Sarif;
    } else if (a == "--no-structure") {
      check.Rules.Structure = false;
    } else if (a == "--no-envelope") {
      check.Rules.Envelope = false;
    } else if (a == "-h" || a == "--help") {
      return Usage(out, 0);
    } else {
      args.push_back(a);
    }
  }
  if (args.empty()) return Usage(err, 2);
  if (rules == "classic") {
    check.Rules = message::tCheckRules::ClassicRules();
  } else if (rules != "all") {
    err << "velmora-cli: unknown rules: " << rules << "\n";
    return 2;
  }
  check.Encoding = encoding;
  if (!maxSize.empty()) {
    // Megabytes of 10^6 bytes, as velmora-cli table counts them.
    const bool digits = maxSize.size() <= 12 && maxSize.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) {
      err << "velmora-cli: --max-size wants a number of megabytes, not \"" << maxSize << "\"\n";
      return 2;
    }
    check.MaxBytes = std::stoull(maxSize) * 1000000;
  }

  edifact::tEDIFact own;
  edifact::tEDIFact& db = database && dataFile.empty() ? *database : own;
  tDatabaseLoading loading;  // after own: waits for the loading before own goes
  try {
    // Checking and the rows of a file need the releases the files name, not all of them;
    // checking reads the first file while the database loads.
    auto loadOnDemand = [&db] {
      db.LoadFromMemoryOnDemand(EmbeddedDataFile(), EmbeddedDataReleaseStarts(), EmbeddedDataTexts());
    };
    if (&db == database) {
      // loaded by the caller
    } else if (dataFile.empty() && args[0] == "check") {
      loading = std::async(std::launch::async, loadOnDemand).share();
    } else if (dataFile.empty() && args[0] == "rows") {
      loadOnDemand();
    } else if (dataFile.empty()) {
      db.LoadFromMemory(EmbeddedDataFile());
    } else {
      db.Load(dataFile);
    }
  } catch (const std::exception& e) {
    err << "velmora-cli: " << e.what() << "\n";
    return 2;
  }

  try {
    const std::string& cmd = args[0];
    if (cmd == "releases" && args.size() == 1) {
      PrintReleases(db, out);
    } else if (cmd == "check" && args.size() >= 2) {
      return CheckFiles(db, std::vector<std::string>(args.begin() + 1, args.end()), check, out, err, loading);
    } else if (cmd == "rows" && args.size() == 2) {
      return PrintRows(db, args[1], encoding, check.MaxBytes, out, err);
    } else if (cmd == "show" && args.size() == 3) {
      PrintDefinition(db, args[1], args[2], release, out);
    } else {
      return Usage(err, 2);
    }
  } catch (const std::exception& e) {
    err << "velmora-cli: " << e.what() << "\n";
    return 2;
  }
  return 0;
}

}  // namespace velmora::cli
