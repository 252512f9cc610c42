/*
 * Holds the state shared by Tabrix lists: filter text, record count, list name, and the field and
 * detail lists. For these two, a raw pointer is what callers read, while a separate owning pointer
 * is filled only when the list made or cloned the object itself. Freeing therefore resets the
 * owner and merely forgets a borrowed object. Filter factories resolve from the list's own to one
 * process-wide default.
 */
#include "tabrix/list_base.h"

#include "edifact/text_codec.h"
#include "tabrix/evaluator.h"
#include "tabrix/text_compare.h"

namespace velmora::tabrix {

// ---------------------------------------------------------------- filter factory

namespace {

// The filter language unless replaced: referring to it from here links it with every list.
tTabrixFilterFactory& DefaultFactorySlot() {
  // Built on the first call, so it also works during the initialisation of other static objects.
  static tTabrixFilterFactory f = FilterLanguageFactory();
  return f;
}

}  // namespace

void SetDefaultTabrixFilterFactory(tTabrixFilterFactory f) {
  // An empty f restores the built-in filter language.
  DefaultFactorySlot() = f ? std::move(f) : FilterLanguageFactory();
}
const tTabrixFilterFactory& DefaultTabrixFilterFactory() {
  return DefaultFactorySlot();
}

// ---------------------------------------------------------------- tTabrixListBase

tTabrixListBase::~tTabrixListBase() {
  fOwnedFieldInfo.reset();
  fOwnedDetailInfo.reset();
}

void tTabrixListBase::SetFilter(const std::string& Value) {
  fFilter = Value;
}

void tTabrixListBase::doCreate() {
  CreateDetailInfo();
  CreateFieldInfo();
}

void tTabrixListBase::CreateDetailInfo() {
  fOwnedDetailInfo = std::make_unique<TTabrixDetailInfoList>();
  // Unlike CreateFieldInfo, this replaces an existing own list, so pointers to the old one become
  // invalid.
  fDetailInfo = fOwnedDetailInfo.get();
}

void tTabrixListBase::FreeDetailInfo() {
  fOwnedDetailInfo.reset();
  fDetailInfo = nullptr;
}

void tTabrixListBase::CreateFieldInfo() {
  if (fFieldInfo && fFieldInfo == fOwnedFieldInfo.get()) {
    // Emptying in place keeps the address valid for clones that borrow this list.
    fFieldInfo->ClearData();
  } else {
    // A shared field list stays with its owner; this list gets its own.
    fOwnedFieldInfo = std::make_unique<TTabrixFieldInfoList>();
    fFieldInfo = fOwnedFieldInfo.get();
  }
}

void tTabrixListBase::FreeFieldInfo() {
  fOwnedFieldInfo.reset();
  fFieldInfo = nullptr;
}

void tTabrixListBase::SetListName(const std::string&) {}

std::string tTabrixListBase::GetListName() const {
  return ClassName().substr(1);
}

std::unique_ptr<tTabrixListBase> tTabrixListBase::Clone(bool, bool) const {
  return nullptr;
}

void tTabrixListBase::log(const std::string& s) const {
  if (fOnLog) fOnLog(s, false);
}

const tTabrixFilterFactory& tTabrixListBase::FilterFactory() const {
  return fFilterFactory ? fFilterFactory : DefaultTabrixFilterFactory();
}

// Must be given another list: the own infos are dropped before from is read. A null info list in
// from stays null here.
void tTabrixListBase::TakeInfosFrom(const tTabrixListBase& from, bool reUseFieldInfo, bool reUseDetailInfo) {
  fOwnedFieldInfo.reset();
  fOwnedDetailInfo.reset();
  fFieldInfo = nullptr;
  fDetailInfo = nullptr;
  if (TTabrixFieldInfoList* fi = from.GetFieldInfo()) {
    if (reUseFieldInfo) {
      fFieldInfo = fi;
    } else {
      fOwnedFieldInfo = fi->Clone();
      fFieldInfo = fOwnedFieldInfo.get();
    }
  }
  if (TTabrixDetailInfoList* di = from.GetDetailInfo()) {
    if (reUseDetailInfo) {
      fDetailInfo = di;
    } else {
      fOwnedDetailInfo = di->Clone();
      fDetailInfo = fOwnedDetailInfo.get();
    }
  }
}

// ---------------------------------------------------------------- tTabrixListRep

std::string CutChars(const std::string& s, std::size_t max) {
  std::size_t i = 0;
  // Steps by whole code points, so a character is never split: "äbc" with max 2 moves i 0, 2, 3
  // and yields "äb".
  for (std::size_t n = 0; n < max && i < s.size(); ++n) edifact::NextUtf8(s, i);
  return s.substr(0, i);
}

void tTabrixListRep::SetCount(std::int64_t n) {
  tTabrixListBase::SetCount(n);
  fLastSetCount = n;
}

void tTabrixListRep::SetListName(const std::string& Value) {
  // An empty name counts as set and hides the class name default.
  fListName = CutChars(Value, kMaxListName);
}

std::string tTabrixListRep::GetListName() const {
  return fListName ? *fListName : CutChars(ClassName().substr(1), kMaxListName);
}

void tTabrixListRep::AddByRef(tTabrixListRep&, std::int64_t) {}

}  // namespace velmora::tabrix
