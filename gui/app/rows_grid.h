#pragma once

// The rows grid of the file viewer: a table model over the interchange's rows (no copies)
// and the delegate that draws levels, structure lines, tags, selectors and row colours.

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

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

class tRowsDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit tRowsDelegate(TfFrameFileViewer* frame);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  void PaintPosition(QPainter* p, const QStyleOptionViewItem& option, int row) const;
  void PaintText(QPainter* p, const QStyleOptionViewItem& option, int row) const;
  TfFrameFileViewer* fFrame;  // borrowed: the owner
};

}  // namespace velmora::gui
