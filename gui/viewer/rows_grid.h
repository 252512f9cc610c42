#pragma once

// The rows grid of the file viewer: a table model over the interchange's rows (no copies)
// and the delegate that draws levels, structure lines, tags, selectors and row colours. Both
// read the interchange and a tRowStyle, nothing of the frame that shows them.

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

namespace velmora::message {
class tInterchange;
class tTextRow;
}  // namespace velmora::message

namespace velmora::gui {

struct tRowStyle;

class tRowsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // style is borrowed and must outlive the model.
  tRowsModel(const tRowStyle* style, QObject* parent);
  // One line per row of the interchange; one empty line when there is none.
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // The rows changed (a load, an undo) or are those of another interchange (borrowed; nullptr
  // for none): everything is read anew. Whoever replaces or frees the interchange calls this
  // at once.
  void Reset(const message::tInterchange* interchange);
  // Row texts or marks changed in place.
  void Refresh();
  // The row shown at line row, or nullptr.
  const message::tTextRow* Row(int row) const;
  const message::tInterchange* Interchange() const { return fInterchange; }
  const tRowStyle& Style() const { return *fStyle; }

 private:
  const tRowStyle* fStyle;                              // borrowed
  const message::tInterchange* fInterchange = nullptr;  // borrowed
  int fCount = 1;                                       // rows reported since the last Reset
};

// The grid itself: moves with Ctrl (Ctrl+Down, Ctrl+End, …) take the highlight along with the
// current row, as plain moves do, so that the row shown highlighted is the one an edit goes to.
class tRowsView : public QTableView {
  Q_OBJECT
 public:
  using QTableView::QTableView;

 protected:
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event = nullptr) const override;
  // The focus frame spans the whole row: all of it drawn again.
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
};

class tRowsDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  // model and grid (the view the delegate paints for) are borrowed and must outlive it.
  tRowsDelegate(const tRowsModel* model, const QTableView* grid, QObject* parent);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  void PaintPosition(QPainter* p, const QStyleOptionViewItem& option, int row) const;
  void PaintText(QPainter* p, const QStyleOptionViewItem& option, int row) const;
  // A frame round the current row while the grid has focus, in a colour every style shows.
  void PaintFocus(QPainter* p, const QStyleOptionViewItem& option, int row) const;
  const tRowsModel* fModel;  // borrowed
  const QTableView* fGrid;   // borrowed
};

}  // namespace velmora::gui
