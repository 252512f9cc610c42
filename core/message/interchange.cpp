#include "message/interchange.h"

#include <stdexcept>

#include "edifact/edifact.h"
#include "message/cloned_segment.h"
#include "message/envelope_check.h"
#include "message/error_text.h"
#include "message/file_access.h"
#include "message/utf8_scan.h"

namespace velmora::message {

namespace {

// The first three characters, upper-cased.
// The first three characters of text, upper-cased.
template <typename tTag>
void TagOf(std::string_view text, tTag& tag) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  if (text.size() >= 3 && static_cast<unsigned char>(text[0] | text[1] | text[2]) < 0x80) {
    const char ascii[3] = {upper(text[0]), upper(text[1]), upper(text[2])};
    tag = std::string_view(ascii, 3);
    return;
  }
  tag = text.substr(0, utf8::Advance(text, 0, 3));
  for (char& c : tag) c = upper(c);
}

}  // namespace

tInterchange::tInterchange(edifact::tEDIFact* aEdifact, std::string aFilename)
    : EDIFACT(aEdifact), Filename(std::move(aFilename)), Changes(std::make_unique<tChanges>()) {}

tInterchange::~tInterchange() = default;

void tInterchange::LoadFromFile(const std::string& aFilename) {
  Filename = aFilename;
  const tRegularFile file = ReadRegularFile(aFilename);
  FileStamp = file.Stamp;
  Parse(file.Bytes);
}

// Opens the message that the next rows join, before any UNH is seen. Messages emptied by
// PassWindow are used again before new ones are made.
void tInterchange::NewPendingMessage() {
  std::unique_ptr<tMessage> m;
  if (fSpareMessages.empty()) {
    m = std::make_unique<tMessage>(this);
  } else {
    m = std::move(fSpareMessages.back());
    fSpareMessages.pop_back();
  }
  m->ClonedMessageDefinition->Pool = &fNodePool;
  fCurrentMessage = fCurrentGroup->Messages.Add(std::move(m));
  // Kept apart from fCurrentGroup, which a UNE moves on while this message is still open; EndParse
  // has to remove the message from the group that holds it.
  fMessageGroup = fCurrentGroup;
}

void tInterchange::BeginParse(const tPieceStart& start) {
  Groups.ClearData();
  Rows.ClearData();
  // Recorded edits name rows of the text just discarded; undoing one on new rows would
  // write an old text into an unrelated row.
  Changes->ClearData();
  fLayout.Clear();
  fLayoutSaved = slAsRead;
  fRowBase = start.FirstRow;
  fMsgBase = start.FirstMessage;
  fGrpBase = start.FirstGroup;
  fVDAFramesRead = false;
  StartFiling();
}

void tInterchange::StartFiling() {
  fTreeKept = nullptr;
  fWholeChecked = false;
  fFilingFollowsText = true;
  fEditIndex.Clear();
  UNB = nullptr;
  UNZ = nullptr;
  fCurrentGroup = Groups.Add(std::make_unique<tMessageGroup>());
  fCurrentGroup->Ident = "Group 1";
  NewPendingMessage();
}

void tInterchange::EndParse() {
  // The message opened after the last UNT usually stays empty.
  if (fCurrentMessage->Rows.Empty()) {
    // Rows such as UNZ point to the open message without being in its Rows, so an empty message
    // can still be referred to. Those pointers are cleared before it goes.
    for (tTextRow* row : Rows)
      if (row->MessageBase == fCurrentMessage) row->MessageBase = nullptr;
    fMessageGroup->Messages.Extract(fCurrentMessage);
    if (fCurrentGroup->Messages.Empty()) Groups.Delete(fCurrentGroup);
  }
  fCurrentMessage = nullptr;
  fMessageGroup = nullptr;
  fCurrentGroup = nullptr;

  NumberWindow();
  // Rows left after the last full window make a final one. An empty text still gets one call, but
  // nothing is called when the last window took every row.
  if (OnWindow && (!Rows.Empty() || fRowBase == 0)) OnWindow();
}

void tInterchange::Parse(std::string_view bytes) {
  BeginParse({});
  // ParseText gives these bytes to the layout as the raw form of the text; ParseDecoded leaves
  // them unset.
  fBytes = bytes;
  struct tForget {  // the bytes are the caller's: never kept past the parse
    std::string_view& Bytes;
    ~tForget() { Bytes = {}; }
  } forget{fBytes};
  tVDAParser::Parse(bytes);
  EndParse();
}

void tInterchange::ReleaseScratch() {
  fSharedSegments.clear();
  fNodePool.clear();
  // clear alone would keep the capacity.
  fNodePool.shrink_to_fit();
  fSpareMessages.clear();
  fShapes.clear();  // the trees keep the shapes they use
}

void tInterchange::ParseDecoded(std::string_view text) {
  BeginParse({});
  ParseText(text);
  EndParse();
}

void tInterchange::ParseText(std::string_view text) {
  fParsedSize = text.size();
  fEndsUnterminated = false;
  SyntaxIdentifier.clear();
  SyntaxVersion = 0;
  fSyntaxAtRows.clear();
  fSyntaxVersionAtRows = 0;
  // A text read in windows is never whole: there is nothing to write back.
  if (!OnWindow) {
    // UTF-16 is written from the text's UTF-8 (tFileLayout::Write).
    if (fBytes.data() && Charset != edifact::tCharset::Utf16LE && Charset != edifact::tCharset::Utf16BE)
      fLayout.Start(text, fBytes, Encoding_Load);
    else
      fLayout.Start(text, text, ediEnc_UTF8);
  }
  tVDAParser::ParseText(text);
  fLayout.Finish();
  fEndsUnterminated = !IsVDA && EndsUnterminated(text, *UNA);
}

void tInterchange::ParsePiece(std::string_view text, const tPieceStart& start) {
  BeginParse(start);
  // Unlike ParseText, this does not reset the syntax identifier: the UNB that named it may stand
  // before this piece.
  fSyntaxAtRows = SyntaxIdentifier;
  fSyntaxVersionAtRows = SyntaxVersion;
  ParsePieceText(text);
  EndParse();
}

// Validates a text window by window, then under the classic rules a second time without value
// checks if any window had an unknown tag. onWindow then starts again from the first window, so
// onRestart is the caller's chance to drop what it collected.
void tInterchange::ValidateInWindows(std::string_view bytes, const std::function<void()>& onRestart,
                                     const std::function<void()>& onWindow) {
  const tValueChecks saved = ValueChecks;
  struct tRestore {
    tInterchange& Ic;
    tValueChecks Checks;
    ~tRestore() {
      // A destructor does this so that an exception from the parse or a callback cannot leave
      // OnWindow pointing at locals that are gone.
      Ic.OnWindow = nullptr;
      Ic.ValueChecks = Checks;
    }
  } restore{*this, saved};
  bool found = true;
  OnWindow = [&] {
    Validate();
    // Stays false once a single window has failed, whatever later windows find.
    found = found && SegmentsFound;
    onWindow();
  };
  const tEDIEncoding load = Encoding_Load;  // Parse replaces it with the one it found
  ValueChecks = vcAlways;
  Parse(bytes);
  // Only the classic rules leave every value unchecked for one unknown tag.
  if (found || !Rules.Classic) return;
  onRestart();
  Encoding_Load = load;
  ValueChecks = vcNever;
  Parse(bytes);
}

// Messages are counted on across groups. With fGrpBase 2 and fMsgBase 10, two groups of 3 and 1
// messages get GrpIndex 2 and 3, and MsgIndex 10 to 12 and 13.
void tInterchange::NumberWindow() {
  int msgIndex = fMsgBase;
  for (int g = 0; g < Groups.Count(); ++g) {
    Groups[g]->GrpIndex = fGrpBase + g;
    for (const auto& m : Groups[g]->Messages) m->MsgIndex = msgIndex++;
  }
}

// Rows and messages are reused afterwards, so OnWindow must not keep pointers to them.
void tInterchange::PassWindow() {
  NumberWindow();
  OnWindow();
  // Only the group new messages go to stays; it keeps its number.
  for (int g = 0; g < Groups.Count(); ++g) {
    fMsgBase += Groups[g]->Messages.Count();
    for (auto& m : Groups[g]->Messages.ExtractAll()) {
      m->Reset();
      fSpareMessages.push_back(std::move(m));
    }
  }
  // Runs backwards so that a deletion does not shift the indexes still to come. Of three groups
  // with the last one current, two go and fGrpBase rises by 2, which leaves the third its number.
  for (int g = Groups.Count() - 1; g >= 0; --g) {
    if (Groups[g] == fCurrentGroup) continue;
    Groups.Delete(Groups[g]);
    ++fGrpBase;
  }
  fTreeKept = nullptr;
  fRowBase += Rows.Count();
  Rows.Recycle();
  fSyntaxAtRows = SyntaxIdentifier;
  fSyntaxVersionAtRows = SyntaxVersion;
  // Both would point to recycled rows.
  UNB = nullptr;
  UNZ = nullptr;
}

tTextRow* tInterchange::NewRow(std::string_view text) {
  const int index = fRowBase + Rows.Count();
  tTextRow* row = Rows.New();
  row->Text.clear();  // then appended: cheaper than assigning
  row->Text.append(text);
  row->Interchange = this;
  row->InterchangeIdx = index;
  row->MessageBase = fCurrentMessage;
  row->Controls = fControls;
  TagOf(text, row->fTag);
  if (Job && (index & 0x1fff) == 0) {  // a few hundred times a second
    Job->ThrowIfStopped();
    Job->Report(fSpan.Begin, fParsedSize, 0, 500);
  }
  if (fLayout.Recording()) fLayout.Add(*this, *row, text, fSpan);
  return row;
}

void tInterchange::AddSegment(std::string_view text) {
  FileSegment(NewRow(text), text);
}

void tInterchange::FileSegment(tTextRow* row, std::string_view text) {
  tMessage& msg = *fCurrentMessage;
  auto appendToMessage = [&] {
    row->MessageIdx = msg.Rows.Count();
    msg.Rows.Add(row);
  };
  const std::string_view tag = row->fTag;
  if (tag.size() != 3 || tag[0] != 'U' || tag[1] != 'N') {  // most rows: none of the service segments
    // Before its UNH a message has not begun: a segment there belongs to no message (the
    // classic rules file it into the message that follows).
    if (!msg.UNH && !Rules.Classic) {
      row->MessageIdx = -1;
      return;
    }
    appendToMessage();
    return;
  }
  if (tag == "UNA" || tag == "UNG") return;
  if (tag == "UNB") {
    UNB = row;
    ReadSyntaxIdentifier(text, *UNA, SyntaxIdentifier, SyntaxVersion);
    msg.InterchangeIdx = row->InterchangeIdx;
  } else if (tag == "UNZ") {
    UNZ = row;
  } else if (tag == "UNE") {
    // Messages pending at this point stay in the group they were opened in.
    fCurrentGroup = Groups.Add(std::make_unique<tMessageGroup>());
  } else if (tag == "UNH") {
    // A new header ends a message whose trailer is missing: the next message is its own.
    if (msg.UNH && !Rules.Classic) {
      NewPendingMessage();
      row->MessageBase = fCurrentMessage;
      fCurrentMessage->UNH = row;
      row->MessageIdx = 0;
      fCurrentMessage->Rows.Add(row);
      return;
    }
    msg.UNH = row;
    appendToMessage();
  } else if (tag == "UNT") {
    msg.UNT = row;
    appendToMessage();
    if (OnWindow && Rows.Count() >= WindowRows) PassWindow();
    NewPendingMessage();
  } else {
    if (!msg.UNH && !Rules.Classic && tag != "UNT") {  // a UNT without UNH is a message without header
      row->MessageIdx = -1;
      return;
    }
    appendToMessage();
    if (tag == "UNS") {
      const bool detail = text.size() >= 5 && (text[4] == 'D' || text[4] == 'd');
      (detail ? msg.IdxDetail : msg.IdxSummary) = row->MessageIdx;
    }
  }
}

void tInterchange::ReadVDAFrames() {
  fVDAFramesRead = true;
  fVDAFrames.clear();
  fTrailerDue = nullptr;
  // The classic rules read a VDA file as one message from its first record.
  const edifact::tRelease* vda = EDIFACT && !Rules.Classic ? EDIFACT->Releases.VDA() : nullptr;
  if (!vda) return;
  for (const edifact::tMessageDefinition* md : vda->MessageDirectory) {
    const edifact::tSegmentDefinition* header = md->FirstSegment();
    const edifact::tSegmentDefinition* trailer = nullptr;
    for (auto e = md->Entries.rbegin(); e != md->Entries.rend() && !trailer; ++e) trailer = e->Segment;
    if (header && trailer && header != trailer) fVDAFrames.push_back({header->Tag(), trailer->Tag()});
  }
}

void tInterchange::AddRecord(std::string_view text) {
  if (!fVDAFramesRead) ReadVDAFrames();
  tTextRow* row = NewRow(text);
  auto append = [&] {
    row->MessageIdx = fCurrentMessage->Rows.Count();
    fCurrentMessage->Rows.Add(row);
  };
  if (fVDAFrames.empty()) {
    append();
    return;
  }
  // A transmission runs from its header record to its trailer record, one message each; a
  // header record also ends the transmission before it. Records outside every transmission
  // belong to no message.
  const tVDAFrame* frame = nullptr;
  for (const tVDAFrame& f : fVDAFrames)
    if (f.Header == row->fTag) frame = &f;
  if (frame) {
    if (!fCurrentMessage->Rows.Empty()) {
      NewPendingMessage();
      row->MessageBase = fCurrentMessage;
    }
    fTrailerDue = &frame->Trailer;
    append();
    return;
  }
  if (fCurrentMessage->Rows.Empty()) return;
  append();
  if (fTrailerDue && *fTrailerDue == row->fTag) {
    fTrailerDue = nullptr;
    NewPendingMessage();
  }
}

std::string tInterchange::Errors() const {
  std::string s;
  for (const auto& g : Groups) {
    // Relies on validation marking a group invalid along with its messages; an error in a group
    // still marked valid is not listed.
    if (g->Valid) continue;
    for (const auto& m : g->Messages)
      if (!m->Valid) AppendMessage(m->Error, s);
  }
  return s;
}

std::string tInterchange::SaveToString(tSaveLayout aLayout, int aWidth) const {
  tEDIEncoding target = Encoding_Save;
  if (target == ediEnc_Auto) target = Encoding_Load == ediEnc_Auto ? ediEnc_UTF8 : Encoding_Load;
  // After a save in another layout, as read means that layout: a file saved wrapped at 80 is
  // wrapped at 80 again.
  if (aLayout == slAsRead && fLayoutSaved != slAsRead) {
    aLayout = fLayoutSaved;
    aWidth = fWidthSaved;
  }
  return fLayout.Write(*this, Rows, target, aLayout, aWidth);
}

void tInterchange::SaveToFile(const std::string& aFilename, tSaveLayout aLayout, int aWidth) {
  FileStamp = WriteFileKeepingItsKind(aFilename, SaveToString(aLayout, aWidth), BackupFolder);
  if (aLayout != slAsRead) {
    fLayoutSaved = aLayout;
    fWidthSaved = aWidth;
  }
  Filename = aFilename;
  Changes->ClearData();
}

std::vector<std::string> tInterchange::SegmentsOf(std::string_view aText) const {
  std::vector<std::string> segments;
  const char32_t terminator = UNA->SegmentTerminator, release = UNA->ReleaseCharacter;
  std::string tag;
  TagOf(aText, tag);
  if (IsVDA || tag == "UNA") {
    segments.emplace_back(aText);
    return segments;
  }
  std::string current;
  auto cut = [&] {
    if (!current.empty()) segments.push_back(std::move(current));
    current.clear();
  };
  bool escaped = false, afterTerminator = false;
  for (std::size_t i = 0; i < aText.size();) {
    std::size_t len;
    const char32_t c = utf8::Decode(aText, i, len);
    if (!escaped && c == terminator) {
      cut();
      afterTerminator = true;
    } else if (!(afterTerminator && (c == U'\r' || c == U'\n'))) {
      current.append(aText.substr(i, len));
      escaped = !escaped && c == release;
      afterTerminator = false;
    }
    i += len;
  }
  cut();
  // A text of no segment (empty, or terminators alone) is the row emptied.
  if (segments.empty()) segments.emplace_back();
  return segments;
}

int tInterchange::UpdateRow(int aRowIdx, const std::string& aNewText) {
  if (aRowIdx < 0 || aRowIdx >= Rows.Count()) return 0;
  tTextRow* row = Rows[aRowIdx];
  std::vector<std::string> segments = SegmentsOf(aNewText);
  Changes->ClearUndoEd();
  auto change = std::make_unique<tChange>();
  change->ChangeType = TextChange;
  change->OldValue = row->Text;
  change->RowPos = aRowIdx;
  change->RowsAdded = static_cast<int>(segments.size()) - 1;
  // One segment: its text alone, a terminator typed after it left off.
  change->NewValue = segments.size() == 1 ? segments.front() : aNewText;
  tChange* made = Changes->Add(std::move(change));
  row->Controls = {};  // the text as edited holds none
  if (made->RowsAdded > 0) {
    SplitRow(aRowIdx, segments);
    Validate();
  } else {
    SetRowText(*row, made->NewValue);
    ValidateEdit(aRowIdx, made->OldValue);
  }
  return made->RowsAdded;
}

void tInterchange::SetRowText(tTextRow& row, const std::string& text) {
  fLayout.Editing(*this, row);
  row.Text = text;
  // An edited tag is looked up as edited, not as the row was read.
  TagOf(row.Text, row.fTag);
}

void tInterchange::SplitRow(int aRowIdx, const std::vector<std::string>& segments) {
  SetRowText(*Rows[aRowIdx], segments.front());
  for (std::size_t k = 1; k < segments.size(); ++k) {
    tTextRow* row = Rows.NewAt(aRowIdx + static_cast<int>(k));
    row->Text = segments[k];
    row->Interchange = this;
    TagOf(row->Text, row->fTag);
  }
  fLayout.RowsInserted(aRowIdx, static_cast<int>(segments.size()) - 1);
  Refile();
}

void tInterchange::JoinRows(int aRowIdx, int count, const std::string& text) {
  Rows.Remove(aRowIdx + 1, count);
  fLayout.RowsRemoved(aRowIdx, count);
  SetRowText(*Rows[aRowIdx], text);
  Refile();
}

void tInterchange::Refile() {
  // Only a whole file is edited: its rows count from 0, and no window is handed over.
  Groups.ClearData();
  StartFiling();
  for (int k = 0; k < Rows.Count(); ++k) {
    tTextRow* row = Rows[k];
    row->InterchangeIdx = k;
    row->MessageBase = fCurrentMessage;
    row->MessageIdx = -1;
    row->ClonedMessageEntry = nullptr;
    FileSegment(row, row->Text);
  }
  EndParse();
}

void tInterchange::Undo() {
  tChange* last = Changes->Last();
  if (!last || last->ChangeType != TextChange || last->RowPos < 0 || last->RowPos >= Rows.Count()) return;
  const bool join = last->RowsAdded > 0 && !last->Undoed;
  const std::string before = Rows[last->RowPos]->Text;
  if (join)
    JoinRows(last->RowPos, last->RowsAdded, last->OldValue);
  else if (last->RowsAdded == 0)
    SetRowText(*Rows[last->RowPos], last->OldValue);
  last->Undoed = true;
  if (join)
    Validate();
  else
    ValidateEdit(last->RowPos, before);
}

void tInterchange::Redo() {
  tChange* last = Changes->Last();
  if (!last || !last->Undoed || last->ChangeType != TextChange || last->RowPos < 0 || last->RowPos >= Rows.Count())
    return;
  const std::string before = Rows[last->RowPos]->Text;
  last->Undoed = false;
  if (last->RowsAdded > 0) {
    SplitRow(last->RowPos, SegmentsOf(last->NewValue));
    Validate();
  } else {
    SetRowText(*Rows[last->RowPos], last->NewValue);
    ValidateEdit(last->RowPos, before);
  }
}

namespace {

// Tags whose rows decide where rows are filed: an edit of one into another tag, or of a
// section control, may file rows anew.
bool FilingTag(std::string_view tag) {
  return tag == "UNA" || tag == "UNB" || tag == "UNG" || tag == "UNE" || tag == "UNZ" || tag == "UNH" || tag == "UNT" ||
         tag == "UNS";
}

}  // namespace

void tInterchange::ValidateEdit(int aRowIdx, const std::string& aOldText) {
  if (aRowIdx < 0 || aRowIdx >= Rows.Count()) return Validate();
  const tTextRow& row = *Rows[aRowIdx];
  std::string oldTag;
  TagOf(aOldText, oldTag);
  const bool filing = FilingTag(oldTag) || FilingTag(row.fTag);
  if (filing && oldTag != row.fTag) fFilingFollowsText = false;
  bool inPart =
      fWholeChecked && fFilingFollowsText && !OnWindow && CheckWholeEnvelope && EDIFACT && !Rules.Classic && !IsVDA;
  if (inPart && filing) {
    // The same service segment files the rows as before; the syntax its UNB names is read
    // by every row after it, the delimiters of a service string advice by all.
    inPart = oldTag == row.fTag && oldTag != "UNA" && oldTag != "UNS";
    if (inPart && oldTag == "UNB") {
      std::string was, is;
      int wasVersion = 0, isVersion = 0;
      ReadSyntaxIdentifier(aOldText, *UNA, was, wasVersion);
      ReadSyntaxIdentifier(row.Text, *UNA, is, isVersion);
      inPart = was == is && wasVersion == isVersion;
    }
  }
  if (!inPart || !GatherEditScope(row)) return Validate();
  struct tEnd {
    tInterchange& Ic;
    ~tEnd() {
      Ic.fEditChecked = false;
      Ic.fEditRows.clear();
      Ic.fEdited = nullptr;
      Ic.fEditedGroup = -1;
    }
  } end{*this};
  fEditChecked = true;
  fEditedEnvelope = tEnvelopeCheck::IsEnvelopeTag(row.fTag);
  if (fEditedEnvelope) fEditIndex.Edited[row.InterchangeIdx] = row.Text;
  Validate();
}

}  // namespace velmora::message
