#pragma once

// Separated-values source files: loading, splitting lines into fields, and the checks
// and field readers the table readers share.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "source_model.h"
#include "text_decode.h"

namespace velmora::dircompile {

// One source file: its name in errors and in sRelease::Files, its decoded text and lines.
struct sTextFile {
  int FileIdx = -1;
  std::string Name;
  std::string Text;
  std::vector<std::string> Lines;
};

// One non-blank line of a table, split into fields.
struct sRow {
  int Line = 0;  // 0-based
  std::vector<std::string> Fields;
};

// Where a reader finds its source files: the bytes of the file at a path relative to the
// folder it reads (name is the file's name in errors). Throws tSourceError(name, 0, ...) when
// the file cannot be opened or read.
using tSourceFiles = std::function<std::string(const std::string& relative, const std::string& name)>;
// The files of a folder on disk.
tSourceFiles FolderFiles(std::filesystem::path dir);

// Reads the file at relative, adds its bytes to release.Files under name and decodes it.
sTextFile LoadTextFile(const tSourceFiles& files, const std::string& relative, std::string name, eSourceEncoding enc,
                       sRelease& release);

// Throws tSourceError for the 0-based row of f.
[[noreturn]] void Fail(const sTextFile& f, int row, const std::string& what);

// Splits line at sep. A field may be enclosed in double quotes; inside, a doubled
// quote stands for one quote and sep is kept. Fields are not trimmed. Throws
// tSourceError(fileName, lineNo, ...) on an unterminated quote; lineNo is 1-based.
std::vector<std::string> SplitFields(std::string_view line, char sep, const std::string& fileName, int lineNo);

// The non-blank lines of f split at sep, fields trimmed; a sep closing the line ends
// the last field.
std::vector<sRow> Rows(const sTextFile& f, char sep);

// The row holds lead fields, then one or more groups of group fields.
void CheckRepeatedFields(const sTextFile& f, const sRow& row, std::size_t lead, std::size_t group);

// "M" or "C": true for mandatory; anything else fails on row.
bool ParseStatus(const sTextFile& f, int row, std::string_view s);

// Parses a non-negative decimal number made only of digits; -1 if s is anything else.
int ParseCount(std::string_view s);

// A four-digit element number, or -1.
int ParseElementNo(std::string_view s);

// A capital letter and three digits: "C002".
bool IsCompositeCode(std::string_view s);

// "an..35", "a4", "n1": character class and maximum length.
bool ParseRepresentation(std::string_view s, eElementType& type, int& max);

// The parts of a message key such as "INVOIC:1:911:UN::SG3", split at ':'.
std::vector<std::string> SplitKey(const std::string& k);

}  // namespace velmora::dircompile
