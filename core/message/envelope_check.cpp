/*
 * Walks the service segments of an EDIFACT file and records a finding where headers, trailers,
 * references or counts disagree. The public Add keeps one slot each for interchange, group and
 * message: a header fills it, a trailer is compared with it and marks it closed. Segments must
 * come in file order, because counters and the current position are shared state, and Finish comes
 * last to report what is still open. The free functions stand apart from that state and judge
 * syntax identifier, layout and final terminator.
 */
#include "message/envelope_check.h"

#include <algorithm>
#include <cstdio>

#include "message/cloned_segment.h"

namespace velmora::message {

namespace {

std::string Quoted(const std::string& s) {
  return "\"" + s + "\"";
}

}  // namespace

bool tEnvelopeCheck::IsEnvelopeTag(std::string_view tag) {
  return tag == "UNB" || tag == "UNG" || tag == "UNH" || tag == "UNT" || tag == "UNE" || tag == "UNZ";
}

// Element 0 is the tag, so the loop takes n + 1 steps, each going on from the rest the last one
// returned. With + as separator, element 2 of "UNT+5+M1" is "M1".
std::string tEnvelopeCheck::Element(std::string_view text, int n) const {
  std::string value;
  std::string_view rest = text;
  for (int i = 0; i <= n; ++i) rest = fUNA.NextElement(rest, value);
  std::string first;
  std::string_view v = value;
  fUNA.NextComponent(v, first);
  return first;
}

void tEnvelopeCheck::Add(int row, const std::string& anchor, int code, std::string text, const std::string& element) {
  tFinding f;
  f.Code = code;
  f.Text = std::move(text);
  f.Row = row;
  f.Position = anchor;
  if (!element.empty()) {
    f.Position += "/" + element;
    // The callers read counts (0036, 0060) from element 1 of a trailer and references from element
    // 2; a new element code must fit that split.
    f.ElementPos = element == "0036" || element == "0060" ? 1 : 2;
  }
  Findings.push_back(std::move(f));
}

void tEnvelopeCheck::CheckReference(int row, const char* trailer, const char* header, const std::string& reference,
                                    const std::string& expected, const char* element) {
  if (reference != expected)
    Add(row, fAt, codes::kReferencesDoNotMatch,
        std::string(trailer) + " reference " + Quoted(reference) + " differs from " + header + " reference " +
            Quoted(expected),
        element);
}

void tEnvelopeCheck::CheckCount(int row, const char* trailer, const std::string& count, int received,
                                const std::string& what, const char* element) {
  int stated = 0;
  // A count that does not convert to a number gives no finding here; "3" against 2 received does.
  if (TryStrToInt(count, stated) && stated != received)
    Add(row, fAt, codes::kControlCountMismatch,
        std::string(trailer) + " count " + count + " differs from the " + std::to_string(received) + " " + what,
        element);
}

void tEnvelopeCheck::CloseMessage(int row, std::string_view text) {
  CheckReference(row, "UNT", "UNH", Element(text, 2), fMessage.Reference, "0062");
  fMessage.Open = false;
}

void tEnvelopeCheck::CloseGroup(int row, std::string_view text) {
  CheckCount(row, "UNE", Element(text, 1), fGroup.Count, "messages of the group", "0060");
  CheckReference(row, "UNE", "UNG", Element(text, 2), fGroup.Reference, "0048");
  fGroup.Open = false;
}

// fInterchange.Count holds the messages inside and outside groups, but once there is a group UNZ
// is compared with the number of groups: 2 groups with 5 messages expect 2.
void tEnvelopeCheck::CloseInterchange(int row, std::string_view text) {
  // Groups and messages mixed leave the count undefined: the mix is the finding.
  if (!fMixed)
    CheckCount(row, "UNZ", Element(text, 1), fGroups > 0 ? fGroups : fInterchange.Count,
               fGroups > 0 ? "functional groups of the interchange" : "messages of the interchange", "0036");
  if (fGroups == 0 && fInterchange.Count == 0)
    Add(row, fAt, codes::kLowerLevelEmpty, "Interchange " + Quoted(fInterchange.Reference) + " holds no message");
  CheckReference(row, "UNZ", "UNB", Element(text, 2), fInterchange.Reference, "0020");
  fInterchange.Open = false;
}

void tEnvelopeCheck::Add(int row, std::string_view tag, std::string_view text) {
  if (!IsEnvelopeTag(tag)) return;
  // UNH and UNT have no counter, so their position always ends in [1]; the second UNB becomes
  // UNB[2].
  const int kind = tag == "UNB" ? 0 : tag == "UNG" ? 1 : tag == "UNE" ? 2 : tag == "UNZ" ? 3 : -1;
  // Set before the branches, because their findings and the stored header positions use it.
  fAt = std::string(tag) + "[" + std::to_string(kind >= 0 ? ++fSeen[kind] : 1) + "]";
  if (tag == "UNB") {
    // A new header while the slot is open means its trailer never came. The finding names the old
    // header's row, so it must be made before the slot is overwritten.
    if (fInterchange.Open)
      Add(fInterchange.Row, fInterchange.Position, codes::kTrailerMissing,
          "UNZ missing: interchange " + Quoted(fInterchange.Reference) + " ends without its trailer");
    fInterchange = {true, row, Element(text, 5), 0, fAt};
    fGroups = fBare = 0;
    fMixed = false;
    fAnyInterchange = true;
  } else if (tag == "UNG") {
    if (fGroup.Open)
      Add(fGroup.Row, fGroup.Position, codes::kTrailerMissing,
          "UNE missing: functional group " + Quoted(fGroup.Reference) + " ends without its trailer");
    fGroup = {true, row, Element(text, 5), 0, fAt};
    ++fGroups;
    // The mix can show from either side: here a group follows a bare message, under UNH a bare
    // message follows a group.
    if (fBare > 0 && !fMixed) {
      fMixed = true;
      Add(row, fAt, codes::kGroupsAndMessagesMixed,
          "Groups and messages mixed: UNG after a message outside every functional group");
    }
  } else if (tag == "UNH") {
    if (!fAnyInterchange) {
      Add(row, fAt, codes::kMissing, "UNB missing: the message is outside every interchange");
      // This also keeps Finish from reporting a missing UNB again.
      fAnyInterchange = true;  // said once
    }
    if (fMessage.Open)
      Add(fMessage.Row, fMessage.Position, codes::kTrailerMissing,
          "UNT missing: message " + Quoted(fMessage.Reference) + " ends without its trailer");
    fMessage = {true, row, Element(text, 1), 0, fAt};
    // Counted at the header, so a message whose UNT never comes still counts for its interchange
    // and open group.
    ++fInterchange.Count;
    if (fGroup.Open) {
      ++fGroup.Count;
    } else {
      ++fBare;
      if (fGroups > 0 && !fMixed) {
        fMixed = true;
        Add(row, fAt, codes::kGroupsAndMessagesMixed,
            "Groups and messages mixed: UNH outside every functional group of the interchange");
      }
    }
  } else if (tag == "UNT") {
    if (fMessage.Open) {
      CloseMessage(row, text);
    } else {
      // A UNT without UNH ends a message whose header is missing (the message says so): it was
      // received, and counts.
      ++fInterchange.Count;
      if (fGroup.Open) ++fGroup.Count;
    }
  } else if (tag == "UNE") {
    // The inner level is dealt with first, and clearing its flag keeps Finish from reporting the
    // same message again.
    if (fMessage.Open) {
      Add(fMessage.Row, fMessage.Position, codes::kTrailerMissing,
          "UNT missing: message " + Quoted(fMessage.Reference) + " ends without its trailer");
      fMessage.Open = false;
    }
    if (fGroup.Open)
      CloseGroup(row, text);
    else
      Add(row, fAt, codes::kEnvelopeOrder, "UNE without UNG");
  } else if (tag == "UNZ") {
    if (fMessage.Open) {
      Add(fMessage.Row, fMessage.Position, codes::kTrailerMissing,
          "UNT missing: message " + Quoted(fMessage.Reference) + " ends without its trailer");
      fMessage.Open = false;
    }
    if (fGroup.Open) {
      Add(fGroup.Row, fGroup.Position, codes::kTrailerMissing,
          "UNE missing: functional group " + Quoted(fGroup.Reference) + " ends without its trailer");
      fGroup.Open = false;
    }
    if (fInterchange.Open)
      CloseInterchange(row, text);
    else
      Add(row, fAt, codes::kEnvelopeOrder, "UNZ without UNB");
  }
}

void tEnvelopeCheck::Finish(int lastRow) {
  // Nothing to check at all: an empty file, or one of a service string advice alone.
  if (!fAnyInterchange) Add(lastRow, std::string(), codes::kMissing, "UNB missing: the file holds no interchange");
  // With a lastRow of -1 there is no last row to point at, so the finding falls back to the
  // header's row and position.
  auto cutOff = [&](const char* trailer, const char* what, const tOpen& open) {
    Add(lastRow >= 0 ? lastRow : open.Row, lastRow >= 0 ? std::string() : open.Position, codes::kTrailerMissing,
        std::string(trailer) + " missing at the end of the file: " + what + " " + Quoted(open.Reference) +
            " is cut off");
  };
  if (fMessage.Open) cutOff("UNT", "message", fMessage);
  if (fGroup.Open) cutOff("UNE", "functional group", fGroup);
  if (fInterchange.Open) cutOff("UNZ", "interchange", fInterchange);
  fMessage.Open = fGroup.Open = fInterchange.Open = false;
}

// For "UNB+UNOC:4+..." the first NextElement passes the tag and the second takes "UNOC:4", which
// splits into "UNOC" and 4. A version that does not convert ends as 0.
void ReadSyntaxIdentifier(std::string_view unb, const tUNA& una, std::string& identifier, int& version) {
  std::string tag, s001, v;
  una.NextElement(una.NextElement(unb, tag), s001);
  std::string_view rest = s001;
  identifier.clear();
  rest = una.NextComponent(rest, identifier);
  una.NextComponent(rest, v);
  version = 0;
  if (!TryStrToInt(v, version)) version = 0;
}

bool FindSyntaxIdentifier(std::string_view text, const tUNA& una, std::string& identifier, int& version) {
  const std::string_view head = text.substr(0, 64 * 1024);
  const char32_t terminator = una.SegmentTerminator;
  // The search below compares single bytes, so a terminator outside ASCII cannot be matched.
  if (terminator >= 0x80) return false;
  for (std::size_t at = head.find("UNB"); at != std::string_view::npos; at = head.find("UNB", at + 3)) {
    // A segment starts there: the text's start, or after a terminator and layout.
    std::size_t b = at;
    // Steps back over layout but stops at the terminator, which may itself be a line break. In
    // "UNA:+.? '" CR LF "UNB", at is 11, b falls to 9 and byte 8 is the terminator, so this UNB is
    // accepted.
    while (b > 0 && (head[b - 1] == '\r' || head[b - 1] == '\n' || head[b - 1] == ' ') &&
           static_cast<unsigned char>(head[b - 1]) != terminator)
      --b;
    if (b > 0 && static_cast<unsigned char>(head[b - 1]) != terminator) continue;
    const std::size_t end = head.find(static_cast<char>(terminator), at);
    ReadSyntaxIdentifier(head.substr(at, end == std::string_view::npos ? head.size() - at : end - at), una, identifier,
                         version);
    return true;
  }
  return false;
}

tFinding LayoutFinding(const tLayoutSkipped& layout, int lastRow) {
  tFinding f;
  // Layout after the last segment only (blank lines at the end of a file) is no finding.
  if (layout.Count == 0 || lastRow < 0 || layout.AfterRow >= lastRow) return f;
  f.Code = codes::kLayoutBetweenSegments;
  f.Severity = tSeverity::Warning;
  f.Text = "Blanks, tabs or empty lines between segments (" + std::to_string(layout.Count) +
           " characters in the file) are read as layout";
  // AfterRow 3 with lastRow 9 gives row 4, and AfterRow -1 gives row 0.
  f.Row = std::min(std::max(layout.AfterRow + 1, 0), lastRow);
  return f;
}

bool EndsUnterminated(std::string_view text, const tUNA& una) {
  const char32_t terminator = una.SegmentTerminator, release = una.ReleaseCharacter;
  auto layout = [&](unsigned char c) {
    // A blank or line break that serves as terminator must not be trimmed, or a complete segment
    // would look cut off.
    return (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0' || c == 0x1a) && c != terminator;
  };
  std::size_t end = text.size();
  while (end > 0 && layout(static_cast<unsigned char>(text[end - 1]))) --end;
  if (end == 0) return false;  // nothing but layout: no segment at all
  // Another last character means unterminated, except that a terminator outside ASCII gives false,
  // as one byte cannot settle it.
  if (terminator >= 0x80 || static_cast<unsigned char>(text[end - 1]) != terminator) return terminator < 0x80;
  // The terminator counts when an even number of release characters stands before it.
  std::size_t releases = 0;
  for (std::size_t i = end - 1; i > 0 && release < 0x80 && static_cast<unsigned char>(text[i - 1]) == release; --i)
    ++releases;
  return releases % 2 == 1;
}

}  // namespace velmora::message
