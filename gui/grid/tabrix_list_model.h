#pragma once

// A Qt table model over any Tabrix list: one row per record of the list, one column per
// visible field. Nothing is copied: a cell is read from the list (GetValue) and formatted
// (FormatFieldValue, in the list's locale) when a view asks for it. Sorting and filtering are
// the list's own; the model asks the list to do them and tells the views.

#include <QAbstractTableModel>
#include <string>
#include <vector>

namespace velmora::tabrix {
class tTabrixListBase;
class TTabrixFieldInfo;
}  // namespace velmora::tabrix

namespace velmora::gui {

class tTabrixListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // list is borrowed (nullptr: no rows) and must outlive the model, or be let go first (SetList).
  tTabrixListModel(QObject* parent, tabrix::tTabrixListBase* list);

  tabrix::tTabrixListBase* List() const { return fList; }
  // Shows another list (borrowed; nullptr for none).
  void SetList(tabrix::tTabrixListBase* list);
  // The list's records or fields changed outside the model: everything is read anew.
  void Reset();
  // The field shown in column, or nullptr.
  const tabrix::TTabrixFieldInfo* Field(int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  // DisplayRole: the formatted value; TextAlignmentRole: numbers to the right.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // Sorts the list by the column's field alone (ApplyFieldListSorting).
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  // Filters the list by a text of the filter language (SetFilter; empty: every record). A text
  // that does not parse throws as the list does, and the list shows every record.
  void SetFilter(const std::string& text);

 private:
  void ReadColumns();

  tabrix::tTabrixListBase* fList;                         // borrowed
  std::vector<const tabrix::TTabrixFieldInfo*> fColumns;  // borrowed from the list's field list
  int fRows = 0;                                          // rows reported since the last reset
};

}  // namespace velmora::gui
