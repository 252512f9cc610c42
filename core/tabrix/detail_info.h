#pragma once

// Detail descriptions: the detail lists that every record of a Tabrix list offers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tabrix/tabrix_types.h"

namespace velmora::tabrix {

class TTabrixDetailInfo {
 public:
  TTabrixDetailInfo(std::string aDisplayName, bool aDefault, TTabrixDetailTypes aDetailType)
      : fDisplayName(std::move(aDisplayName)), fDetailType(aDetailType), fDefault(aDefault) {}

  const std::string& DisplayName() const { return fDisplayName; }
  void SetDisplayName(std::string v) { fDisplayName = std::move(v); }
  // Its position in its list; -1 while in none.
  std::int32_t DetailIndex() const { return fIndex; }
  TTabrixDetailTypes DetailType() const { return fDetailType; }
  void SetDetailType(TTabrixDetailTypes v) { fDetailType = v; }
  bool IsDefault() const { return fDefault; }
  void SetIsDefault(bool v) { fDefault = v; }

 private:
  friend class TTabrixDetailInfoList;
  std::string fDisplayName;
  std::int32_t fIndex = -1;
  TTabrixDetailTypes fDetailType;
  bool fDefault;
};

// Owns its detail infos; their DetailIndex follows every change of the list.
class TTabrixDetailInfoList {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(fItems.size()); }
  TTabrixDetailInfo* operator[](std::int32_t i) const { return fItems.at(static_cast<std::size_t>(i)).get(); }
  TTabrixDetailInfo* Add(std::unique_ptr<TTabrixDetailInfo> d);
  TTabrixDetailInfo* Add(std::string aDisplayName, bool aDefault, TTabrixDetailTypes aDetailType) {
    return Add(std::make_unique<TTabrixDetailInfo>(std::move(aDisplayName), aDefault, aDetailType));
  }
  void Insert(std::int32_t i, std::unique_ptr<TTabrixDetailInfo> d);
  void Delete(std::int32_t i);
  void ClearData() { fItems.clear(); }
  // Copies name, type and default flag of each.
  std::unique_ptr<TTabrixDetailInfoList> Clone() const;

 private:
  void Renumber();
  std::vector<std::unique_ptr<TTabrixDetailInfo>> fItems;
};

}  // namespace velmora::tabrix
