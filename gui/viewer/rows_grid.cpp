/*
 * Presents the interchange's rows as a two-column table and paints them. The model keeps plain
 * pointers to the interchange and the style and takes its row count in Reset, so Reset has to
 * follow a change of interchange or of the number of rows, while Refresh serves when only the
 * contents or the style changed. The delegate fetches the row from the model directly and draws
 * the structure lines, the coloured tag and the focus lines itself, leaving only cells without a
 * row to Qt.
 */
#include "viewer/rows_grid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

#include "base/font_and_style.h"
#include "message/interchange.h"
#include "viewer/frame_file_viewer.h"
#include "viewer/view_vcl.h"

namespace velmora::gui {

using namespace velmora::message;

namespace {

// What the first column shows, by position mode; the second column is the segment's line.
const char* const kPosHeaders[] = {"Level", "Line", "Msg", "Card"};
// Same order and length as the English headings, since one index serves both.
const char* const kPosHeadersDe[] = {"Ebene", "Zeile", "Nachr.", "Karte"};

// A dark style: the row colours (light tints) are laid over its dark base, and the texts
// take the style's light text colour.
bool DarkBase(const QPalette& palette) {
  return palette.color(QPalette::Base).lightness() < 128;
}

// On a light base the colour passes unchanged. On a dark base of 30, a channel of 255 becomes 42
// and one of 215 becomes 22, so a stronger tint ends up darker.
QColor OnBase(const QColor& row, const QPalette& palette) {
  if (!DarkBase(palette)) return row;
  const QColor base = palette.color(QPalette::Base);
  // Half the tint's distance from white, taken off the base: the kinds stay apart.
  auto mix = [](int tint, int b) { return std::clamp(b - (255 - tint) / 2 + 12, 0, 255); };
  return QColor(mix(row.red(), base.red()), mix(row.green(), base.green()), mix(row.blue(), base.blue()));
}

}  // namespace

// ---- model

tRowsModel::tRowsModel(const tRowStyle* style, QObject* parent) : QAbstractTableModel(parent), fStyle(style) {}

// The grid is asked for its focus and current row while painting; without a grid no focus lines
// are drawn.
tRowsDelegate::tRowsDelegate(const tRowsModel* model, const QTableView* grid, QObject* parent)
    : QStyledItemDelegate(parent), fModel(model), fGrid(grid) {}

int tRowsModel::rowCount(const QModelIndex& parent) const {
  // A flat table: a valid parent is a cell, and cells have no children.
  return parent.isValid() ? 0 : fCount;
}

int tRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 2;
}

void tRowsModel::Reset(const tInterchange* interchange) {
  beginResetModel();
  fInterchange = interchange;
  // With no interchange or no rows the table still has one row; Row gives nullptr for it, so it
  // shows blank.
  fCount = interchange && interchange->Rows.Count() > 0 ? interchange->Rows.Count() : 1;
  endResetModel();
}

const tTextRow* tRowsModel::Row(int row) const {
  // Checked against the rows held now, not fCount, so an index left over after rows were removed
  // gives nullptr until the next Reset.
  return fInterchange && row >= 0 && row < fInterchange->Rows.Count() ? fInterchange->Rows[row] : nullptr;
}

// Announces new contents for the same number of rows, which keeps the selection and current row
// that a model reset would drop.
void tRowsModel::Refresh() {
  if (fCount > 0) emit dataChanged(index(0, 0), index(fCount - 1, 1));
}

QVariant tRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= fCount) return {};
  const tTextRow* row = Row(index.row());
  if (!row) return {};
  switch (role) {
    case Qt::DisplayRole:
      return index.column() == 0 ? fStyle->PosText(*row, fInterchange) : Shown(row->Text);
    case Qt::ToolTipRole:
      return row->Error.empty() ? QVariant() : QVariant(Shown(row->Error.Value()));
    case Qt::BackgroundRole:
      // The first column gets no colour of its own and stays on the view's base.
      return index.column() == 1 ? QVariant(fStyle->Color(*row)) : QVariant();
    default:
      return {};
  }
}

QVariant tRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  const bool de = FontAndStyle().German();
  // The mask keeps the index within the four headings: a mode of 4 would show the first one.
  if (section == 0) return QString((de ? kPosHeadersDe : kPosHeaders)[fStyle->PosMode & 3]);
  if (section == 1) return QString(de ? "Zeile" : "Line");
  return {};
}

// ---- the grid

QItemSelectionModel::SelectionFlags tRowsView::selectionCommand(const QModelIndex& index, const QEvent* event) const {
  // In an extended selection Qt moves the current row on Ctrl with these keys without selecting
  // it; here the row is selected too, so the two stay together.
  if (event && event->type() == QEvent::KeyPress) {
    const auto* k = static_cast<const QKeyEvent*>(event);
    // Keys on the numeric pad carry an extra modifier, which would make the comparison with Ctrl
    // alone fail.
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    switch (k->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Home:
      case Qt::Key_End:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        if (mods == Qt::ControlModifier) return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
        break;
      default:
        break;
    }
  }
  return QTableView::selectionCommand(index, event);
}

void tRowsView::focusInEvent(QFocusEvent* e) {
  QTableView::focusInEvent(e);
  // The focus lines cross both cells of the current row and depend on the focus, so the whole
  // viewport is painted again.
  viewport()->update();
}

void tRowsView::focusOutEvent(QFocusEvent* e) {
  QTableView::focusOutEvent(e);
  viewport()->update();
}

// ---- painting

void tRowsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The blank row of an empty table has no tTextRow, and the painting below dereferences it.
  if (!fModel->Row(index.row())) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // The painter is shared between cells; font, pen and brush must not leak into the next one.
  painter->save();
  if (index.column() == 0)
    PaintPosition(painter, option, index.row());
  else
    PaintText(painter, option, index.row());
  // Last, because the cell's background fill would cover the lines.
  PaintFocus(painter, option, index.row());
  painter->restore();
}

void tRowsDelegate::PaintFocus(QPainter* p, const QStyleOptionViewItem& option, int row) const {
  // Compares the row alone, so both of its cells are marked.
  if (!fGrid || !fGrid->hasFocus() || fGrid->currentIndex().row() != row) return;
  // Drawn over the highlight, whose colour differs from style to style: a dark line inside a
  // light one shows on light and dark highlights alike.
  const QRect r = option.rect.adjusted(0, 0, -1, -1);
  p->setBrush(Qt::NoBrush);
  p->setPen(QPen(QColor(Qt::white), 1));
  // In a cell 20 pixels high starting at 0, the white lines lie at 0 and 18, the black ones at 1
  // and 17.
  p->drawLine(r.topLeft(), r.topRight());
  p->drawLine(r.bottomLeft(), r.bottomRight());
  p->setPen(QPen(QColor(Qt::black), 1));
  p->drawLine(r.topLeft() + QPoint(0, 1), r.topRight() + QPoint(0, 1));
  p->drawLine(r.bottomLeft() - QPoint(0, 1), r.bottomRight() - QPoint(0, 1));
}

void tRowsDelegate::PaintPosition(QPainter* p, const QStyleOptionViewItem& option, int rowIdx) const {
  const tTextRow& row = *fModel->Row(rowIdx);
  const bool selected = option.state & QStyle::State_Selected;
  if (selected) p->fillRect(option.rect, option.palette.highlight());
  const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
  const QRect r = option.rect.adjusted(3, 1, -3, -1);
  p->setFont(option.font);
  p->setPen(text);
  // The level goes left and the iteration right in a fainter colour, where PosText would join them
  // in one string.
  if (fModel->Style().PosMode == 0) {
    p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(row.VisInfo.LevelStr(false)));
    if (row.VisInfo.IsSelector && !row.VisInfo.IsChildSelector) {
      p->setPen(option.palette.color(QPalette::Disabled, QPalette::Text));
      p->drawText(r, Qt::AlignRight | Qt::AlignVCenter, "#" + QString::number(row.VisInfo.Iteration));
    }
    return;
  }
  p->drawText(r, Qt::AlignRight | Qt::AlignVCenter, fModel->Style().PosText(row, fModel->Interchange()));
}

void tRowsDelegate::PaintText(QPainter* p, const QStyleOptionViewItem& option, int rowIdx) const {
  const tTextRow& row = *fModel->Row(rowIdx);
  const tVisInfo& vis = row.VisInfo;
  const bool selected = option.state & QStyle::State_Selected;
  const bool dark = DarkBase(option.palette);
  const QColor ink = selected ? option.palette.color(QPalette::HighlightedText)
                     : dark   ? option.palette.color(QPalette::Text)
                              : QColor(Qt::black);
  p->fillRect(option.rect,
              selected ? option.palette.highlight() : QBrush(OnBase(fModel->Style().Color(row), option.palette)));
  QRect r = option.rect;

  if (fModel->Style().ViewMode == 0) {
    // One pixel beyond the cell at both ends, so that the lines of neighbouring rows meet.
    const int top = r.top() - 1, bottom = r.bottom() + 1, middle = r.center().y();
    // A start is a corner running down, an end one coming from above; with plain lines between
    // them, stacked rows form a bracket. What starts and ends on one row gets a short dash, at
    // message level only.
    auto draw = [&](tVisualLevelInfo v, int x, bool messageLevel) {
      switch (v) {
        case visLine:
          p->drawLine(x, top, x, bottom);
          break;
        case visStart:
          p->drawLine(x + 5, middle, x, middle);
          p->drawLine(x, middle, x, bottom);
          break;
        case visEnd:
          p->drawLine(x, top, x, middle);
          p->drawLine(x, middle, x + 5, middle);
          break;
        case visStartEnd:
          if (messageLevel) p->drawLine(x + 5, middle, x, middle);
          break;
        default:
          break;
      }
    };
    // Each level is 14 pixels wide with its line in the middle: levels 0, 1 and 2 are drawn at 7,
    // 21 and 35.
    for (int i = 0; i < vis.Indent; ++i) {
      const int x = r.left() + 14 * i + 7;
      const auto k = static_cast<std::size_t>(i);
      p->setPen(QColor(Qt::lightGray));
      // The gray segment line goes first, as the message line in ink shares its x and must stay on
      // top. Either list may be shorter than Indent.
      if (k < vis.VisualSeg.size()) draw(vis.VisualSeg[k], x, false);
      p->setPen(ink);
      if (k < vis.Visual.size()) draw(vis.Visual[k], x, true);
    }
    r.adjust(3, 1, -3, -1);
    // The text starts after the levels: an Indent of 2 puts it 3 + 28 = 31 pixels from the cell's
    // left edge.
    r.setLeft(r.left() + 14 * std::max(vis.Indent, 0));
  }

  // Only a bounded prefix is laid out: no cell shows more, and a row may hold hundreds of MB.
  const QString text = Shown(row.Text);
  // From here each piece is drawn at r's left edge, which then moves right by the width of that
  // piece.
  const QString tag = text.left(3);
  const QFontMetrics fm(option.font);
  p->setFont(option.font);
  // An invalid row's tag is red; on the selection it stands white on a dark red box, as red
  // text on the highlight cannot be read.
  if (!row.Valid() && selected) {
    const QRect box(r.left() - 2, option.rect.top() + 1, fm.horizontalAdvance(tag) + 4, option.rect.height() - 2);
    p->fillRect(box, QColor(170, 0, 0));
  }
  // Validity is tested before selection, so an error stays visible on a selected row; a dark base
  // takes a lighter red.
  const QColor tagColor = !row.Valid() ? (selected ? QColor(Qt::white)
                                          : dark   ? QColor(255, 110, 110)
                                                   : QColor(Qt::red))
                          : selected   ? option.palette.color(QPalette::HighlightedText)
                                       : QColor(128, 128, 128);
  p->setPen(tagColor);
  p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, tag);
  r.setLeft(r.left() + fm.horizontalAdvance(tag) + 3);

  QString rest;
  if (vis.IsSelector && !vis.IsChildSelector) {
    const QString separator = text.mid(3, 1);  // the file's own, which UNA may have changed
    p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, separator);
    r.setLeft(r.left() + fm.horizontalAdvance(separator));
    const QString sel = QString::fromStdString(vis.Selection.str());
    p->setPen(selected ? option.palette.color(QPalette::HighlightedText)
              : dark   ? option.palette.color(QPalette::Link)
                       : QColor(0, 90, 200));
    p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, sel);
    r.setLeft(r.left() + fm.horizontalAdvance(sel));
    // SelectorEnd counts from 1 and mid from 0: with 8, the rest starts at index 7, the eighth
    // character. What lies before it is represented by the tag, separator and selection already
    // drawn.
    rest = text.mid(vis.SelectorEnd - 1);
  } else {
    rest = text.mid(3);
  }
  p->setPen(ink);
  // Deep indents in a narrow column can push the left edge past the right one, so a negative width
  // is raised to 0.
  p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(rest, Qt::ElideRight, std::max(r.width(), 0)));
}

}  // namespace velmora::gui
