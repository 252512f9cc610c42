#pragma once

// The rows grid of the file viewer: a table model over the interchange's rows (no copies)
// and the delegate that draws levels, structure lines, tags, selectors and row colours.

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

namespace velmora::gui {

class TfFrameFileViewer;

class tRowsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit tRowsModel(TfFrameFileViewer* frame);
  // One line per row of the interchange; one empty line when there is none.
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // The rows changed (a load, an undo): everything is read anew.
  void Reset();
  // Row texts or marks changed in place.
  void Refresh();

 private:
  TfFrameFileViewer* fFrame;  // borrowed: the owner
  int fCount = 1;             // rows reported since the last Reset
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
  explicit tRowsDelegate(TfFrameFileViewer* frame);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  void PaintPosition(QPainter* p, const QStyleOptionViewItem& option, int row) const;
  void PaintText(QPainter* p, const QStyleOptionViewItem& option, int row) const;
  // A frame round the current row while the grid has focus, in a colour every style shows.
  void PaintFocus(QPainter* p, const QStyleOptionViewItem& option, int row) const;
  TfFrameFileViewer* fFrame;  // borrowed: the owner
};

}  // namespace velmora::gui
