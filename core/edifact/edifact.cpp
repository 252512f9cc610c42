/*
 * Loads, saves and clears the whole database, a compressed tagged stream holding the shared text
 * table followed by the releases. The plain loads all end in LoadInflated, which reads everything
 * in that order. LoadFromMemoryOnDemand instead cuts the compressed data at offsets that Save can
 * record, reads the base release at once and leaves the others for EnsureLoaded. Custom codes from
 * a text file are added to the releases in memory.
 */
#include "edifact/edifact.h"

#include "edifact/tagged_stream.h"
#include "edifact/text_codec.h"
#include "edifact/text_table.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace velmora::edifact {

namespace {

struct tFileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using tFilePtr = std::unique_ptr<std::FILE, tFileCloser>;

}  // namespace

// Commas are inserted from the right, so the positions still to be visited do not shift:
// "1234567.89" has its dot at 7 and gets commas at 4 and then 1, giving "1,234,567.89". A minus
// sign is not counted as a digit, so "-123.00" stays as it is.
std::string FormatKiloBytes(double kb) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", kb);
  std::string s = buf;
  std::size_t dot = s.find('.');
  std::size_t start = s[0] == '-' ? 1 : 0;
  for (std::size_t i = dot; i > start + 3; i -= 3) s.insert(i - 3, ",");
  return s;
}

void tEdifactBase::LoadInflated(tByteSource& inflated) {
  tTaggedReader r(inflated);
  std::int32_t version = r.ReadInteger();
  if (version != 1) {
    throw std::runtime_error("Datei-Version 1 erwartet, aber " + std::to_string(version) + " gefunden!");
  }
  // Release points to one of the Releases, so it is reset before they are read and stays null if
  // reading throws.
  Release = nullptr;
  TextTable().Load(r);
  Releases.Load(r);
  Release = Releases.Last();
}

void tEdifactBase::LoadFromStream(tByteSource& compressed) {
  tInflateSource inflater(compressed);
  LoadInflated(inflater);
}

void tEdifactBase::LoadFromMemory(std::span<const std::uint8_t> compressed) {
  tInflateSource inflater(compressed);
  LoadInflated(inflater);
}

void tEdifactBase::Load(const std::string& fileName) {
  Log("Load file " + fileName);
  tFilePtr f(std::fopen(fileName.c_str(), "rb"));
  if (!f) throw std::runtime_error("Cannot open " + fileName + ": " + std::strerror(errno));
  tFileSource src(f.get());
  // What goes wrong names the file: a folder, a read error, or bytes that are no data file.
  try {
    LoadFromStream(src);
  } catch (const std::exception& e) {
    // errno is used only when the stream itself recorded an error; otherwise the bytes were read
    // but made no sense, and the reader's own message is kept.
    if (std::ferror(f.get()) && errno != 0)
      throw std::runtime_error("Cannot read " + fileName + ": " + std::strerror(errno));
    throw std::runtime_error(fileName + ": " + e.what());
  }
}

void tEdifactBase::LoadFromMemoryOnDemand(std::span<const std::uint8_t> compressed,
                                          std::span<const std::uint64_t> releaseStarts,
                                          std::span<const std::uint8_t> packedTexts) {
  // The offsets must rise within the data and leave room for the text table; otherwise, or
  // when their number does not match the releases, everything is read at once.
  bool usable = !releaseStarts.empty() && releaseStarts.back() == compressed.size();
  for (std::size_t i = 0; usable && i < releaseStarts.size(); ++i)
    usable = releaseStarts[i] > (i ? releaseStarts[i - 1] : 0);
  if (!usable) return LoadFromMemory(compressed);
  // There is one offset more than there are releases, the last being the end of the data. Offsets
  // 1000, 5000, 9000 mean two releases: piece 0 is bytes 0 to 999 with the texts, piece 1 is 1000
  // to 4999 and piece 2 is 5000 to 8999.
  const std::size_t releases = releaseStarts.size() - 1;
  auto piece = [&](std::size_t i) {
    const std::size_t from = i ? releaseStarts[i - 1] : 0;
    return compressed.subspan(from, releaseStarts[i] - from);
  };
  Clear();
  // Packed texts that UsePacked accepts replace piece 0, which is then not inflated. Otherwise
  // version, texts and the head of the release list are read from it.
  if (packedTexts.empty() || !TextTable().UsePacked(packedTexts, static_cast<std::uint32_t>(releases),
                                                    compressed.size(), releaseStarts.front())) {
    tInflateSource inflater(piece(0), tInflateSource::pcStreamStart);
    tTaggedReader r(inflater, 256 * 1024);
    const std::int32_t version = r.ReadInteger();
    if (version != 1)
      throw std::runtime_error("Datei-Version 1 erwartet, aber " + std::to_string(version) + " gefunden!");
    TextTable().Load(r);
    if (r.ReadInteger() != 1) throw std::runtime_error("Version 1 erwartet");
    // A different count means the offsets do not fit this data, so the texts just read are dropped
    // and everything is loaded in one go.
    if (r.ReadInteger() != static_cast<std::int32_t>(releases)) {
      Clear();
      return LoadFromMemory(compressed);
    }
  }
  for (std::size_t i = 0; i < releases; ++i) {
    auto rel = std::make_unique<tRelease>();
    tRelease* p = rel.get();
    if (i > 0) p->Base = Releases.Base();
    Releases.Add(std::move(rel));
    p->LoadOnDemand(piece(i + 1));
    // The first release has to be the base and is read immediately, because each later one gets it
    // as Base.
    if (i == 0) {
      p->EnsureLoaded();
      if (!p->IstBase) throw std::runtime_error("Base Release erwartet");
      p->MarkBased();
    }
  }
  Release = Releases.Last();
}

void tEdifactBase::Save(const std::string& fileName, std::vector<std::uint64_t>* releaseStarts) {
  Log("Save to file " + fileName);
  // Writing goes to a temporary name and is renamed at the end, so a failed save leaves an
  // existing file untouched.
  std::string temp = fileName + ".tmp";
  std::uint64_t inflated = 0, compressed = 0;
  {
    tFilePtr f(std::fopen(temp.c_str(), "wb"));
    if (!f) throw std::runtime_error("Cannot create " + temp + ": " + std::strerror(errno));
    try {
      tFileSink file(f.get());
      tDeflateSink deflater(file);
      {
        tTaggedWriter w(deflater);
        w.WriteInteger(1);
        TextTable().Save(w);
        std::function<void()> cut;
        if (releaseStarts) {
          releaseStarts->clear();
          // The order matters: the writer's buffer goes to the deflater, the full flush pushes it
          // into the file and lets inflation restart there without earlier data, and only then is
          // the file size the start of the next piece.
          cut = [&] {
            w.Flush();
            deflater.FullFlush();
            releaseStarts->push_back(file.Size());
          };
        }
        Releases.Save(w, cut);
        w.Flush();
      }
      deflater.Finish();
      // The closing offset equals the file size, which LoadFromMemoryOnDemand checks for.
      if (releaseStarts) releaseStarts->push_back(file.Size());
      inflated = deflater.TotalIn();
      compressed = file.Size();
      // Flushed explicitly because tFileCloser ignores the result of fclose, and a full disk may
      // show only here.
      if (std::fflush(f.get()) != 0) throw std::runtime_error("Write error");
    } catch (...) {
      // Closed before removal, since Windows does not delete a file that is open this way.
      f.reset();
      std::remove(temp.c_str());
      throw;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, fileName, ec);
  if (ec) {
    std::remove(temp.c_str());
    throw std::runtime_error("Cannot write " + fileName + ": " + ec.message());
  }
  Log("Size: " + FormatKiloBytes(inflated / 1024.0) + " kB   Size_comp.: " + FormatKiloBytes(compressed / 1024.0) +
      " kB ");
}

void tEdifactBase::Clear() {
  Release = nullptr;
  Releases.ClearData();
  TextTable().Clear();
}

// Splits at tabs; a field starting with a quote may contain tabs, and a doubled quote in it stands
// for one. An empty line gives no fields, so LoadCustomCodeList refuses it.
std::vector<std::string> SplitCustomCodeLine(const std::string& line) {
  std::vector<std::string> fields;
  if (line.empty()) return fields;
  std::size_t i = 0, n = line.size();
  for (;;) {
    std::string field;
    if (i < n && line[i] == '"') {
      ++i;
      while (i < n) {
        if (line[i] == '"') {
          if (i + 1 < n && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
      // Text between the closing quote and the next tab is kept: "x"y gives xy.
      std::size_t t = line.find('\t', i);
      std::size_t e = t == std::string::npos ? n : t;
      field.append(line, i, e - i);
      i = e;
    } else {
      std::size_t t = line.find('\t', i);
      std::size_t e = t == std::string::npos ? n : t;
      field.assign(line, i, e - i);
      i = e;
    }
    fields.push_back(std::move(field));
    if (i >= n) break;
    ++i;
    // A tab at the very end means one more, empty field, so a line may leave its description empty
    // and still have four.
    if (i == n) {
      fields.emplace_back();
      break;
    }
  }
  return fields;
}

void tEdifactBase::LoadCustomCodeList(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open " + fileName);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text = DecodeTextFile(bytes);
  TextTable().RestoreIdx();

  std::vector<std::string> lines = SplitLines(text);
  for (const std::string& line : lines) {
    std::vector<std::string> f = SplitCustomCodeLine(line);
    if (f.size() != 4) {
      throw std::runtime_error("CustomCodeList must have 4 entries (Element#9Value#9Name#9Description). Error at: " +
                               line);
    }
    for (const auto& rel : Releases) {
      rel->EnsureLoaded();  // a release read later would come without the codes added now
      tElementDefinition* e = rel->ElementDirectory.GetElementNoStr(f[0]);
      // Releases without this element are passed over silently.
      if (!e) continue;
      auto c = std::make_unique<tCodeListDefinition>();
      c->rec.fElementNo = e->No();
      c->Element = e;
      c->SetValue(f[1]);
      c->SetName(f[2]);
      c->SetDescription(f[3]);
      // The element only borrows the code; the directory becomes its owner in the next step, so
      // the pointer is taken before the move.
      e->CodeLists.push_back(c.get());
      rel->CodeListDirectory.Append(std::move(c));
    }
  }
}

}  // namespace velmora::edifact
