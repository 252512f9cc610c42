/*
 * Presents a borrowed list to Qt views, keeping only a row count and pointers to the visible
 * fields. ReadColumns refreshes both, and after construction it runs inside a model reset so that
 * views drop what they knew. Cell values are fetched from the list on demand, while sort and
 * SetFilter change the list itself and then notify the views.
 */
#include "grid/tabrix_list_model.h"

#include <algorithm>
#include <limits>

#include "tabrix/field_format.h"
#include "tabrix/list_base.h"

namespace velmora::gui {

using namespace velmora::tabrix;

tTabrixListModel::tTabrixListModel(QObject* parent, tTabrixListBase* list) : QAbstractTableModel(parent), fList(list) {
  ReadColumns();
}

void tTabrixListModel::SetList(tTabrixListBase* list) {
  beginResetModel();
  fList = list;
  ReadColumns();
  endResetModel();
}

void tTabrixListModel::Reset() {
  // Setting the same list again is what forces the new reading, so SetList must not return early
  // when the list is unchanged.
  SetList(fList);
}

void tTabrixListModel::ReadColumns() {
  fColumns.clear();
  fRows = 0;
  if (!fList) return;
  // A view shows at most as many rows as an int counts.
  fRows = static_cast<int>(std::clamp<std::int64_t>(fList->Count(), 0, std::numeric_limits<int>::max()));
  if (const TTabrixFieldInfoList* fields = fList->FieldInfo())
    for (const TTabrixFieldInfo* f : fields->FieldsOfVisible()) fColumns.push_back(f);
}

const TTabrixFieldInfo* tTabrixListModel::Field(int column) const {
  return column >= 0 && column < static_cast<int>(fColumns.size()) ? fColumns[static_cast<std::size_t>(column)]
                                                                   : nullptr;
}

int tTabrixListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : fRows;
}

int tTabrixListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(fColumns.size());
}

QVariant tTabrixListModel::data(const QModelIndex& index, int role) const {
  // The index is checked against the cached counts, not the list's present size, so a list that
  // shrinks elsewhere needs a Reset before views ask again.
  if (!fList || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
  const TTabrixFieldInfo* field = Field(index.column());
  if (!field) return {};
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(
          FormatFieldValue(fList->GetValue(index.row(), field->Col().ToIdx()), *field, fList->Locale()));
    case Qt::TextAlignmentRole: {
      const TTabrixFieldTypes t = field->FieldType();
      const bool number = t == TTabrixFieldTypes::aInteger || t == TTabrixFieldTypes::aFloat;
      return QVariant::fromValue(Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    default:
      return {};
  }
}

QVariant tTabrixListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section >= 0 && section < fRows ? QVariant(section + 1) : QVariant();
  const TTabrixFieldInfo* field = Field(section);
  return field ? QVariant(QString::fromStdString(field->DisplayName())) : QVariant();
}

void tTabrixListModel::sort(int column, Qt::SortOrder order) {
  const TTabrixFieldInfo* by = Field(column);
  TTabrixFieldInfoList* fields = fList ? fList->FieldInfo() : nullptr;
  // A column of -1, which Qt views pass for "unsorted", ends here too, before any layout signal is
  // sent.
  if (!by || !fields) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  for (TTabrixFieldInfo* f : *fields) {
    // Index 0 makes this field the first key; -1 takes every other field out, hidden ones
    // included, so no earlier sort key lingers.
    f->SetSortIndex(f == by ? 0 : -1);
    if (f == by) f->SetSortOrderdesc(order == Qt::DescendingOrder);
  }
  fList->ApplyFieldListSorting(0);
  // The rows are the list's anew: no persistent index can follow its record, as the list
  // tells no moves; they are dropped.
  const QModelIndexList kept = persistentIndexList();
  // Both lists must be equally long: three persistent indexes are paired with three default-built,
  // invalid ones.
  changePersistentIndexList(kept, QModelIndexList(kept.size()));
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void tTabrixListModel::SetFilter(const std::string& text) {
  if (!fList) return;
  // The reset ends however the list's filtering ends: with the records it then shows.
  struct tEndReset {
    tTabrixListModel* model;
    ~tEndReset() {
      // The counts must be fresh before endResetModel, because views query them as soon as the
      // reset ends.
      model->ReadColumns();
      model->endResetModel();
    }
  };
  beginResetModel();
  // Needs a name and this place: a temporary would end the reset before filtering. When SetFilter
  // throws, unwinding still runs the destructor, and the exception goes on to the caller.
  const tEndReset end{this};
  fList->SetFilter(text);
}

}  // namespace velmora::gui
