/*
 * Keeps an ordered, owning list of detail descriptions, each knowing its position. Changes go to
 * the vector first and are followed by a full renumbering, and a clone is filled through Add so
 * its items get their own positions.
 */
#include "tabrix/detail_info.h"

#include <stdexcept>

namespace velmora::tabrix {

void TTabrixDetailInfoList::Renumber() {
  for (std::size_t i = 0; i < fItems.size(); ++i) fItems[i]->fIndex = static_cast<std::int32_t>(i);
}

TTabrixDetailInfo* TTabrixDetailInfoList::Add(std::unique_ptr<TTabrixDetailInfo> d) {
  fItems.push_back(std::move(d));
  Renumber();
  return fItems.back().get();
}

void TTabrixDetailInfoList::Insert(std::int32_t i, std::unique_ptr<TTabrixDetailInfo> d) {
  // An index equal to Count is allowed and appends.
  if (i < 0 || i > Count()) throw std::out_of_range("TTabrixDetailInfoList.Insert");
  fItems.insert(fItems.begin() + i, std::move(d));
  Renumber();
}

void TTabrixDetailInfoList::Delete(std::int32_t i) {
  if (i < 0 || i >= Count()) throw std::out_of_range("TTabrixDetailInfoList.Delete");
  fItems.erase(fItems.begin() + i);
  Renumber();
}

std::unique_ptr<TTabrixDetailInfoList> TTabrixDetailInfoList::Clone() const {
  auto c = std::make_unique<TTabrixDetailInfoList>();
  for (const auto& d : fItems) c->Add(d->DisplayName(), d->IsDefault(), d->DetailType());
  return c;
}

}  // namespace velmora::tabrix
