#pragma once

// One opened file: its rows in file order, the functional groups with their messages, the
// interchange header and trailer rows and the edit history.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "edifact/job_control.h"
#include "message/edi_parser.h"
#include "message/file_access.h"
#include "message/file_layout.h"
#include "message/message.h"
#include "message/text_row.h"

namespace velmora::edifact {
class tEDIFact;
class tMessageDefinition;
}  // namespace velmora::edifact

namespace velmora::message {

class tEnvelopeCheck;

class tInterchange : public tVDAParser {
 public:
  tInterchange(edifact::tEDIFact* aEdifact, std::string aFilename);
  ~tInterchange() override;

  edifact::tEDIFact* EDIFACT;  // borrowed: the release database
  tOwnedTextRows Rows;         // every row in file order; owned
  tMessageGroupList Groups;    // owned
  tTextRow* UNB = nullptr;     // borrowed: the last UNB row met
  tTextRow* UNZ = nullptr;     // borrowed: the last UNZ row met
  std::string Filename;        // replaced by every load or save
  // The file as last read or written (LoadFromFile, ReadInterchangeInto, SaveToFile): a save
  // compares it with the file on disk to tell whether someone else changed it meanwhile.
  tFileStamp FileStamp;
  // Where a save that writes a file in place keeps the backup copy of its old bytes when the
  // file's own folder may not be written (see WriteFileKeepingItsKind); empty: the default.
  std::string BackupFolder;
  bool Valid = true;  // result of the last validation: no error finding anywhere
  tCheckRules Rules;  // which checks Validate runs
  // Whether the error lines of rows ("row tag: text") are also collected into the Error texts
  // of their node, message, root and section, which the viewer's trees show; a check that
  // reads the findings alone can leave them out. Validity is the same either way.
  bool RowLinesInMessages = true;
  // Whether every message keeps its working tree after validation: the nodes with their rows
  // and error lines, and each row's ClonedMessageEntry. false: only the message last asked for
  // through MessageTree keeps one, every other message gives its nodes back as soon as it is
  // matched, so that a file of many messages does not hold a tree for each. Findings, error
  // texts, validity and the rows' VisInfo are the same either way.
  bool KeepTrees = true;
  // With Rules.Envelope, Validate checks the envelope of the rows held when they are the whole
  // file (no OnWindow); false: the caller checks it over the whole file (EnvelopeFindings).
  bool CheckWholeEnvelope = true;
  // The rows held are the first part of a file (ReadInterchangeHead): the trailers missing at
  // their end may follow, and are not reported.
  bool TrailersMayFollow = false;
  // Borrowed, with OnWindow: the envelope findings of the whole file, made beforehand; Validate
  // records those that name a row of the window on it where it would check the envelope (the
  // others become the window's own findings).
  const tFindings* WholeEnvelope = nullptr;
  // Findings about the file as a whole (a file cut off, layout between segments), located at
  // a row where there is one; rows and messages hold their own.
  tFindings Findings;
  // From the UNB read (S001): the syntax identifier ("UNOC") and version (4); empty and 0
  // before a UNB is read. Pieces of a file checked apart are given them.
  std::string SyntaxIdentifier;
  int SyntaxVersion = 0;
  std::unique_ptr<tChanges> Changes;  // owned
  // For a parse and check on another thread (borrowed; it must outlive them): when set, Parse
  // reports the part of the text it has tokenized as 0 to 500 thousandths and Validate the
  // messages it has checked as 500 to 1000, and both stop with edifact::tJobStopped, leaving
  // the interchange incomplete, soon after the job is asked to stop.
  edifact::tJobControl* Job = nullptr;

  // Where the working-tree shapes come from when set (borrowed; it must outlive the trees):
  // interchanges held side by side share one shape per message definition.
  tShapeCache* Shapes = nullptr;
  // Gives back what validating keeps for the next validation (spare nodes and messages, the
  // working copies of segments): for interchanges held, many at a time, once validated.
  void ReleaseScratch();

  // Reading in windows, for files too large to keep whole: with OnWindow set, Parse hands
  // over its content at the first UNT after WindowRows rows have been read since the last
  // window, and at its end whatever is left. (About a thousand rows keep a window within the
  // processor's caches; larger windows are slower.) The interchange then holds just that window: its groups and
  // messages, and the rows read since the previous window (envelope rows included). Row and message indices count on
  // over the whole file. After OnWindow returns, the window's messages and rows are freed (but the last window's), and
  // UNB and UNZ name no row.
  std::function<void()> OnWindow;
  int WindowRows = 1000;
  // How element values are checked: as validation prescribes, only when every message has a
  // release and every row a segment (vcWhenSegmentsFound), or regardless (vcAlways) or never
  // (vcNever), for a caller that validates windows and knows better. SegmentsFound tells,
  // after Validate, whether that condition held.
  enum tValueChecks { vcWhenSegmentsFound, vcAlways, vcNever };
  tValueChecks ValueChecks = vcWhenSegmentsFound;
  bool SegmentsFound = true;

  // Parses bytes window by window, validates each window and hands it to onWindow, with the
  // findings that validating the whole text gives: element values are checked only when
  // every message has a release and every row a segment, so when a window shows otherwise
  // the text is read once more without value checks, onRestart called first. Throws what
  // Parse throws.
  void ValidateInWindows(std::string_view bytes, const std::function<void()>& onRestart,
                         const std::function<void()>& onWindow);

  // Parses a text decoded already (Decode) as Parse parses bytes.
  void ParseDecoded(std::string_view text);
  // Where a piece of a decoded text begins: the text's first piece, or a piece that begins
  // right after a UNT segment; its rows, messages and groups are numbered on from First*.
  struct tPieceStart {
    int FirstRow = 0;
    int FirstMessage = 0;
    int FirstGroup = 0;
  };
  // Parses a piece of a decoded text that begins right after a UNT segment, with the
  // delimiters UNA holds, as Parse would file the rows of that piece: windows, row and message
  // indices as if the text before it had been read.
  void ParsePiece(std::string_view text, const tPieceStart& start);

  // Reads the whole regular file into memory and parses it; throws tFileError when it cannot be
  // read or is no regular file.
  virtual void LoadFromFile(const std::string& aFilename);
  // Discards all rows, groups and messages, then tokenizes and files the bytes.
  void Parse(std::string_view bytes) override;
  // Writes SaveToString(aLayout, aWidth) through WriteFileKeepingItsKind: through links, the
  // file's mode and owner kept, a failed save leaving an existing file as it was. FileStamp
  // becomes that of the file written. A layout other than slAsRead
  // becomes the file's: later saves as read write it again.
  virtual void SaveToFile(const std::string& aFilename, tSaveLayout aLayout = slAsRead, int aWidth = 80);
  // Finds release and definition of every message, the segment of every row, matches the
  // rows against the segment tables, checks the segment counts and element values, and
  // stores the findings on rows, nodes, messages, groups and the interchange.
  void Validate();
  // The findings about the envelope of the rows held, as a check of the whole file makes
  // them (tEnvelopeCheck, a text cut off, layout between segments); each names its row.
  tFindings EnvelopeFindings() const;
  // Records envelope findings made for the whole file (tEnvelopeCheck) on the rows held
  // that they name; the others become the interchange's own findings.
  void AddEnvelopeFindings(const tFindings& findings);
  // Reads the releases the messages' headers name, as Validate would look them up, and
  // nothing else: for reading them ahead on another thread. Raises what reading raises.
  void ReadNamedReleases() const;
  // The Error of every invalid message of every invalid group, in order.
  std::string Errors() const;
  // The working tree of m, one of the messages held, as validation leaves it with KeepTrees:
  // made again by matching m's rows when it was given back, the tree of the message asked for
  // before then given back in its place. It stays until the next call or parse, validating
  // again included.
  tClonedMessageDefinition* MessageTree(tMessageBase& m);

  // The segments an edited row text holds: the text cut at every segment terminator that no
  // release character escapes, the line breaks after a terminator and empty segments left
  // out. A VDA record, the service string advice and a text without terminator are one
  // segment as they stand.
  std::vector<std::string> SegmentsOf(std::string_view aText) const;
  // Records the edit of row aRowIdx (ignored when there is no such row), sets its text and
  // validates again (ValidateEdit). Undone changes are forgotten first. A text of several segments
  // (SegmentsOf) becomes as many rows: the first stays in aRowIdx, the others follow it, and
  // the rows are filed into groups and messages anew (messages, trees and the nodes rows name
  // are then new). Returns the number of rows added.
  int UpdateRow(int aRowIdx, const std::string& aNewText);
  // Gives the row of the last change its old text back when that change is a text change,
  // taking out the rows the change added, and validates again; one level only.
  void Undo();
  // Gives the row of the last change its new text back when that change was undone, with
  // the rows it added, and validates again.
  void Redo();
  // Validates again after the text of row aRowIdx changed from aOldText, with the findings
  // Validate gives: when the rows were checked whole last and the edit leaves the filing into
  // messages as it was, only what the edit can reach is checked again (the row's message, the
  // rows outside every message, the envelope, the verdicts of groups and interchange), every
  // other message keeping its findings; otherwise the whole Validate. SegmentsFound stays
  // as the last whole check left it.
  void ValidateEdit(int aRowIdx, const std::string& aOldText);
  // All rows in Encoding_Save (ediEnc_Auto: the encoding read; a file read from EBCDIC is
  // written with the bytes it was read from), a byte-order mark only when the file had one.
  // slAsRead writes the file as read but for the rows edited (see tFileLayout); the other
  // layouts use the file's line end (CR LF when it had none) and wrap lines at aWidth
  // characters.
  std::string SaveToString(tSaveLayout aLayout = slAsRead, int aWidth = 80) const;

 protected:
  void ParseText(std::string_view text) override;
  void AddSegment(std::string_view text) override;
  void AddRecord(std::string_view text) override;

 private:
  // The steps of Validate.
  void ResetValidation();
  void FindReleasesAndSegments();
  // Its steps for one message: the release its header names (or the VDA release); the
  // definition of its type and the shape of its working tree; the segment of every row.
  struct tLookups;
  void FindRelease(tMessage& m, tLookups& lookups, std::string& msgType, std::string& association);
  void FindDefinition(tMessage& m, tLookups& lookups, const std::string& msgType, const std::string& association);
  void FindSegments(tMessage& m, tLookups& lookups);
  void FindServiceSegments();
  // VDA: the record types of the records outside every transmission (and of any other left
  // without one) from the VDA release; the first of each run of records outside is reported.
  void FindRecordsOutside();
  // Gives the rows of the envelope (UNB, UNG, UNH, UNT, UNE, UNZ) the segments of the syntax
  // version their interchange's UNB names, once the messages are matched, and finds their
  // elements repeated.
  void CheckEnvelopeSegments();
  // An error at a row of the envelope that writes the repetition separator in force unreleased.
  void CheckNoRepetition(tTextRow& row, char32_t repetition) const;
  // Tags in capital letters, and a service string advice at the file's start only, its
  // delimiters told apart.
  void CheckTagsAndAdvice();
  void CheckValues();
  void CheckEnvelope();
  void CheckRepertoire();
  // A finding on each row whose segment held control characters (control_characters.h).
  void CheckControlCharacters();
  void CollectFindings();
  // The rows and messages the validation at hand checks: all, or during ValidateEdit those
  // an edit can reach (fEdited).
  tTextRowsSpan CheckedRows() const;
  bool Checked(const tMessageBase& m) const { return !fEditChecked || &m == fEdited; }
  // Gathers what an edit of row can reach into fEditRows, from fEditIndex; false when there
  // is none or the row's message is not found in its group.
  bool GatherEditScope(const tTextRow& row);
  // The findings of an envelope check fed the envelope rows (and the file's end and layout).
  tFindings EnvelopeFindingsOf(tEnvelopeCheck& envelope) const;
  // True when m keeps its working tree through validation (KeepTrees, or asked for last).
  bool TreeHeld(const tMessageBase& m) const { return KeepTrees || &m == fTreeKept; }
  // Gives the nodes of m's tree back; its rows name no node then.
  void DropTree(tMessageBase& m);
  // Matches m's rows again as validation did and charges their error lines to the nodes.
  void RebuildTree(tMessageBase& m);

  // The header and trailer record of each VDA standard: the first and the last record of its
  // message in the database, read at the first record of a parse. None without a VDA release
  // or with the classic rules: a VDA file is then one message.
  void ReadVDAFrames();

  // Sets the text of row aRowIdx to the first of segments and puts the others after it as new
  // rows, then files every row anew.
  void SplitRow(int aRowIdx, const std::vector<std::string>& segments);
  // Takes the count rows after aRowIdx out, sets its text, and files every row anew.
  void JoinRows(int aRowIdx, int count, const std::string& text);
  // Sets a row's text as an edit does (the layout as read kept, the tag read again).
  void SetRowText(tTextRow& row, const std::string& text);
  // Files the rows held into groups and messages again, as a parse of their texts would.
  void Refile();
  // Files row (made by NewRow, its text text) into the pending message (EDIFACT).
  void FileSegment(tTextRow* row, std::string_view text);

  void BeginParse(const tPieceStart& start);
  // Filing from the first row: no envelope seen, the first group and its pending message, the
  // state of edits and kept trees forgotten. The groups are cleared before.
  void StartFiling();
  void EndParse();
  tTextRow* NewRow(std::string_view text);
  void NewPendingMessage();
  // Numbers the groups and messages held, on from those of earlier windows.
  void NumberWindow();
  // Hands the window over and frees it.
  void PassWindow();

  // Parse-time cursors; nullptr outside parsing.
  tMessage* fCurrentMessage = nullptr;     // the pending message
  tMessageGroup* fMessageGroup = nullptr;  // the group that holds the pending message
  tMessageGroup* fCurrentGroup = nullptr;  // the group new pending messages go to
  bool fEndsUnterminated = false;          // the text parsed last ends without a segment terminator
  std::size_t fParsedSize = 0;             // the size of the text being parsed, for Job's progress
  struct tVDAFrame {
    std::string Header, Trailer;
  };
  std::vector<tVDAFrame> fVDAFrames;         // see ReadVDAFrames
  bool fVDAFramesRead = false;               // during a parse: fVDAFrames are those of EDIFACT
  const std::string* fTrailerDue = nullptr;  // the trailer record that closes the pending message
  // The layout the text was read with, recorded by a whole parse (not in windows or pieces).
  tFileLayout fLayout;
  std::string_view fBytes;  // while Parse runs: the bytes parsed
  // What saving as read writes: the layout recorded, or the one the file was saved with last.
  tSaveLayout fLayoutSaved = slAsRead;
  int fWidthSaved = 80;
  // The last validation checked every row as filed now (not in windows): an edit can be checked
  // in part. Filing that no longer follows the texts (a row edited into another service
  // segment, left where it was) makes every later check whole: fFilingFollowsText false.
  bool fWholeChecked = false;
  bool fFilingFollowsText = true;
  // During ValidateEdit's check in part: the message of the edited row (nullptr: outside
  // every message), the rows checked in file order, and every row with an envelope tag.
  bool fEditChecked = false;
  tMessageBase* fEdited = nullptr;
  int fEditedGroup = -1;         // the position of its group in Groups
  bool fEditedWasValid = true;   // its verdict before the edit
  bool fEditedEnvelope = false;  // the edited row has an envelope tag: the envelope is checked again
  std::vector<tTextRow*> fEditRows;
  // What a check in part takes from the last whole check, which made it: the rows outside
  // every message and the rows with an envelope tag, in file order, and the number of
  // invalid messages of every group; the envelope findings, made again only when an envelope
  // row is edited. Rows stay where they are until they are filed anew.
  struct tEditIndex {
    bool Made = false;
    std::vector<tTextRow*> Outside;
    // The envelope rows' tags and texts as checked, one after the other in Texts, so that
    // checking them again reads them in one sweep; Edited: the texts edited since.
    struct tEnvelopeRow {
      int Row;
      std::uint32_t At, Size;
      char Tag[3];
    };
    std::vector<tEnvelopeRow> Envelope;
    std::string Texts;
    std::unordered_map<int, std::string> Edited;
    std::vector<int> InvalidMessages;
    tFindings EnvelopeFindings;
    void Clear() {
      Made = false;
      Outside.clear();
      Envelope.clear();
      Texts.clear();
      Edited.clear();
      InvalidMessages.clear();
      EnvelopeFindings.clear();
    }
  } fEditIndex;
  std::string fSyntaxAtRows;     // the syntax identifier in force at the first row held
  int fSyntaxVersionAtRows = 0;  // and the syntax version
  // Windows: rows, messages and groups of the windows passed.
  int fRowBase = 0;
  int fMsgBase = 0;
  int fGrpBase = 0;
  std::vector<std::unique_ptr<tMessage>> fSpareMessages;  // of passed windows, reset, for reuse
  // Nodes given back by the messages' trees, for the trees made next (tClonedMessageDefinition::Pool).
  std::vector<std::unique_ptr<tClonedMessageEntry>> fNodePool;
  tMessageBase* fTreeKept = nullptr;  // borrowed: the message whose tree MessageTree made last
  // The working-tree shape of every message definition met, shared by its messages.
  std::unordered_map<const edifact::tMessageDefinition*, std::shared_ptr<const tClonedShape>> fShapes;
  // The working copy per segment definition that rows without one of their own are checked
  // on, kept from one validation (or window) to the next.
  std::unordered_map<const edifact::tSegmentDefinition*, std::unique_ptr<tClonedSegmentDefinition>> fSharedSegments;
};

}  // namespace velmora::message
