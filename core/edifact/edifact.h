#pragma once

// The release database: every release of the directory data file.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "edifact/release.h"

namespace velmora::edifact {

class tByteSource;

class tEdifactBase {
 public:
  tEdifactBase() = default;
  virtual ~tEdifactBase() = default;
  tEdifactBase(const tEdifactBase&) = delete;
  tEdifactBase& operator=(const tEdifactBase&) = delete;

  tReleases Releases;           // owned
  tRelease* Release = nullptr;  // the current release; the last one after loading
  std::function<void(const std::string&)> OnLog;

  // Inflates and reads a whole data file from compressed bytes.
  virtual void LoadFromStream(tByteSource& compressed);
  void LoadFromMemory(std::span<const std::uint8_t> compressed);
  // The same, but every release other than the base keeps only its names until it is first
  // looked up (tReleases::Lookup, LookupVDA, Find): for a caller that needs a few releases.
  // releaseStarts are the offsets Save gave; offsets that do not fit the data load everything
  // at once. packedTexts, when given and made for this data (tTextTable::Pack), are the text
  // table read in place instead of the one in the data. The bytes must outlive the database.
  void LoadFromMemoryOnDemand(std::span<const std::uint8_t> compressed, std::span<const std::uint64_t> releaseStarts,
                              std::span<const std::uint8_t> packedTexts = {});
  void Load(const std::string& fileName);
  // Writes the data file through a temporary file beside it, replaced only on success. With
  // releaseStarts, each release record starts after a full flush of the compressed stream,
  // and releaseStarts receives where each starts and where the file ends (for
  // LoadFromMemoryOnDemand).
  void Save(const std::string& fileName, std::vector<std::uint64_t>* releaseStarts = nullptr);
  void Clear();
  // Adds the codes of a tab-separated "Codelist.csv" (element, value, name, description).
  void LoadCustomCodeList(const std::string& fileName);

  tRelease* Base() const { return Releases.Base(); }
  tElementDirectory& ElementDirectory() const { return Release->ElementDirectory; }
  tCodeListDirectory& CodeListDirectory() const { return Release->CodeListDirectory; }
  tCompositeDirectory& CompositeDirectory() const { return Release->CompositeDirectory; }
  tSegmentDirectory& SegmentDirectory() const { return Release->SegmentDirectory; }
  tMessageDirectory& MessageDirectory() const { return Release->MessageDirectory; }

 protected:
  void Log(const std::string& s) const {
    if (OnLog) OnLog(s);
  }
  void LoadInflated(tByteSource& inflated);
};

class tEDIFact : public tEdifactBase {};

// Splits one line of a custom code list at tabs; a field starting with a double quote is
// read as a quoted text. An empty line gives no fields.
std::vector<std::string> SplitCustomCodeLine(const std::string& line);

// "1,234,567.89": thousands separators and two decimals.
std::string FormatKiloBytes(double kb);

}  // namespace velmora::edifact
