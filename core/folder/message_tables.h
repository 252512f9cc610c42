#pragma once

// The messages of a folder as tables: one table per message type with one record per
// message and one column per data element position of its segments; composite groups
// (the values of one composite spread over columns named by its qualifier) and detail
// tables (one record per repetition of a chosen segment group inside each message record).
//
// Ownership: the cache owns the file entries and the digests of the messages parsed from them
// (the interchanges are dropped once digested); the tables own their records, references,
// columns and detail structures; records borrow their message digest and file entry, so tables
// are cleared before or together with the cache.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "folder/file_cache.h"
#include "folder/message_digest.h"
#include "tabrix/field_info.h"
#include "tabrix/object_base.h"
#include "tabrix/object_list.h"

namespace velmora::edifact {
enum class tMessageSection : std::uint8_t;
class tEDIFact;
class tCompositeDefinition;
class tMessageEntry;
class tMessageDefinition;
class tSegmentDefinition;
struct tCompositeElement;
struct tSegmentEntry;
class tCompositeDirectory;
}  // namespace velmora::edifact

namespace velmora::folder {

enum tPar_CompositeGroupType { cgtHead, cgtDetail, cgtAll };
enum tPar_DetailMode { md_None, md_First, md_All };
enum tRefDetailKind { rdk_Pre, rdk_Post, rdk_Current };

// "Header", "Detail", "Summary", or "?" for an entry of no section.
const char* SectionName(edifact::tMessageSection s);

// ---- parameters of a table

struct tpar_CompositeGroup {
  tPar_CompositeGroupType fTyp = cgtHead;
  int fCode = -1;
  std::string fStringCode;                                   // "C507"
  const edifact::tCompositeDefinition* fCD = nullptr;        // borrowed; per release
  const edifact::tCompositeElement* fSelector_CE = nullptr;  // borrowed; the qualifying component
};

class tPar_CompositeGroups {
 public:
  int Count() const { return static_cast<int>(fItems.size()); }
  tpar_CompositeGroup& operator[](int i) const { return *fItems[static_cast<std::size_t>(i)]; }
  auto begin() const { return fItems.begin(); }
  auto end() const { return fItems.end(); }
  void AddByCode(const std::string& aCode, tPar_CompositeGroupType aType);
  // Removes every group with that code.
  void DelByCode(const std::string& aCode);
  void Assign(const tPar_CompositeGroups& from);
  void ClearData() { fItems.clear(); }
  // Digits and the letters C, E and S make a code; any other character ends it; codes longer
  // than three characters are added (cgtHead).
  void SetCompositeGroups(const std::string& AsDelimitedString);
  // Each group's definition and qualifying component in the composite directory given.
  void LookupComposites(const edifact::tCompositeDirectory& cd);
  tpar_CompositeGroup* byComposite(const edifact::tCompositeDefinition* search) const;
  // The first group with that code, else nullptr.
  tpar_CompositeGroup* byCode(const std::string& aCode) const;

 private:
  std::vector<std::unique_ptr<tpar_CompositeGroup>> fItems;
};

struct tPar_Detail {
  std::string fPath;
  tPar_DetailMode fModePre = md_None;
  tPar_DetailMode fModePost = md_None;
  int fMaxInstances = 2;
  int fIdx = 0;
};

class tPar_Details {
 public:
  int Count() const { return static_cast<int>(fItems.size()); }
  tPar_Detail& operator[](int i) const { return *fItems[static_cast<std::size_t>(i)]; }
  tPar_Detail* AddDetail(const std::string& aPath, tPar_DetailMode aModePre, tPar_DetailMode aModePost,
                         int aMaxInstances = 2);
  tPar_Detail* Lookup(const std::string& aPath) const;
  // Path, modes and index; each detail's own fMaxInstances keeps its default.
  void Assign(const tPar_Details& from);
  void ClearData() { fItems.clear(); }

 private:
  std::vector<std::unique_ptr<tPar_Detail>> fItems;
};

class tTabrix_Messages_Parameter {
 public:
  tPar_CompositeGroups fCompositeGroups;
  tPar_Details fDetails;
  std::string fMessageType;
  std::vector<std::string> fFilterMEDuplicates;  // names of entries that may occur once a message
  int fMaxInstances = 2;                         // most column blocks a segment gets

  void Assign(const tTabrix_Messages_Parameter& from);
  // True when the entry's name is one of fFilterMEDuplicates; reason names it.
  bool Filter_InMeDuplicate(const edifact::tMessageEntry* cme, std::string& reason) const;
};

// ---- records

struct tMsgRecSectionInfo {
  std::vector<int> fSectionDeltas;  // first value position of each section
};

class tMsgRecList;

class tMsgRec : public tabrix::tTabrixObjectBase {
 public:
  tMsgRec() = default;
  explicit tMsgRec(const tMsgRecSectionInfo* aRef) : fRef(aRef) {}
  ~tMsgRec() override;

  static std::string ClassName() { return "tMsgRec"; }
  tabrix::tVariant GetValue(std::int64_t idx) const override;
  bool GetValueView(std::int64_t idx, tabrix::tCellView& out) const override;
  tabrix::tTabrixListBase* GetDetail(std::int16_t i) const override;

  // The values, one per column: ResetValues(n) makes n empty ones, PutValue(pos, text) fills
  // one (the last write wins), Value(pos) reads it. Most columns of a record are empty, so only
  // the filled ones take room: a table of 10,000 messages and 600 columns stays small.
  void ResetValues(std::size_t n);
  // A text that outlives the record (its message digest's values): values of it are kept as
  // places in it instead of copies.
  void SetSource(std::string_view source) { fSource = source; }
  // Room for so many filled cells and bytes of their text.
  void ReserveValues(std::size_t cells, std::size_t bytes) {
    fCells.reserve(cells);
    fText.reserve(bytes);
  }
  std::size_t FilledCount() const { return fCells.size(); }
  std::size_t FilledBytes() const { return fText.size(); }
  void PutValue(std::size_t pos, std::string_view text);
  // The same with a value of the source: only its place is kept.
  void PutValue(std::size_t pos, const tDigestValue& v);
  // Empty for an empty cell; nullopt for a position outside the record.
  std::optional<std::string_view> Value(std::size_t pos) const;
  std::size_t ValueCount() const { return fValueCount; }
  // The stored sections begin at StoredFrom(): 0 here, after the file and message sections in
  // a message record, after the key section in a detail record.
  std::int32_t StoredFrom() const override { return 0; }
  void ForEachStored(const std::function<void(std::int32_t, std::int32_t, std::string_view)>& f) const override;

  const tMsgRecSectionInfo* fRef = nullptr;            // borrowed, shared by the table's records
  std::vector<std::unique_ptr<tMsgRecList>> fDetails;  // by detail number
  const tMsgRec* fMaster = nullptr;                    // a detail record's message record (borrowed)

 protected:
  // The value of field f of the stored section s; nullopt when there is none.
  std::optional<std::string_view> ValueOf(std::int32_t s, std::int32_t f) const;

 private:
  struct tCell {
    static constexpr std::uint32_t kInSource = 0x80000000u;  // in At: the text is in fSource
    std::uint32_t Pos;
    std::uint32_t At;  // where the text is, length-prefixed, in fText or in fSource
  };
  void SortCells() const;
  mutable std::vector<tCell> fCells;  // filled cells; sorted by Pos (one per Pos) when fSorted
  mutable bool fSorted = true;
  std::string fText;
  std::string_view fSource;
  std::size_t fValueCount = 0;
};

// The records of one detail table of one message record. Its field list is the detail
// structure's (borrowed).
class tMsgRecList : public tabrix::tTabrixObjectList<tMsgRec> {
 public:
  tMsgRecList(const tMsgRecSectionInfo* aSectionInfo, tabrix::TTabrixFieldInfoList* aFieldInfo)
      : fSectionInfo(aSectionInfo), fBorrowedFieldInfo(aFieldInfo) {}
  ~tMsgRecList() override { ClearData(); }
  std::string ClassName() const override { return "tMsgRecList"; }
  tabrix::TTabrixFieldInfoList* GetFieldInfo() const override { return fBorrowedFieldInfo; }

  const tMsgRecSectionInfo* fSectionInfo;

 private:
  tabrix::TTabrixFieldInfoList* fBorrowedFieldInfo;
};

// A record of a detail table: section 0 ("Message") the path of its file and the keys and
// verdict of its message (those of fMaster), then the blocks' values.
class tDetailRec : public tMsgRec {
 public:
  using tMsgRec::tMsgRec;
  // Appends section 0 to a detail table's fields.
  static void SetFieldInfo(tabrix::TTabrixFieldInfoList& fields);
  tabrix::tVariant GetValue(std::int64_t idx) const override;
  bool GetValueView(std::int64_t idx, tabrix::tCellView& out) const override;
  std::int32_t StoredFrom() const override { return 1; }
};

class tRefMain;

// One message: section 0 its file, section 1 its description, its references, place and
// verdict, then the generic values.
class tTabrix_Message : public tMsgRec {
 public:
  tTabrix_Message() = default;
  tTabrix_Message(const tMessageDigest* aMsg, tFileEntry* aFE, const tMsgRecSectionInfo* aRef)
      : tMsgRec(aRef), fMessage(aMsg), fFE(aFE) {}

  static std::string ClassName() { return "tTabrix_Message"; }
  static void SetFieldInfo(tabrix::TTabrixFieldInfoList& aFieldInfo, std::int32_t aSection,
                           const std::string& aPraefix);
  tabrix::tVariant GetValue(std::int64_t idx) const override;
  bool GetValueView(std::int64_t idx, tabrix::tCellView& out) const override;
  std::int32_t StoredFrom() const override { return 2; }

  const tMessageDigest* msg() const { return fMessage; }
  tFileEntry* fe() const { return fFE; }

  const tMessageDigest* fMessage = nullptr;  // borrowed from the cache
  tFileEntry* fFE = nullptr;                 // borrowed from the cache
  bool fInvalid = false;
  // The segment reference of each of the message's rows in its digest, and which of the
  // reference's rows in the message it is (from 1), while the table is computed.
  std::vector<tRefMain*> fRowRefs;
  std::vector<std::uint32_t> fRowOccurrences;

 private:
  std::string fDescription;  // the message's description, kept for views
  friend class tTabrix_Messages_Main;
};

// ---- segment references and columns

class tMaxRows {
 public:
  int fMaxRowsMessage = 0;
  int fMaxRowsInstance = 0;
  // Most rows one message has for the reference, over every message: its column blocks.
  int fBlocks = 0;
  const tMessageDigest* fRefMessage = nullptr;
  int fMessagesWithMultipleRows = 0;
  int fCurrent = 0;
  std::vector<std::string> fSelectors;

  int MaxRows() const { return fMaxRowsMessage; }
  void ResetMessage() {
    fCurrent = 0;
    fSelectors.clear();
  }
  bool HasDuplicateSelector() const;
  void Calc(const tMessageDigest* msg);
};

class tRefCompositeGroup;
class tRefDetailStruct;

class tRefMain {
 public:
  std::string fPath;
  const edifact::tMessageEntry* fME = nullptr;       // borrowed; nullptr for UNB and UNZ
  const edifact::tSegmentDefinition* fSD = nullptr;  // borrowed; used without entry
  bool fIsSelector = false;
  std::string fSelector;
  tMaxRows fMax;
  int fSort = 0;
  std::vector<tRefCompositeGroup*> fRefCompositeGroups;  // borrowed
  std::vector<tRefDetailStruct*> fRefDetails;            // borrowed
  bool fFiltered = false;
  int fInstance = 0;
  // UNB, UNG, UNE, UNZ of other syntax versions in the table than fSD: their values go to the
  // columns of the same names, and the elements only they have get columns of their own.
  std::vector<const edifact::tSegmentDefinition*> fOtherSDs;

  const std::string& path() const { return fPath; }
  const edifact::tSegmentDefinition* Segment() const;
  void BuildPath();
};

class tRefMains {
 public:
  int Count() const { return static_cast<int>(fItems.size()); }
  tRefMain* operator[](int i) const { return fItems[static_cast<std::size_t>(i)].get(); }
  auto begin() const { return fItems.begin(); }
  auto end() const { return fItems.end(); }
  tRefMain* GetOrCreate(const edifact::tMessageEntry* aME, const std::string& aSelector,
                        const edifact::tSegmentDefinition* aSD);
  tRefMain* Get(const edifact::tMessageEntry* aME, const std::string& aSelector,
                const edifact::tSegmentDefinition* aSD) const;
  tRefMain* GetFirst(const edifact::tMessageEntry* aME) const;
  void ResetAll();
  int MaxSort() const;
  void ClearData() { fItems.clear(); }

 private:
  std::vector<std::unique_ptr<tRefMain>> fItems;  // sorted by entry, selector, segment
};

class tMsgField {
 public:
  std::string fPath;
  const edifact::tSegmentEntry* fSE = nullptr;
  const edifact::tCompositeElement* fCE = nullptr;
  std::string fSelector;
  int fInstance = 0;
  int fNoOfValues = 0;
  std::string fNameAndInstancePath;
  std::string fAlias;
  std::string fFieldPath;
  std::string fSegPath;
  int fOrder = 0;

  const std::string& NamePath() const { return fNameAndInstancePath; }
};

// Columns in creation order; after Renumber also found by path, segment entry and component.
class tMsgFields {
 public:
  int Count() const { return static_cast<int>(fItems.size()); }
  tMsgField* operator[](int i) const { return fItems[static_cast<std::size_t>(i)].get(); }
  auto begin() const { return fItems.begin(); }
  auto end() const { return fItems.end(); }
  tMsgField* Add(std::unique_ptr<tMsgField> f);
  tMsgField* Get(const std::string& aPath, const edifact::tSegmentEntry* aSE,
                 const edifact::tCompositeElement* aCE) const;
  // Walking back from the end while the columns have f's path: those with f's field path.
  int CountSameFieldPath(const tMsgField& f) const;
  // fOrder = position in creation order; then the look-up order is built.
  void Renumber();
  void ClearData() {
    fItems.clear();
    fSorted.clear();
  }

 private:
  std::vector<std::unique_ptr<tMsgField>> fItems;
  std::vector<tMsgField*> fSorted;
};

// The path of the occurrence-th block of a reference's columns: "…/PIA", "…/PIA#2".
std::string BlockPath(const std::string& path, int occurrence);

// The columns of one segment's values in element order, with their names below the block
// ("C212/7140", "1082"): a composite, simple element or component whose name is given twice
// at its place gets "#2" (the second C059 of a segment: "C059#2/3042").
struct tElementColumn {
  const edifact::tSegmentEntry* SE;
  const edifact::tCompositeElement* CE;  // nullptr for a simple data element
  std::string Name, Alias;
};
std::vector<tElementColumn> ElementColumns(const edifact::tSegmentDefinition* sd);

// ---- composite groups and detail structures

class tRefCompositeGroup {
 public:
  tpar_CompositeGroup* fPar_CompositeGroup = nullptr;  // borrowed from the table's parameters
  std::set<std::string> fDistinctValues;
  // Columns by (component, qualifier); they are also in the master columns.
  std::map<std::pair<const edifact::tCompositeElement*, std::string>, tMsgField*> fMsgFields;
};

class tRefDetailField {
 public:
  std::string fPath;
  const edifact::tMessageEntry* fME = nullptr;
  int fIdxInFields = 0;  // the first column of its first occurrence
  // The most rows one detail record has for the block; its k-th row in a record fills the
  // columns of occurrence k (sections "path", "path#2", …), which start at fOccurrenceStarts[k-1].
  int fOccurrences = 1;
  std::vector<int> fOccurrenceStarts;
  int fIndex = 0;  // in its structure's fItems
  std::string fSelector;
  int fInstance = 0;
  const tDigestRow* fCurrentRef = nullptr;  // of the record's message
  tRefMain* fRefMain = nullptr;
  tRefDetailKind fKind = rdk_Current;

  void BuildPath();
};

class tRefDetailStruct {
 public:
  tRefDetailStruct();
  ~tRefDetailStruct();

  std::vector<std::unique_ptr<tRefDetailField>> fItems;  // the blocks in column order
  const edifact::tMessageEntry* fME = nullptr;
  const tPar_Detail* fParameter = nullptr;
  std::string fPath;
  int fidx = 0;
  tMsgRecSectionInfo fSectionInfo;
  std::unique_ptr<tabrix::TTabrixFieldInfoList> fFieldInfos;
  int fBlockSections = 0;  // the sections of the blocks' occurrences; the groups' follow
  int fKeyFields = 0;      // the fields of section 0 (tDetailRec), before those of the values
  // While a message's records are filled: the rows each block has had in the record at hand.
  std::vector<int> fRowsInRecord;
  std::vector<tRefCompositeGroup*> fRefCompositeGroups;
  // The columns of the groups of type cgtDetail and cgtAll, after the blocks' columns: by
  // (group, component, qualifier value), the column's position.
  std::map<std::tuple<const tRefCompositeGroup*, const edifact::tCompositeElement*, std::string>, int> fGroupFields;

  const std::string& Path() const { return fPath; }
  tRefDetailField* Exists(const edifact::tMessageEntry* aME, const std::string& aSelector, int aInstance) const;
  std::unique_ptr<tRefDetailField> createNew(const edifact::tMessageEntry* aMe, const std::string& aSelector,
                                             int aInstance, tRefDetailKind aKind) const;
  void AddCompositeGroups(const std::vector<tRefCompositeGroup*>& groups);
};

// ---- the tables

class tTabrix_Messages_Base : public tabrix::tTabrixObjectList<tTabrix_Message> {
 public:
  ~tTabrix_Messages_Base() override { ClearData(); }
  std::string ClassName() const override { return "tTabrix_Messages"; }

  std::vector<const tMessageDigest*>* MessageGroup() const { return fMessageGroup; }
  void SetMessageGroup(std::vector<const tMessageDigest*>* v) { fMessageGroup = v; }
  tTabrix_Messages_Parameter& Parameter() { return fParameter; }
  const tTabrix_Messages_Parameter& Parameter() const { return fParameter; }
  const tMsgFields& MasterFields() const { return fMasterFields; }
  const tMsgRecSectionInfo& SectionInfo() const { return fSectionInfo; }
  const std::string& FilterWarnings() const { return fFilterWarnings; }

 protected:
  std::vector<const tMessageDigest*>* fMessageGroup = nullptr;  // borrowed
  tMsgFields fMasterFields;
  tTabrix_Messages_Parameter fParameter;
  tMsgRecSectionInfo fSectionInfo;
  std::string fFilterWarnings;
};

class tTabrix_Messages_Main : public tTabrix_Messages_Base {
 public:
  const tRefMains& RefMains() const { return fRef_Mains; }
  tRefMain* HeaderRef() const { return fHeaderRef; }
  tRefMain* TrailerRef() const { return fTrailerRef; }

 protected:
  void CollectRefMains();
  void CheckDuplicateEntry(tTabrix_Message& rec, tRefMain* ref, const edifact::tMessageEntry* me);
  void DeleteInvalidMessages();
  virtual void MarkFiltered();
  void CreateMasterFields();
  // The columns of one block, in the section named section (its reference's path);
  // onlyNewNames: those whose names the block has not yet (another definition of its segment).
  void AddSegmentFields(const edifact::tSegmentDefinition* sd, const std::string& blockPath, const std::string& section,
                        bool onlyNewNames = false);
  void FillValues();
  void FillRow(tTabrix_Message& rec, const tDigestRow& row, tRefMain* ref);
  void FillMainValues(tTabrix_Message& rec, const tDigestRow& row, tRefMain* ref);
  virtual void FillCompositeGroupValues(tTabrix_Message&, const tDigestRow&, tRefMain*) {}
  virtual void FillDetails(tTabrix_Message&, const tDigestRow&, tRefMain*) {}
  // Called before the rows of a record are filled.
  virtual void StartRecord(tTabrix_Message&) {}
  void CreateTabrixFields();
  bool IsVDA() const;
  // The column of each value of a row of segment sd in block k of ref, by the value's slot
  // (see tSlotLayout); nullptr for a value without column.
  const std::vector<tMsgField*>& FieldsOfSlots(const tRefMain* ref, int k, const edifact::tSegmentDefinition* sd);

  tSlotLayout fSlots;
  int fOccurrence = 1;  // while FillRow runs: which of its reference's rows in the message the row is
  tRefMains fRef_Mains;
  tRefMain* fHeaderRef = nullptr;        // borrowed from fRef_Mains
  tRefMain* fTrailerRef = nullptr;       // borrowed from fRef_Mains
  tRefMain* fGroupHeaderRef = nullptr;   // UNG; borrowed from fRef_Mains
  tRefMain* fGroupTrailerRef = nullptr;  // UNE; borrowed from fRef_Mains

 private:
  std::map<std::tuple<const tRefMain*, int, const edifact::tSegmentDefinition*>, std::vector<tMsgField*>> fSlotFields;
};

class tTabrix_Messages_CompositeGroup : public tTabrix_Messages_Main {
 public:
  // Composite codes found in three or more segment references, with that number.
  const std::map<std::string, int>& AvailableCompositeGroups() const { return fAvailableCompositeGroups; }
  int RefCompositeGroupCount() const { return static_cast<int>(fRefCompositeGroups.size()); }
  const tRefCompositeGroup& RefCompositeGroup(int i) const { return *fRefCompositeGroups[static_cast<std::size_t>(i)]; }

 protected:
  void CreateRefCompositeGroups();
  void CollectAvailableCompositeGroups();
  void AttachCompositeGroups();
  void CollectDistinctValues();
  void CreateCompositeGroupFields();
  void FillCompositeGroupValues(tTabrix_Message& rec, const tDigestRow& row, tRefMain* ref) override;

  std::vector<std::unique_ptr<tRefCompositeGroup>> fRefCompositeGroups;
  std::map<std::string, int> fAvailableCompositeGroups;
};

class tTabrix_Messages_Details : public tTabrix_Messages_CompositeGroup {
 public:
  const std::vector<std::string>& AvailableDetailPath() const { return fAvailableDetailPath; }
  int RefDetailCount() const { return static_cast<int>(fRefDetails.size()); }
  const tRefDetailStruct& RefDetail(int i) const { return *fRefDetails[static_cast<std::size_t>(i)]; }
  // The repeating structure a detail table is about, as the parameters name it.
  static std::string DetailPath(const edifact::tMessageEntry* entry);

 protected:
  void Details_Generate();
  void CreateRefDetailStruct(tRefMain* ref, const tPar_Detail* par);
  void AddPreFields(tRefDetailStruct& s);
  void AddCurrentFields(tRefDetailStruct& s);
  void AddPostFields(tRefDetailStruct& s, const edifact::tMessageEntry* group, int level);
  void AppendBlock(tRefDetailStruct& s, std::unique_ptr<tRefDetailField> block, tRefMain* ref);
  // The entries directly inside group; the message's top level for nullptr.
  std::vector<const edifact::tMessageEntry*> ChildrenOf(const edifact::tMessageEntry* group) const;
  const edifact::tMessageDefinition* Definition() const;
  void CreateDetailLists();
  // Each block's fOccurrences, from going through the rows as FillDetails does.
  void CountDetailOccurrences();
  // The block of a row in structure s, and whether the row begins a new detail record.
  tRefDetailField* DetailBlockOf(tRefDetailStruct& s, const tMessageDigest& m, const tDigestRow& row,
                                 const edifact::tMessageEntry* e, bool hasRecord, bool& begins) const;
  void AttachDetailCompositeGroups();
  void CreateDetailFields();
  void MarkFiltered() override;
  void StartRecord(tTabrix_Message& rec) override;
  void FillDetails(tTabrix_Message& rec, const tDigestRow& row, tRefMain* ref) override;
  void FillDetailValues(tRefDetailStruct& s, const tRefDetailField& b, int occurrence, tMsgRec& rec,
                        const tMessageDigest& msg, const tDigestRow& row);
  void AddDetailGroupFields(tRefDetailStruct& s);
  void FillDetailGroupValues(tRefDetailStruct& s, tMsgRec& rec, const tMessageDigest& msg, const tDigestRow& row);

  std::vector<std::unique_ptr<tRefDetailStruct>> fRefDetails;
  std::vector<std::string> fAvailableDetailPath;
};

class tTabrix_Messages : public tTabrix_Messages_Details {
 public:
  // Computes the table from its records and parameters.
  virtual void CalcFields();
};

// ---- the cache of parsed files

// The table of the messages whose type or release is not in the directories: their file,
// place, header and why (its records have no columns of segments).
constexpr const char* kUnrecognisedTable = "Unrecognised";

struct tMsgGroup {
  std::string Ident;  // the messages' description ("ORDERS D.96A"), or kUnrecognisedTable
  std::vector<const tMessageDigest*> Messages;
  std::vector<tFileEntry*> Files;  // the file of each message
};

class tEDIFACTCache : public tCache {
 public:
  tEDIFACTCache();
  ~tEDIFACTCache() override;

  // Parses every cached file on up to Threads threads (0: one per processor, tFileBatch) with the shared
  // database, keeps a digest of each message and drops the interchange, then builds the tables.
  // The tables are the same whatever the number of threads. With Job (see tCache) parsing
  // reports 0 to 700 thousandths and building the tables the rest; a run that is stopped
  // throws edifact::tJobStopped and leaves no tables, digests or groups, and every entry with
  // its lines (with KeepFileData false those are then freed only once the tables are built).
  void CreateMessages(edifact::tEDIFact* aEdiFact, int Threads = 0);
  // Releases the digests, the file entries, the message groups and the tables.
  void ClearData() override;

  const std::vector<std::unique_ptr<tMsgGroup>>& MessageGroupList() const { return fMsgGroupList; }
  const std::vector<std::unique_ptr<tTabrix_Messages>>& TabrixGroupList() const { return fTabrixGroupList; }
  tTabrix_Messages_Parameter& Parameter() { return fParameter; }
  // Parameters for a message type only; the template otherwise.
  std::map<std::string, tTabrix_Messages_Parameter> ParameterByType;
  std::function<void()> OnMessagesCreated;
  // false: the lines of each file are freed once its messages are digested, for a run that
  // only wants the tables (the entries keep name, path, time, size and format).
  bool KeepFileData = true;
  // Files of this many bytes or more are read in windows of messages (see tInterchange::OnWindow).
  std::size_t WindowedBytes = 4000000;
  // Called with (files parsed, files) while parsing; from the calling thread.
  std::function<void(int, int)> OnParseUpdate;

 private:
  void ParseFiles(int threads);
  void BuildTables(int threads);

  std::vector<std::unique_ptr<tMessageDigest>> fDigests;  // in file and message order
  std::vector<std::unique_ptr<tMsgGroup>> fMsgGroupList;
  std::vector<std::unique_ptr<tTabrix_Messages>> fTabrixGroupList;
  edifact::tEDIFact* fEdiFact = nullptr;  // borrowed
  tTabrix_Messages_Parameter fParameter;
};

}  // namespace velmora::folder
