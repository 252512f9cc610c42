#pragma once

// The visualizer the viewers embed: the interchange tree, the message structure tree and
// the field form of one segment (laid out by the core model, drawn and edited here).

#include <QIcon>
#include <QPoint>
#include <QWidget>
#include <functional>

#include "message/vis_segment.h"

#include <QTreeWidgetItem>
#include <string>

class QScrollArea;
class QTreeWidget;

namespace velmora::message {
class tInterchange;
class tClonedMessageDefinition;
class tClonedMessageEntry;
class tTextRow;
}  // namespace velmora::message

namespace velmora::gui {

// Item data roles of the tree nodes: the object a node carries.
enum tTreeRole { trObject = Qt::UserRole + 1, trLevel, trImage };

// A core text as a Qt text.
inline QString Q(const std::string& s) { return QString::fromStdString(s); }

// The object a tree node carries.
template <typename T>
T* ObjectOf(const QTreeWidgetItem* item);

// The shared pictures of trees, tool bars and menus, by number.
QIcon GlobalImage(int index);

// The surface the segment form is drawn on; it hosts the input fields.
class tSegmentFormBox : public QWidget {
  Q_OBJECT
 public:
  explicit tSegmentFormBox(QWidget* parent = nullptr) : QWidget(parent) {}
  const message::tVisLayout* Layout = nullptr;  // borrowed

 protected:
  void paintEvent(QPaintEvent* e) override;
};

class tViewVCL : public QObject {
  Q_OBJECT
 public:
  message::tVisLayout Layout;  // measured widths, drawing size and the current segment
  // Raised when the user changed a value in the form.
  std::function<void(message::tVisSegment*)> OnUpdateRow;

  void InterchangeTreeView(message::tInterchange* Interchange, QTreeWidget* tv, bool Mark);
  void InterchangeTreeView_Update(message::tInterchange* Interchange, QTreeWidget* tv, bool Mark);
  // Nothing when MD has no definition.
  void MessageTreeView(message::tClonedMessageDefinition* MD, QTreeWidget* tv, bool Mark, bool isVDA);
  void MessageTreeView_Update(message::tClonedMessageDefinition* MD, QTreeWidget* tv, bool Mark, bool isVDA);
  void ShowRow(message::tTextRow* aRow, QScrollArea* aScrollBox, tSegmentFormBox* pb);
  void RefreshRow(message::tTextRow* aRow);
  message::tVisBase* GetObjectAtPos(QPoint Pos) const { return Layout.GetObjectAtPos(Pos.x(), Pos.y()); }
  message::tTextRow* Row() const { return fRow; }

 private:
  void AddMessageNodes(message::tClonedMessageDefinition* MD, QTreeWidget* tv, bool Mark, bool isVDA);
  void ElementEdited(message::tVisElement* e, const QString& text);
  void CodeChosen(message::tVisElement* e, const QString& code);
  message::tTextRow* fRow = nullptr;  // borrowed: the row shown
  tSegmentFormBox* fBox = nullptr;    // borrowed
};

template <typename T>
T* ObjectOf(const QTreeWidgetItem* item) {
  return item ? reinterpret_cast<T*>(item->data(0, trObject).value<quintptr>()) : nullptr;
}

}  // namespace velmora::gui
