#include "message/file_layout.h"

#include "message/read_encoding.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "edifact/text_codec.h"
#include "message/ebcdic_converter.h"
#include "message/text_row.h"
#include "message/utf8_scan.h"

namespace velmora::message {

namespace {

constexpr std::size_t kVDARecordLength = 128;

bool IsContinuation(std::string_view s, std::size_t i) {
  return i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
}

// The EBCDIC table holds ASCII only: the first character beyond it in text, with its offset;
// 0 when there is none.
// The first character (and its byte offset) of text that a file written in target (EBCDIC:
// ASCII alone; single-byte: the set charset) cannot hold; 0 when it holds them all.
char32_t FirstBeyond(std::string_view text, tEDIEncoding target, edifact::tCharset charset, std::size_t& at) {
  for (std::size_t i = 0, len = 1; i < text.size(); i += len) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      len = 1;
      continue;
    }
    const char32_t cp = utf8::Decode(text, i, len);
    if (target == ediEnc_EBCDIC || !edifact::SingleByteHolds(charset, cp)) {
      at = i;
      return cp;
    }
  }
  return 0;
}

std::string NoCode(char32_t cp, std::string_view text, std::size_t at, const std::string& set) {
  std::string shown;
  if (cp < 0xA0)
    shown = "a control character";  // C1 codes and raw bytes show as nothing readable
  else
    shown = "\"" + std::string(text.substr(at, utf8::CharLen(text, at))) + "\"";
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
  return shown + " (" + code + ") has no " + set + " code";
}

// The set a single-byte file is written in: that read, else Windows-1252.
edifact::tCharset WrittenSet(edifact::tCharset read) {
  return edifact::IsSingleByte(read) ? read : edifact::tCharset::Cp1252;
}

}  // namespace

// Text (UTF-8) and bytes read into the encoding written; one byte a character in the set
// read (Windows-1252 unless the syntax identifier named another).
class tFileLayout::tEncoder {
 public:
  tEncoder(tEDIEncoding target, tEDIEncoding raw, bool readAsEBCDIC, edifact::tCharset charset)
      : fTarget(target), fRaw(raw), fReadAsEBCDIC(readAsEBCDIC), fCharset(WrittenSet(charset)) {}

  void Text(std::string& out, std::string_view text) const {
    if (fTarget == ediEnc_ASCII) {
      Bytes(out, text);
    } else if (fTarget == ediEnc_EBCDIC) {
      // A file read from EBCDIC is written with the bytes it was read from.
      std::size_t at = 0;
      if (const char32_t cp = FirstBeyond(text, fTarget, fCharset, at))
        throw std::runtime_error("Cannot save as EBCDIC: " + NoCode(cp, text, at, "EBCDIC"));
      std::string bytes;
      Bytes(bytes, text);
      out += fReadAsEBCDIC ? tEBCDICConverter::FromASCIIAsRead(bytes) : tEBCDICConverter::FromASCII(bytes);
    } else {
      out += text;
    }
  }
  void Raw(std::string& out, std::string_view raw) const {
    if (fRaw == fTarget) {
      out += raw;
    } else if (fRaw == ediEnc_ASCII) {
      Text(out, Decoded(raw));
    } else if (fRaw == ediEnc_EBCDIC) {
      Text(out, Decoded(tEBCDICConverter::ToASCII(raw)));
    } else {
      Text(out, raw);
    }
  }

 private:
  void Bytes(std::string& out, std::string_view text) const {
    if (fCharset == edifact::tCharset::Cp1252)
      AppendCp1252(out, text);
    else
      edifact::AppendEncoded(out, text, fCharset);
  }
  std::string Decoded(std::string_view raw) const {
    std::string text;
    edifact::AppendDecoded(text, raw, fCharset);
    return text;
  }

  tEDIEncoding fTarget, fRaw;
  bool fReadAsEBCDIC;
  edifact::tCharset fCharset;
};

void tFileLayout::Clear() {
  fRecorded = false;
  fRecording = false;
  fRowCount = 0;
  fRawEncoding = ediEnc_UTF8;
  fLead.clear();
  fGap.clear();
  fTail.clear();
  fLineEnd = "\r\n";
  fRows.clear();
  fEdited.clear();
  fText = fRaw = {};
}

void tFileLayout::Start(std::string_view text, std::string_view raw, tEDIEncoding rawEncoding) {
  Clear();
  fRecording = true;
  fText = text;
  fRaw = raw;
  fRawEncoding = rawEncoding == ediEnc_Auto ? ediEnc_UTF8 : rawEncoding;
  fOneBytePerChar = fRawEncoding != ediEnc_UTF8;
  fRawShift = fOneBytePerChar ? 0 : raw.size() - text.size();
  fTextPos = 0;
  fRawPos = fRawShift;
  fPreviousEnd = fRawShift;
  fPreviousUNA = false;
  fGapChosen = false;
  fTerminator = -1;
}

std::size_t tFileLayout::RawAt(std::size_t textOffset) {
  if (!fOneBytePerChar) return textOffset + fRawShift;
  // One raw byte per character: count the characters on from the last offset asked for
  // (offsets are asked for in order).
  for (; fTextPos < textOffset; ++fTextPos)
    if (!IsContinuation(fText, fTextPos)) ++fRawPos;
  return fRawPos;
}

tFileLayout::tRowLayout& tFileLayout::RowLayout(int row) {
  if (fRows.empty() || fRows.back().Row != row) fRows.push_back({row, 0, {}, false, {}});
  return fRows.back();
}

void tFileLayout::AddOther(const tVDAParser& parser, const tTextRow& row, std::string_view handedOn, tTextSpan span) {
  const int index = fRowCount++;
  const std::size_t begin = RawAt(span.Begin);
  const std::string_view gap = fRaw.substr(fPreviousEnd, begin - fPreviousEnd);
  if (index == 0) {
    fLead = gap;
  } else if (!fGapChosen && !fPreviousUNA) {
    // The layout after the first segment (the second, after a service string advice) is the
    // one most rows have.
    fGap = gap;
    fGapChosen = true;
  } else if (!fGapChosen || gap != fGap) {
    tRowLayout& layout = RowLayout(index - 1);
    layout.OwnGap = true;
    layout.Gap = gap;
  }
  const std::size_t end = RawAt(span.End);
  fPreviousEnd = end;
  fPreviousUNA = !parser.IsVDA && IsUNA(row.fTag);
  if (fGapChosen && !parser.IsVDA && parser.UNA->SegmentTerminator < 0x80)
    fTerminator = static_cast<char>(parser.UNA->SegmentTerminator);
  const std::string_view read = fText.substr(span.Begin, span.End - span.Begin);
  if (Plain(parser, row, handedOn, read)) return;
  const std::string written = parser.SegmentText(row);
  std::vector<tPiece> pieces = Pieces(written, read, fRaw.substr(begin, end - begin));
  if (pieces.empty()) return;
  tRowLayout& layout = RowLayout(index);
  layout.Written = static_cast<std::uint32_t>(written.size());
  layout.Pieces = std::move(pieces);
}

bool tFileLayout::Plain(const tVDAParser& parser, const tTextRow& row, std::string_view handedOn,
                        std::string_view read) const {
  // Many EBCDIC bytes read as 1A: which one it was is a piece.
  if (fRawEncoding == ediEnc_EBCDIC && read.find('\x1A') != std::string_view::npos) return false;
  const std::string& text = row.Text;
  if (parser.IsVDA) return read == text && utf8::CharCount(text) >= kVDARecordLength;
  if (IsUNA(row.fTag)) return read == text;
  const char32_t terminator = parser.UNA->SegmentTerminator;
  if (terminator >= 0x80 || read.size() != text.size() + 1 || read.back() != static_cast<char>(terminator))
    return false;
  // Most segments are handed on as they stand in the text: nothing to compare.
  return (handedOn.data() == read.data() && handedOn.size() == text.size()) || read.substr(0, text.size()) == text;
}

// The written text is what was read with characters dropped (each read once, in order) and
// maybe characters added at its end (a terminator, padding); the characters the written text
// lacks become insertions, its surplus a piece that writes nothing. Of the characters kept,
// only 1A read from EBCDIC may not write back as read: the one byte of many it was is a piece.
std::vector<tFileLayout::tPiece> tFileLayout::Pieces(const std::string& written, std::string_view read,
                                                     std::string_view raw) const {
  const std::string_view w = written;
  std::vector<tPiece> pieces;
  tPiece dropped;
  auto flush = [&] {
    if (!dropped.Raw.empty()) pieces.push_back(std::move(dropped));
    dropped = tPiece();
  };
  // What the tokenizer drops are whole characters (line breaks and control characters, single
  // bytes; the terminator of a row written without one): the rest matches byte for byte, a
  // run at a time.
  std::size_t i = 0, j = 0, r = 0;  // in read, written, raw
  while (i < read.size()) {
    std::size_t run = 0;
    while (i + run < read.size() && j + run < w.size() && read[i + run] == w[j + run]) ++run;
    if (run > 0) {
      flush();
      if (!fOneBytePerChar) r += run;
      for (std::size_t k = 0; fOneBytePerChar && k < run; ++k) {
        if (IsContinuation(read, i + k)) continue;
        if (fRawEncoding == ediEnc_EBCDIC && read[i + k] == '\x1A' &&
            tEBCDICConverter::FromASCIIAsRead("\x1A") != raw.substr(r, 1))
          pieces.push_back({static_cast<std::uint32_t>(j + k), 1, std::string(raw.substr(r, 1))});
        ++r;
      }
      i += run;
      j += run;
      continue;
    }
    const std::size_t len = utf8::CharLen(read, i);
    const std::size_t rawLen = std::min(fOneBytePerChar ? 1 : len, raw.size() - r);
    if (dropped.Raw.empty()) dropped.At = static_cast<std::uint32_t>(j);
    dropped.Raw.append(raw.substr(r, rawLen));
    i += len;
    r += rawLen;
  }
  flush();
  if (j < w.size()) pieces.push_back({static_cast<std::uint32_t>(j), static_cast<std::uint32_t>(w.size() - j), {}});
  return pieces;
}

void tFileLayout::Finish() {
  if (!fRecording) return;
  fTail = fRaw.substr(std::min(fPreviousEnd, fRaw.size()));
  const std::size_t lf = fText.find('\n');
  if (lf != std::string_view::npos) fLineEnd = lf > 0 && fText[lf - 1] == '\r' ? "\r\n" : "\n";
  fText = fRaw = {};
  fRecording = false;
  fRecorded = true;
}

void tFileLayout::Editing(const tVDAParser& parser, const tTextRow& row) {
  if (fRecorded && row.InterchangeIdx >= 0 && row.InterchangeIdx < fRowCount)
    fEdited.try_emplace(row.InterchangeIdx, parser.SegmentText(row));
}

void tFileLayout::RowsInserted(int after, int count) {
  if (!fRecorded || count <= 0) return;
  std::vector<tRowLayout> rows;
  rows.reserve(fRows.size() + 1);
  for (tRowLayout& r : fRows) {
    if (r.Row == after && r.OwnGap) {
      tRowLayout last{after + count, 0, {}, true, std::move(r.Gap)};
      r.OwnGap = false;
      r.Gap.clear();
      rows.push_back(std::move(r));
      rows.push_back(std::move(last));
      continue;
    }
    if (r.Row > after) r.Row += count;
    rows.push_back(std::move(r));
  }
  std::erase_if(rows, [after](const tRowLayout& r) { return r.Row == after && !r.OwnGap && r.Pieces.empty(); });
  fRows = std::move(rows);
  std::unordered_map<int, std::string> edited;
  for (auto& [row, text] : fEdited) edited.emplace(row > after ? row + count : row, std::move(text));
  fEdited = std::move(edited);
  fRowCount += count;
}

void tFileLayout::RowsRemoved(int after, int count) {
  if (!fRecorded || count <= 0) return;
  std::vector<tRowLayout> rows;
  rows.reserve(fRows.size() + 1);
  for (tRowLayout& r : fRows) {
    if (r.Row > after && r.Row <= after + count) {
      // The line end after the last row taken out goes back to the row they were split from.
      if (r.Row == after + count && r.OwnGap) {
        if (rows.empty() || rows.back().Row != after) rows.push_back({after, 0, {}, false, {}});
        rows.back().OwnGap = true;
        rows.back().Gap = std::move(r.Gap);
      }
      continue;
    }
    if (r.Row > after + count) r.Row -= count;
    rows.push_back(std::move(r));
  }
  fRows = std::move(rows);
  std::unordered_map<int, std::string> edited;
  for (auto& [row, text] : fEdited) {
    if (row > after && row <= after + count) continue;
    edited.emplace(row > after ? row - count : row, std::move(text));
  }
  fEdited = std::move(edited);
  fRowCount -= count;
}

// The pieces of an edited row: where its written text as read and now agree at the start and
// at the end, the pieces stand where they stood, so that every line the edit did not touch
// keeps its length, even within the row; a line break (or other byte dropped) within the
// changed characters moves to their end, a byte the changed characters were read from goes.
// What the text as read lacked (a terminator, padding) belonged to it and goes too. A break
// never parts a release character from the character it escapes.
const std::vector<tFileLayout::tPiece>* tFileLayout::PiecesFor(int row, const std::string& written,
                                                               const tRowLayout* layout, char32_t release,
                                                               std::vector<tPiece>& pieces) const {
  if (!layout || layout->Pieces.empty()) return nullptr;
  const auto edited = fEdited.empty() ? fEdited.end() : fEdited.find(row);
  if (edited == fEdited.end() || edited->second == written)
    // Changed without a record of its text as read (not through Editing): written plainly.
    return layout->Written == written.size() ? &layout->Pieces : nullptr;
  const std::string& before = edited->second;
  const std::size_t most = std::min(before.size(), written.size());
  std::size_t prefix = 0, suffix = 0;
  while (prefix < most && before[prefix] == written[prefix]) ++prefix;
  while (prefix > 0 && (IsContinuation(before, prefix) || IsContinuation(written, prefix))) --prefix;
  while (suffix < most - prefix && before[before.size() - 1 - suffix] == written[written.size() - 1 - suffix]) ++suffix;
  while (suffix > 0 &&
         (IsContinuation(before, before.size() - suffix) || IsContinuation(written, written.size() - suffix)))
    --suffix;
  pieces.clear();
  for (const tPiece& p : layout->Pieces) {
    const bool insertion = p.Length == 0;
    if (p.Raw.empty()) continue;  // a surplus of the text as read
    std::size_t at;
    if (p.At + p.Length <= prefix)
      at = p.At;
    else if (p.At >= before.size() - suffix)
      at = p.At + written.size() - before.size();
    else if (insertion)
      at = written.size() - suffix;
    else
      continue;
    if (insertion && release < 0x80 && at > 0 && at < written.size() && written[at - 1] == static_cast<char>(release))
      at += utf8::CharLen(written, at);
    if (at >= written.size()) continue;
    if (!pieces.empty()) {
      const tPiece& last = pieces.back();
      if (at < last.At + last.Length || (insertion && last.Length == 0 && last.At == at)) continue;
    }
    pieces.push_back({static_cast<std::uint32_t>(at), p.Length, p.Raw});
  }
  return &pieces;
}

std::string tFileLayout::WriteAsRead(const tVDAParser& parser, const tTextRows& rows, const tEncoder& encoder) const {
  std::string out;
  std::size_t size = fLead.size() + fTail.size();
  for (const tTextRow* row : rows) size += row->Text.size() + fGap.size() + 1;
  out.reserve(size + size / 8);
  encoder.Raw(out, fLead);
  const char32_t release = parser.IsVDA ? 0xFFFFFFFF : parser.UNA->ReleaseCharacter;
  std::vector<tPiece> mapped;
  std::size_t next = 0;  // in fRows
  for (int k = 0; k < rows.Count(); ++k) {
    const tRowLayout* layout = next < fRows.size() && fRows[next].Row == k ? &fRows[next++] : nullptr;
    const std::string written = parser.SegmentText(*rows[k]);
    const std::string_view w = written;
    std::size_t at = 0;
    if (const std::vector<tPiece>* pieces = PiecesFor(k, written, layout, release, mapped)) {
      for (const tPiece& p : *pieces) {
        if (p.At < at || p.At + p.Length > w.size()) continue;
        encoder.Text(out, w.substr(at, p.At - at));
        encoder.Raw(out, p.Raw);
        at = p.At + p.Length;
      }
    }
    encoder.Text(out, w.substr(at));
    if (k + 1 < rows.Count()) encoder.Raw(out, layout && layout->OwnGap ? layout->Gap : fGap);
  }
  encoder.Raw(out, fTail);
  return out;
}

std::string tFileLayout::Write(const tVDAParser& parser, const tTextRows& rows, tEDIEncoding target, tSaveLayout layout,
                               int width) const {
  // A file read from UTF-16 is written from UTF-8 as it was read, after its byte-order mark.
  const edifact::tCharset wide = parser.Charset;
  if (target == ediEnc_UTF8 && (wide == edifact::tCharset::Utf16LE || wide == edifact::tCharset::Utf16BE)) {
    std::string out = wide == edifact::tCharset::Utf16LE ? "\xFF\xFE" : "\xFE\xFF";
    edifact::AppendEncoded(out, WriteText(parser, rows, target, layout, width), wide);
    return out;
  }
  return WriteText(parser, rows, target, layout, width);
}

void tFileLayout::RefuseBeyondTarget(const tVDAParser& parser, const tTextRows& rows, tEDIEncoding target) {
  const edifact::tCharset set = WrittenSet(parser.Charset);
  const std::string name = target == ediEnc_EBCDIC ? "EBCDIC" : CharsetName(set);
  for (int k = 0; k < rows.Count(); ++k) {
    const std::string text = parser.SegmentText(*rows[k]);
    std::size_t at = 0;
    if (const char32_t cp = FirstBeyond(text, target, set, at))
      throw std::runtime_error("Cannot save as " + name + ": " + NoCode(cp, text, at, name) + " (row " +
                               std::to_string(k + 1) + ", " + text.substr(0, 3) + ", character " +
                               std::to_string(utf8::CharCount(std::string_view(text).substr(0, at)) + 1) +
                               "); nothing was written");
  }
}

std::string tFileLayout::WriteText(const tVDAParser& parser, const tTextRows& rows, tEDIEncoding target,
                                   tSaveLayout layout, int width) const {
  if (target == ediEnc_EBCDIC || target == ediEnc_ASCII) RefuseBeyondTarget(parser, rows, target);
  const tEncoder encoder(target, fRawEncoding, parser.Encoding_Load == ediEnc_EBCDIC, parser.Charset);
  std::string out;
  if (target == ediEnc_UTF8 && parser.ByteOrderMark && parser.Charset == edifact::tCharset::Utf8) out = "\xEF\xBB\xBF";
  // What was recorded is of these rows; rows read otherwise (in pieces, in windows) have none.
  if (layout == slAsRead && fRecorded && rows.Count() == fRowCount) return out + WriteAsRead(parser, rows, encoder);
  if (layout == slAsRead) layout = slOneSegmentPerLine;
  // A terminator that is a line break ends every line itself.
  const char32_t terminator = parser.UNA->SegmentTerminator;
  const bool breakEnds = !parser.IsVDA && (terminator == U'\r' || terminator == U'\n');
  const std::string lineEnd = breakEnds ? "" : fLineEnd;
  // VDA records are read a line each or cut from one line: wrapped, they are a record a line.
  if (layout == slWrapped && (parser.IsVDA || breakEnds)) layout = slOneSegmentPerLine;
  std::string text;
  for (int k = 0; k < rows.Count(); ++k) {
    text += parser.SegmentText(*rows[k]);
    if (layout == slOneSegmentPerLine) text += lineEnd;
  }
  if (layout == slOneLine && !text.empty()) text += lineEnd;
  if (layout == slWrapped) {
    // Lines of width characters. A line is one character longer where the break would part a
    // release character from the character it escapes (a release character before a line
    // break escapes nothing), and the service string advice stays whole.
    const std::size_t limit = static_cast<std::size_t>(std::max(width, 1));
    const std::size_t advice = rows.Count() > 0 && IsUNA(rows[0]->fTag) ? rows[0]->Text.size() : 0;
    const char32_t release = parser.UNA->ReleaseCharacter;
    std::string wrapped;
    wrapped.reserve(text.size() + text.size() / limit * 2 + 2);
    std::size_t count = 0;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size();) {
      std::size_t len;
      const char32_t c = utf8::Decode(text, i, len);
      if (count >= limit && i >= advice && !escaped) {
        wrapped += lineEnd;
        count = 0;
      }
      wrapped.append(text, i, len);
      ++count;
      escaped = !escaped && c == release;
      i += len;
    }
    if (count > 0) wrapped += lineEnd;
    text = std::move(wrapped);
  }
  encoder.Text(out, text);
  return out;
}

}  // namespace velmora::message
