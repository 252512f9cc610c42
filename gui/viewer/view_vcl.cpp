#include "viewer/view_vcl.h"

#include "base/guard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>

#include "base/font_and_style.h"
#include "edifact/element_definition.h"
#include "edifact/segment_definition.h"
#include "message/cloned_message.h"
#include "message/cloned_segment.h"
#include "message/interchange.h"

namespace velmora::gui {

using namespace velmora::message;

namespace {

// Font metrics of the form's canvas.
class tWidgetMeasure : public tVisMeasure {
 public:
  explicit tWidgetMeasure(const QFont& f) : fNormal(f), fBold(f) { fBold.setBold(true); }
  // A value is measured over the prefix its field shows at most.
  int TextWidth(std::string_view text, bool bold) const override {
    return QFontMetrics(bold ? fBold : fNormal).horizontalAdvance(Shown(text));
  }
  int LineHeight() const override { return std::max(FontAndStyle().FontHeight(), QFontMetrics(fNormal).height()); }
  int WrappedHeight(std::string_view text, int width) const override {
    const QRect r = QFontMetrics(fNormal).boundingRect(QRect(0, 0, std::max(width, 1), 100000), Qt::TextWordWrap,
                                                       QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    return r.height();
  }

 private:
  QFont fNormal, fBold;
};

QRect R(const tVisRect& r) {
  return QRect(QPoint(r.fx, r.fy), QPoint(r.fxx - 1, r.fyy - 1));
}

bool IsDark(const QPalette& p) {
  return p.color(QPalette::Base).lightness() < 128;
}

// Backgrounds of the form's fields that keep their text readable in light and dark styles.
QColor MandatoryColor(const QPalette& p) {
  return IsDark(p) ? QColor(72, 66, 30) : QColor(255, 248, 200);
}
QColor InvalidColor(const QPalette& p) {
  return IsDark(p) ? QColor(120, 30, 34) : QColor(255, 196, 196);
}

// Code values in their natural order: numbers by value (…9, 10, 119, 120…), then the rest as text.
bool CodeBefore(const QString& a, const QString& b) {
  bool aNumber = false, bNumber = false;
  const qlonglong x = a.toLongLong(&aNumber), y = b.toLongLong(&bNumber);
  if (aNumber != bNumber) return aNumber;
  if (aNumber && x != y) return x < y;
  return a < b;
}

// The drop-down list of a code field: each code with its name (the closed field shows the code).
class tCodeItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  static constexpr int kNameRole = Qt::UserRole + 1;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QString name = index.data(kNameRole).toString();
    if (!name.isEmpty()) option->text += "  " + name;
  }
};

}  // namespace

// ---- pictures

QIcon GlobalImage(int index) {
  static QHash<int, QIcon> cache;
  auto it = cache.find(index);
  if (it != cache.end()) return *it;
  // Kind by the group of three, state by the position in it: plain, good, bad.
  static const char* const kLetters = "IGMRSGSSS";
  const int kind = index / 3;
  const int state = index % 3;
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor fill = state == 0 ? QColor(200, 200, 205) : state == 1 ? QColor(110, 190, 110) : QColor(225, 80, 70);
  p.setBrush(fill);
  p.setPen(fill.darker(150));
  if (kind == 4 || kind == 5)
    p.drawEllipse(1, 1, 14, 14);  // groups
  else
    p.drawRoundedRect(1, 1, 14, 14, 3, 3);
  p.setPen(Qt::black);
  QFont f;
  f.setPixelSize(10);
  f.setBold(kind == 5 || kind == 7);  // mandatory group or segment
  p.setFont(f);
  if (kind < 9) p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QChar(kLetters[kind])));
  p.end();
  return cache[index] = QIcon(pm);
}

// ---- the segment form

void tViewVCL::ShowRow(tTextRow* aRow, QScrollArea* aScrollBox, tSegmentFormBox* pb) {
  aScrollBox->setVisible(false);
  for (QWidget* w : pb->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete w;
  fRow = aRow;
  fBox = pb;
  fReadOnly = false;
  pb->Layout = &Layout;
  if (!aRow || !aRow->Segment) {
    Layout.Build(nullptr, tWidgetMeasure(pb->font()));
    pb->resize(0, 0);
    return;
  }
  Layout.Build(aRow->ClonedSegmentDefinition(), tWidgetMeasure(pb->font()));
  // A row too long to edit (see the row editor) shows its values cut, and none can be changed.
  fReadOnly = aRow->Text.size() > kEditableRowBytes;

  for (tVisElement* e : Layout.Segment.AllElements()) {
    if (!e->HasDefinition()) continue;
    const QRect r = R(e->PosControl);
    QWidget* control;
    if (e->HasCodeList()) {
      // Each code with its meaning; the item's data is the bare code.
      auto* cb = new QComboBox(pb);
      cb->setEditable(false);
      cb->addItem(QString(), QString());
      std::vector<std::pair<QString, QString>> codes;
      for (const auto* code : e->ClonedElementDefinition->Element->CodeLists)
        codes.emplace_back(Q(code->Value()), Q(code->GetLookupText()).simplified());
      std::stable_sort(codes.begin(), codes.end(),
                       [](const auto& a, const auto& b) { return CodeBefore(a.first, b.first); });
      cb->setItemDelegate(new tCodeItemDelegate(cb));
      for (const auto& [code, meaning] : codes) {
        cb->addItem(code, code);
        // The name in the list, the whole text as the item's tool tip.
        cb->setItemData(cb->count() - 1, meaning.section(';', 0, 0), tCodeItemDelegate::kNameRole);
        cb->setItemData(cb->count() - 1, meaning, Qt::ToolTipRole);
      }
      cb->setGeometry(r.x(), r.y(), r.width() + 20, r.height());
      cb->view()->setMinimumWidth(std::min(cb->view()->sizeHintForColumn(0) + 24, 700));
      connect(cb, &QComboBox::activated, this,
              [this, e, cb, pb](int) { Guarded(pb, [&] { CodeChosen(e, cb->currentData().toString()); }); });
      cb->setEnabled(!fReadOnly);
      control = cb;
    } else {
      auto* ed = new QLineEdit(pb);
      ed->setGeometry(r);
      ed->setReadOnly(fReadOnly);
      // Each key reaches the row editor: a value typed is pending (and saved) before the
      // field is left.
      connect(ed, &QLineEdit::textEdited, this,
              [this, e, pb](const QString& text) { Guarded(pb, [&] { ElementEdited(e, text); }); });
      control = ed;
    }
    control->setObjectName(Q(e->Tag()));
    e->Control = control;
    control->show();
  }
  RefreshRow(aRow);
  pb->setGeometry(0, 0, Layout.MaxWidth, Layout.MaxHeight);
  pb->update();
  aScrollBox->setVisible(true);
}

void tViewVCL::RefreshRow(tTextRow* aRow) {
  if (!aRow || aRow != fRow) return;
  for (tVisElement* e : Layout.Segment.AllElements()) {
    auto* control = static_cast<QWidget*>(e->Control);
    if (!control || !e->ClonedElementDefinition) continue;
    const tClonedElementDefinition& d = *e->ClonedElementDefinition;
    const QString value = fReadOnly ? Shown(d.Text) : Q(d.Text);
    if (auto* cb = qobject_cast<QComboBox*>(control)) {
      int idx = cb->findData(value);
      if (idx < 0) {  // a value the code list lacks is shown as it is
        cb->addItem(value, value);
        idx = cb->count() - 1;
      }
      cb->setCurrentIndex(idx);
    } else if (auto* ed = qobject_cast<QLineEdit*>(control)) {
      if (ed->text() != value) ed->setText(value);
    }
    // From the application's palette each time: a form built before a style change follows it.
    const QPalette base = QApplication::palette(control);
    QPalette pal = base;
    QColor bg = base.color(QPalette::Base);
    if (d.Mandatory()) bg = MandatoryColor(base);
    if (!d.Valid()) bg = InvalidColor(base);
    pal.setColor(QPalette::Base, bg);
    pal.setColor(QPalette::Button, bg);
    const QColor text = IsDark(base) ? QColor(235, 235, 235) : QColor(Qt::black);
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText}) pal.setColor(role, text);
    control->setPalette(pal);
    control->setToolTip(d.Valid() ? QString() : Shown(d.Error));
  }
  if (fBox) fBox->update();
}

void tViewVCL::ElementEdited(tVisElement* e, const QString& text) {
  if (!e->ClonedElementDefinition || Q(e->ClonedElementDefinition->Text) == text) return;
  e->ClonedElementDefinition->Text = text.toStdString();
  if (OnUpdateRow) OnUpdateRow(&Layout.Segment);
}

void tViewVCL::CodeChosen(tVisElement* e, const QString& code) {
  if (!e->ClonedElementDefinition) return;
  e->ClonedElementDefinition->SetAndValidateText(code.toStdString());
  if (OnUpdateRow) OnUpdateRow(&Layout.Segment);
  if (fBox) fBox->update();
}

void tSegmentFormBox::paintEvent(QPaintEvent*) {
  if (!Layout || !Layout->Segment.ClonedSegmentDefinition) return;
  QPainter p(this);
  const QPalette pal = palette();
  QFont normal = font();
  QFont bold = font();
  bold.setBold(true);
  const tVisSegment& seg = Layout->Segment;
  // Mandatory composites on the tooltip colour.
  for (const auto& entry : seg.Entries)
    if (auto* c = dynamic_cast<const tVisComposite*>(entry.get()))
      if (c->ClonedCompositeDefinition && c->ClonedCompositeDefinition->FromSegmentEntry &&
          c->ClonedCompositeDefinition->FromSegmentEntry->Mandatory)
        p.fillRect(R(c->Bounds), MandatoryColor(pal));
  std::vector<const tVisBase*> items{&seg};
  for (const auto& entry : seg.Entries) {
    items.push_back(entry.get());
    if (auto* c = dynamic_cast<const tVisComposite*>(entry.get()))
      for (const auto& comp : c->Elements) items.push_back(comp.get());
  }
  auto elided = [&](const QFont& f, const QString& s, int w) {
    return QFontMetrics(f).elidedText(s, Qt::ElideRight, w);
  };
  p.setPen(pal.color(QPalette::WindowText));
  p.setFont(bold);
  for (const tVisBase* b : items)
    p.drawText(R(b->PosTag), Qt::AlignLeft | Qt::AlignVCenter, elided(bold, Q(b->Tag()), b->PosTag.width()));
  p.setFont(normal);
  for (const tVisBase* b : items)
    p.drawText(R(b->PosName), Qt::AlignLeft | Qt::AlignVCenter, elided(normal, Q(b->Name()), b->PosName.width()));
  p.setPen(pal.color(QPalette::Link));  // blue, lighter in dark styles
  for (const tVisBase* b : items)
    if (auto* e = dynamic_cast<const tVisElement*>(b))
      if (e->ClonedElementDefinition && !e->ClonedElementDefinition->LookupText.empty())
        p.drawText(
            R(e->PosLookup), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            elided(normal, Q(e->ClonedElementDefinition->LookupText).simplified(), std::max(e->PosLookup.width(), 40)));
  p.setPen(QColor(Qt::gray));
  for (const tVisBase* b : items) {
    const QString d = Q(b->Description());
    if (!d.isEmpty()) p.drawText(R(b->PosDescription), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, d);
  }
}

}  // namespace velmora::gui
