// libFuzzer target: velmora-cli run in process. The input is its arguments, one a line, up to
// an empty line; what follows is the file in.edi (and, with --files-from -, its input). The
// arguments name files of a folder of the run's own only (RunCommandLine runs there), so a
// table written with --out stays in it. What --json, --sarif and --format jsonl print must be
// JSON; the exit code is 0, 1 or 2.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "embedded_data.h"
#include "fuzz_folder.h"

namespace {

constexpr std::size_t kMaxArguments = 24;

// A JSON value from at (whitespace around it skipped); false when there is none.
bool JsonValue(std::string_view s, std::size_t& at, int depth);

void Blanks(std::string_view s, std::size_t& at) {
  while (at < s.size() && (s[at] == ' ' || s[at] == '\n' || s[at] == '\r' || s[at] == '\t')) ++at;
}

bool JsonString(std::string_view s, std::size_t& at) {
  if (at >= s.size() || s[at] != '"') return false;
  for (++at; at < s.size(); ++at) {
    const auto c = static_cast<unsigned char>(s[at]);
    if (c == '"') return ++at, true;
    if (c < 0x20) return false;  // a control character must be escaped
    if (c == '\\') {
      if (++at >= s.size()) return false;
      if (s[at] == 'u') {
        for (int k = 0; k < 4; ++k)
          if (++at >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[at]))) return false;
      } else if (std::string_view("\"\\/bfnrt").find(s[at]) == std::string_view::npos) {
        return false;
      }
    }
  }
  return false;
}

bool JsonList(std::string_view s, std::size_t& at, int depth, char close, bool members) {
  ++at;
  Blanks(s, at);
  if (at < s.size() && s[at] == close) return ++at, true;
  for (;;) {
    if (members) {
      Blanks(s, at);
      if (!JsonString(s, at)) return false;
      Blanks(s, at);
      if (at >= s.size() || s[at++] != ':') return false;
    }
    if (!JsonValue(s, at, depth + 1)) return false;
    if (at < s.size() && s[at] == ',') {
      ++at;
      continue;
    }
    if (at < s.size() && s[at] == close) return ++at, true;
    return false;
  }
}

bool JsonValue(std::string_view s, std::size_t& at, int depth) {
  if (depth > 64) return false;
  Blanks(s, at);
  if (at >= s.size()) return false;
  bool ok = true;
  const char c = s[at];
  if (c == '{') {
    ok = JsonList(s, at, depth, '}', true);
  } else if (c == '[') {
    ok = JsonList(s, at, depth, ']', false);
  } else if (c == '"') {
    ok = JsonString(s, at);
  } else if (s.substr(at, 4) == "true" || s.substr(at, 4) == "null") {
    at += 4;
  } else if (s.substr(at, 5) == "false") {
    at += 5;
  } else {
    const std::size_t from = at;
    if (at < s.size() && s[at] == '-') ++at;
    while (at < s.size() && std::string_view("0123456789.eE+-").find(s[at]) != std::string_view::npos) ++at;
    ok = at > from && std::isdigit(static_cast<unsigned char>(s[at - 1]));
  }
  Blanks(s, at);
  return ok;
}

bool IsJson(std::string_view s) {
  std::size_t at = 0;
  return JsonValue(s, at, 0) && at == s.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static velmora::fuzz::tFuzzFolder folder("velmora-cli-fuzz");
  static velmora::edifact::tEDIFact* db = [] {
    if (::chdir(folder.Root().c_str()) != 0) std::abort();
    auto* d = new velmora::edifact::tEDIFact;  // shared by every run, releases read as named
    d->LoadFromMemoryOnDemand(velmora::EmbeddedDataFile(), velmora::EmbeddedDataReleaseStarts(),
                              velmora::EmbeddedDataTexts());
    return d;
  }();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  while (!bytes.empty() && args.size() < kMaxArguments) {
    const std::size_t end = bytes.find('\n');
    const std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (line.empty()) break;
    args.push_back(velmora::fuzz::tFuzzFolder::SafeName(line));
  }
  folder.Empty();
  folder.Write("in.edi", bytes);
  // The paths read from the input stay in the folder as well.
  std::string listed;
  for (std::size_t at = 0; at <= bytes.size();) {
    const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
    listed += velmora::fuzz::tFuzzFolder::SafeName(bytes.substr(at, end - at)) + "\n";
    at = end + 1;
  }
  std::istringstream in(listed);
  std::ostringstream out, err;
  const int code = velmora::cli::RunCommandLine(args, in, out, err, db);
  if (code < 0 || code > 2) __builtin_trap();
  // The options of check wherever they stand; the command is the first word that is neither
  // an option nor an option's value.
  bool json = false, help = false;
  std::string command;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--data" || a == "--release" || a == "--encoding" || a == "--rules" || a == "--max-size") {
      ++i;
    } else if (a == "--json" || a == "--sarif") {
      json = true;
    } else if ((a.starts_with("-h") && !a.starts_with("--")) || a == "--help" || a == "--version" ||
               a.starts_with("--json=") || a.starts_with("--sarif=")) {
      // No report ("-h" followed by more is the short option with others joined to it), or
      // one whose form the value chooses.
      help = true;
    } else if (command.empty() && !a.starts_with("-")) {
      command = a;
    }
  }
  const std::string printed = out.str();
  if (command == "check" && json && !help && code != 2 && !IsJson(printed)) __builtin_trap();
  // A table in JSON Lines: every line an object (CSV and TSV begin with a column name).
  const bool table =
      !args.empty() && (args[0] == "table" || (args.size() > 2 && args[0] == "--data" && args[2] == "table"));
  if (table && code == 0 && !printed.empty() && printed[0] == '{') {
    std::istringstream text(printed);
    for (std::string line; std::getline(text, line);)
      if (!IsJson(line)) __builtin_trap();
  }
  return 0;
}
