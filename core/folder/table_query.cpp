/*
 * Decides whether a query fits a message table and turns the two into a view that can be shown or
 * written out. Apply moves one list pointer along: it starts at the message table, may switch to a
 * gathered list of detail records, is filtered and sorted in place, and may end at a group list
 * built over the result. The view owns the gathered and grouped lists but only borrows the table,
 * which must therefore outlive it.
 */
#include "folder/table_query.h"

#include "folder/file_cache.h"
#include "folder/message_tables.h"
#include "tabrix/field_info.h"
#include "tabrix/filter_parser.h"
#include "tabrix/group_list.h"
#include "tabrix/variant.h"

namespace velmora::folder {

namespace {

tabrix::TTabrixFieldInfo* FieldNamed(tabrix::tTabrixListBase& list, const std::string& name) {
  tabrix::TTabrixFieldInfo* f = list.FieldInfo()->ByName(name, false);
  if (!f) throw tTableQueryError(tTableQueryError::qpField, "no field \"" + name + "\"");
  return f;
}

}  // namespace

// Groups go first because they may have been built over the detail list.
tTableView::~tTableView() {
  if (fGroups) fGroups->ClearData();
  if (fDetails) fDetails->Clear();
}

// The lists live on the heap, so fShown still points at the right one after a move.
tTableView::tTableView(tTableView&&) noexcept = default;
tTableView& tTableView::operator=(tTableView&&) noexcept = default;

tabrix::tTableOutput tTableView::Output() const {
  return tabrix::ListOutput(fName, *fShown, fAllColumns || Grouped());
}

bool tTableQuery::Selects(const tTabrix_Messages& table) const {
  const std::string& ident = table.Parameter().fMessageType;
  if (ident.empty()) return false;
  // Unrecognised messages have no segment groups: a detail leaves them out (the count of them
  // is told apart).
  if (ident == kUnrecognisedTable) return Type == ident || (Type.empty() && Detail.empty());
  // The blank keeps a type from matching a longer one: "ORDERS" selects "ORDERS D.96A", while
  // "ORDER" does not. With position 0, rfind tests the start of the name only.
  return Type.empty() || ident == Type || ident.rfind(Type + " ", 0) == 0;
}

tTableView tTableQuery::Apply(tTabrix_Messages& table) const {
  tTableView view;
  view.fName = table.Parameter().fMessageType;
  view.fAllColumns = AllColumns;
  tabrix::tTabrixListBase* list = &table;
  if (!Detail.empty()) {
    int index = -1;
    for (int i = 0; i < table.RefDetailCount(); ++i)
      if (table.RefDetail(i).Path() == Detail) index = i;
    if (index < 0) {
      // The first few, enough to see how the paths are written (a large message has hundreds).
      constexpr std::size_t kNamed = 12;
      const std::vector<std::string>& paths = table.AvailableDetailPath();
      std::string offered;
      for (std::size_t i = 0; i < paths.size() && i < kNamed; ++i) offered += (i ? ", " : "") + paths[i];
      // With 15 paths, 12 are listed, followed by "and 3 more".
      if (paths.size() > kNamed) offered += " and " + std::to_string(paths.size() - kNamed) + " more";
      throw tTableQueryError(tTableQueryError::qpDetail, "no detail \"" + Detail + "\" (there are: " + offered + ")");
    }
    const tRefDetailStruct& s = table.RefDetail(index);
    // The new list uses the table's own section and field infos, so filter and sort settings made
    // through it reach the table's detail.
    view.fDetails = std::make_unique<tMsgRecList>(&s.fSectionInfo, s.fFieldInfos.get());
    // Messages without a record list for this detail give null and add nothing. The others add
    // pointers to their own records, in message order.
    for (std::int64_t r = 0; r < table.Count(); ++r)
      if (auto* records = static_cast<tMsgRecList*>(table.GetItem(r)->GetDetail(static_cast<std::int16_t>(index))))
        for (std::int64_t k = 0; k < records->Count(); ++k) view.fDetails->Add(records->GetItem(k));
    view.fName += " " + Detail;
    list = view.fDetails.get();
  }
  if (!Filter.empty()) {
    // A filter that parses but names a field this table lacks (another release's, another
    // detail's) is the table's problem, not the filter's.
    tabrix::tParser syntax;
    try {
      syntax.Parse(Filter);
    } catch (const std::exception& e) {
      throw tTableQueryError(tTableQueryError::qpFilter, e.what());
    }
    // Checking the names before SetFilter lets a missing field raise qpField, where SetFilter's
    // own failure would be reported as qpFilter.
    for (const auto& s : syntax.Symbole()) {
      if (s->Typ() != tabrix::tSymbolTyp::sVariable) continue;
      const std::string name = tabrix::VariantToText(s->Val().Wert);
      if (!list->FieldInfo() || !list->FieldInfo()->ByName(name, true))
        throw tTableQueryError(tTableQueryError::qpField, "no field \"" + name + "\"");
    }
    try {
      list->SetFilter(Filter);
    } catch (const std::exception& e) {
      throw tTableQueryError(tTableQueryError::qpFilter, e.what());
    }
  }
  if (!Sort.empty()) {
    std::vector<std::string> names;
    for (const tTableSortKey& key : Sort) {
      tabrix::TTabrixFieldInfo* f = FieldNamed(*list, key.Field);
      // The direction sits on the field, not on the key, so it must be set before the sorting
      // below; if a field is named twice, the last direction counts.
      f->SetSortOrderdesc(key.Descending);
      names.push_back(f->DisplayName());
    }
    list->FieldInfo()->SetSortnames(names);
    list->ApplyFieldListSorting(0);
  }
  if (!Group.empty()) {
    std::vector<std::string> names;
    // Resolving every group name first means an unknown one raises before any field's functions
    // are cleared.
    for (const std::string& name : Group) names.push_back(FieldNamed(*list, name)->DisplayName());
    // Functions left from an earlier grouping would otherwise show up in this one.
    for (auto* f : *list->FieldInfo()) f->SetGroupFuncs({});
    for (const auto& [name, fn] : Aggregates) {
      tabrix::TTabrixFieldInfo* f = FieldNamed(*list, name);
      // Adding to the field's present set lets several aggregates of one field stand together.
      tabrix::TTabrixGroupFunctions set = f->GroupFuncs();
      set.Include(fn);
      f->SetGroupFuncs(set);
      f->SetDefaultVisible(true);  // aggregates are taken from the visible fields
    }
    list->FieldInfo()->SetGroupNames(names);
    view.fGroups = std::make_unique<tabrix::tGroupList>();
    view.fGroups->Group(list, true);
    list = view.fGroups.get();
  }
  view.fShown = list;
  return view;
}

}  // namespace velmora::folder
