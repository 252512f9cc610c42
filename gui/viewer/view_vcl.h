#pragma once

// The visualizer the viewers embed: the field form of one segment (laid out by the core
// model, drawn and edited here), and the pictures the trees and forms share.

#include <QIcon>
#include <QPoint>
#include <QWidget>
#include <functional>

#include "message/shown_text.h"
#include "message/vis_segment.h"

#include <string>

class QScrollArea;

namespace velmora::message {
class tInterchange;
class tClonedMessageDefinition;
class tClonedMessageEntry;
class tTextRow;
}  // namespace velmora::message

namespace velmora::gui {

// A core text as a Qt text.
inline QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// A core text as a window lays it out: at most message::kShownTextBytes of it, a cut marked
// with an ellipsis. Row texts go through here wherever they are painted, listed or measured.
inline QString Shown(std::string_view s) {
  const std::string_view shown = message::ShownPrefix(s);
  QString text = QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
  if (shown.size() < s.size()) text += QChar(0x2026);
  return text;
}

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

  void ShowRow(message::tTextRow* aRow, QScrollArea* aScrollBox, tSegmentFormBox* pb);
  void RefreshRow(message::tTextRow* aRow);
  message::tVisBase* GetObjectAtPos(QPoint Pos) const { return Layout.GetObjectAtPos(Pos.x(), Pos.y()); }
  message::tTextRow* Row() const { return fRow; }

 private:
  void ElementEdited(message::tVisElement* e, const QString& text);
  void CodeChosen(message::tVisElement* e, const QString& code);
  message::tTextRow* fRow = nullptr;  // borrowed: the row shown
  bool fReadOnly = false;             // the row is above message::kEditableRowBytes
  tSegmentFormBox* fBox = nullptr;    // borrowed
};

}  // namespace velmora::gui
