/*
 * Builds a message's description and manages the lists that own messages and groups. Both lists
 * hold unique_ptr items and hand out raw pointers, which survive growth of the list but dangle
 * once the item is freed. Reset returns a message to its starting state for reuse.
 */
#include "message/message.h"

#include <algorithm>

#include "edifact/message_definition.h"
#include "edifact/release.h"
#include "message/error_text.h"

namespace velmora::message {

std::string tMessageBase::Description() const {
  const edifact::tMessageDefinition* md =
      ClonedMessageDefinition ? ClonedMessageDefinition->MessageDefinition : nullptr;
  if (!Release || !md) return {};
  return md->Name() + " " + Release->Name;
}

tMessage* tMessageList::Add(std::unique_ptr<tMessage> m) {
  fItems.push_back(std::move(m));
  return fItems.back().get();
}

std::unique_ptr<tMessage> tMessageList::Extract(const tMessage* m) {
  auto it = std::find_if(fItems.begin(), fItems.end(), [&](const auto& p) { return p.get() == m; });
  if (it == fItems.end()) return nullptr;
  // Moved out before the erase, which then destroys only an empty pointer and not the message.
  std::unique_ptr<tMessage> out = std::move(*it);
  fItems.erase(it);
  return out;
}

// Goes by each message's own Valid, not the group's flag; empty when all are valid.
std::string tMessageGroup::Errors() const {
  std::string s;
  for (const auto& m : Messages)
    if (!m->Valid) AppendMessage(m->Error, s);
  return s;
}

tMessageGroup* tMessageGroupList::Add(std::unique_ptr<tMessageGroup> g) {
  fItems.push_back(std::move(g));
  return fItems.back().get();
}

void tMessageGroupList::Delete(const tMessageGroup* g) {
  std::erase_if(fItems, [&](const auto& p) { return p.get() == g; });
}

// An empty aIdent matches the first group without an Ident, so no new one is made.
tMessageGroup* tMessageGroupList::GetOrCreateByIdent(const std::string& aIdent) {
  for (const auto& g : fItems)
    if (g->Ident == aIdent) return g.get();
  auto g = std::make_unique<tMessageGroup>();
  g->Ident = aIdent;
  return Add(std::move(g));
}

// Appends to s without clearing it; the pointers stay owned by this list.
void tMessageGroupList::AssignIdents(std::vector<std::pair<std::string, tMessageGroup*>>& s) const {
  for (const auto& g : fItems) s.emplace_back(g->Ident, g.get());
}

void tMessageValidateStruct::Reset() {
  Release = nullptr;
  Valid = true;
  Unchecked = false;
  Error.clear();
  Findings.clear();
  IdxDetail = -1;
  IdxSummary = -1;
  UNH = nullptr;
  UNT = nullptr;
  Rows.Clear();
  ClonedMessageDefinition->ClearData();
  fLoop = nullptr;
  fNodes = nullptr;
  fMissing = nullptr;
  fSectionsRead = false;
  fReadIdxDetail = -1;
}

void tMessage::Reset() {
  // Reset is not virtual: the qualifier prevents endless recursion, and a call through the base
  // type would leave the two indexes below unchanged.
  tMessageValidateStruct::Reset();
  InterchangeIdx = 0;
  MsgIndex = 0;
}

}  // namespace velmora::message
