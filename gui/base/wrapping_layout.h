#pragma once

// A layout that places its widgets side by side and starts a new line where the next one no
// longer fits (tool bars whose captions are longer in one language than in another).

#include <QLayout>
#include <QList>

namespace velmora::gui {

class tWrappingLayout : public QLayout {
 public:
  explicit tWrappingLayout(QWidget* parent = nullptr) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
  ~tWrappingLayout() override;

  void addItem(QLayoutItem* item) override { fItems.append(item); }
  int count() const override { return static_cast<int>(fItems.size()); }
  QLayoutItem* itemAt(int index) const override { return fItems.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return Arrange(QRect(0, 0, width, 0), false); }
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Places the items in rect (or only measures); the height they take.
  int Arrange(const QRect& rect, bool place) const;

  QList<QLayoutItem*> fItems;  // owned
};

}  // namespace velmora::gui
