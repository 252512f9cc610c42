/*
 * Arranges items in lines, wrapping when the next would pass the right edge. Arrange does both the
 * measuring and the placing, so heightForWidth reports the height that setGeometry then fills at
 * the same width.
 */
#include "base/wrapping_layout.h"

#include <QWidget>
#include <algorithm>

namespace velmora::gui {

tWrappingLayout::~tWrappingLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

QLayoutItem* tWrappingLayout::takeAt(int index) {
  return index >= 0 && index < fItems.size() ? fItems.takeAt(index) : nullptr;
}

QSize tWrappingLayout::sizeHint() const {
  // All on one line when there is room.
  int width = 0, height = 0;
  for (const QLayoutItem* item : fItems) {
    if (item->isEmpty()) continue;
    width += item->sizeHint().width() + spacing();
    height = std::max(height, item->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize tWrappingLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : fItems) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void tWrappingLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  Arrange(rect, true);
}

int tWrappingLayout::Arrange(const QRect& rect, bool place) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  int x = area.x(), y = area.y(), lineHeight = 0;
  for (QLayoutItem* item : fItems) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    // The first item of a line stays there even when too wide, which avoids an empty line.
    // QRect::right() is left + width - 1, hence the + 1: from 0, in a width of 100, an item ending
    // at 100 still fits.
    if (x > area.x() && x + hint.width() > area.right() + 1) {
      x = area.x();
      y += lineHeight + spacing();
      lineHeight = 0;
    }
    if (place)
      item->setGeometry(QRect(QPoint(x, y), QSize(std::min(hint.width(), std::max(area.width(), 0)), hint.height())));
    x += hint.width() + spacing();
    lineHeight = std::max(lineHeight, hint.height());
  }
  const QMargins m = contentsMargins();
  // y already includes the top margin, so only the bottom one is added: two lines of 20 with
  // spacing 6 and no margins give 26 + 20 = 46.
  return y + lineHeight - rect.y() + m.bottom();
}

}  // namespace velmora::gui
