/*
 * Shows the entries of the global settings store as a tree and builds editing rows for the
 * selected one. InitScreen has to run before the dialog has anything to show: it fills the tree
 * and ties each entry to its node. Selecting a node leads to tvChange, which empties the content
 * panel, fixes the label width and lets BuildRows add the rows recursively. A click on a colour or
 * font writes straight into the store entry and reports through OnUpdate, so cancelling the dialog
 * takes nothing back here.
 */
#include "app/setting_dialog.h"

#include "base/guard.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "base/font_and_style.h"
#include "base/global_setting.h"

namespace velmora::gui {

namespace {

// Item data role that holds the address of the node's tSettingEntry as an integer; EntryOf turns
// it back into a pointer.
constexpr int kEntryRole = Qt::UserRole + 1;

// What the dialog shows for a setting: a caption in the language chosen. The stored name (the
// key) stays as it is; a setting without a caption shows its key.
QString Caption(const tSettingEntry* e) {
  struct tCaption {
    const char *name, *en, *de;
  };
  static const tCaption kCaptions[] = {
      {"Color of message rows", "Color of message rows", "Farben der Nachrichtenzeilen"},
      {"structure", "Structure", "Struktur"},
      {"structure_odd", "Structure (alternating)", "Struktur (im Wechsel)"},
      {"master", "Group start", "Gruppenanfang"},
      {"master_odd", "Group start (alternating)", "Gruppenanfang (im Wechsel)"},
      {"selector", "Selection", "Auswahl"},
      {"selector_odd", "Selection (alternating)", "Auswahl (im Wechsel)"},
      {"multi", "Repetition", "Wiederholung"},
      {"multi_odd", "Repetition (alternating)", "Wiederholung (im Wechsel)"},
      {"unknown", "Unknown", "Unbekannt"},
      {"unknown_odd", "Unknown (alternating)", "Unbekannt (im Wechsel)"},
      {"Checks", "Checks", "Prüfungen"},
      {"envelope", "Envelope", "Umschlag"},
  };
  const bool de = FontAndStyle().German();
  // The key has to match exactly, case included. The comparison takes the key as Latin-1, while
  // the captions are UTF-8 because of the umlauts.
  for (const tCaption& c : kCaptions)
    if (e->Settingname() == QLatin1String(c.name)) return QString::fromUtf8(de ? c.de : c.en);
  return e->Settingname();
}

// Gives null for no item, and also for an item without the role, whose missing value reads as 0.
// The entry is borrowed from the store and must outlive the tree.
tSettingEntry* EntryOf(const QTreeWidgetItem* item) {
  return item ? reinterpret_cast<tSettingEntry*>(item->data(0, kEntryRole).value<quintptr>()) : nullptr;
}

// A colour as a settings value: red in the low byte, then green, then blue.
int ColorToInt(const QColor& c) {
  // Orange with red 255, green 128 and blue 0 becomes 255 + 128 * 256 = 33023. Alpha is dropped.
  return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// The swatch of a colour setting; releasing the mouse on it asks for a new colour.
class tColorSwatch : public QWidget {
 public:
  tColorSwatch(tSettingEntry* entry, std::function<void(tColorSwatch*)> onClick)
      : fEntry(entry), fOnClick(std::move(onClick)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect r = rect().adjusted(2, 2, -3, -3);
    // The colour is read from the entry at each painting, so after a change of the value update()
    // is enough.
    p.fillRect(r, fEntry->ColorValue());
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(r);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The release must still lie inside the swatch: dragging out before letting go cancels the
    // click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) fOnClick(this);
  }

 private:
  tSettingEntry* fEntry;  // borrowed from the store
  std::function<void(tColorSwatch*)> fOnClick;
};

// The panel of a font setting: its text, drawn in the font it names; a click asks for a font.
class tFontPanel : public QLabel {
 public:
  explicit tFontPanel(std::function<void(tFontPanel*)> onClick) : fOnClick(std::move(onClick)) {
    setFrameShape(QFrame::StyledPanel);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) fOnClick(this);
  }

 private:
  std::function<void(tFontPanel*)> fOnClick;
};

QFont FontOf(const QString& text) {
  QString name;
  int size = 10;
  TfSetting::ParseFontText(text, name, size);
  QFont f(name);
  // Qt accepts only point sizes above 0, so "Arial,0" is shown in size 10. Text whose size is no
  // number never gets here, since ParseFontText throws.
  f.setPointSize(size > 0 ? size : 10);
  return f;
}

}  // namespace

TfSetting::TfSetting(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Einstellungen");
  setSizeGripEnabled(true);
  setMinimumSize(450, 250);
  resize(640, 420);

  AskColor = [this](const QColor& current) -> std::optional<QColor> {
    const QColor c = QColorDialog::getColor(current, this);
    // Qt reports a cancelled colour dialog as an invalid colour.
    if (!c.isValid()) return std::nullopt;
    return c;
  };
  AskFont = [this](const QFont& current) -> std::optional<QFont> {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, current, this);
    if (!ok) return std::nullopt;
    return f;
  };

  tv = new QTreeWidget;
  tv->setHeaderHidden(true);
  tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(tv, &QTreeWidget::currentItemChanged, this, [this] { Guarded(this, [this] { tvChange(); }); });

  pContent = new QWidget;
  fContentLayout = new QVBoxLayout(pContent);
  fContentLayout->setContentsMargins(4, 4, 4, 4);
  fContentLayout->setSpacing(2);
  fContentLayout->setAlignment(Qt::AlignTop);
  auto* scroll = new QScrollArea;
  scroll->setWidget(pContent);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);

  auto* split = new QSplitter(Qt::Horizontal);
  split->addWidget(tv);
  split->addWidget(scroll);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 2);
  split->setSizes({210, 420});
  split->setChildrenCollapsible(false);

  bOK = new QPushButton("OK");
  bOK->setDefault(true);
  bDefault = new QPushButton("Default");
  bCancel = new QPushButton("Cancel");
  connect(bOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(bDefault, &QPushButton::clicked, this, [this] { Guarded(this, [this] { bDefaultClick(); }); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(bOK);
  buttons->addWidget(bDefault);
  buttons->addStretch(1);
  buttons->addWidget(bCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(split, 1);
  layout->addLayout(buttons);
}

TfSetting::~TfSetting() {
  // The tree is a child widget and is still alive here. An entry is cleared only if it still
  // points to this dialog's node: another dialog filled later may have put its own node there, and
  // that one must stay.
  for (QTreeWidgetItemIterator it(tv); *it; ++it)
    if (tSettingEntry* e = EntryOf(*it); e && e->Node() == *it) e->SetNode(nullptr);
}

void TfSetting::InitScreen() {
  const tFontAndStyle& look = FontAndStyle();
  QFont f(look.Fontname());
  f.setPointSize(look.FontSize());
  setFont(f);
  const bool de = look.German();
  setWindowTitle(de ? "Einstellungen" : "Settings");
  bOK->setText(de ? QString::fromUtf8("Übernehmen") : "OK");
  bCancel->setText(de ? "Abbruch" : "Cancel");
  bDefault->setText(de ? "Standard" : "Default");

  // Clearing the tree changes the current item, which would run tvChange in the middle of the
  // rebuild; the signals are held back until the tree is empty.
  tv->blockSignals(true);
  tv->clear();
  tv->blockSignals(false);
  // takeAt hands over the layout item but not its widget, so both are deleted, the widget first
  // because it is reached through the item.
  while (QLayoutItem* item = fContentLayout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // A parent has to come before its children in Entries(): its node is set in this same loop, and
  // the child is then hung below it. An entry without a parent goes to the top level.
  for (tSettingEntry* e : tGlobalSetting::Setting().Entries()) {
    QTreeWidgetItem* node =
        e->Parent() && e->Parent()->Node() ? new QTreeWidgetItem(e->Parent()->Node()) : new QTreeWidgetItem(tv);
    node->setText(0, Caption(e));
    node->setData(0, kEntryRole, QVariant::fromValue(reinterpret_cast<quintptr>(e)));
    e->SetNode(node);
  }
  tv->expandAll();
}

void TfSetting::tvChange() {
  while (QLayoutItem* item = fContentLayout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  tSettingEntry* entry = EntryOf(tv->currentItem());
  if (!entry) return;
  // Two ninths of the panel as the starting width, in whole numbers: 420 pixels give 46 * 2 = 92.
  // Longer captions widen it below.
  cLabelWidth = (pContent->width() / 9) * 2;
  // No name is cut: the labels are at least as wide as the widest name they show.
  const QFontMetrics fm(font());
  // Goes through all levels below an entry, since BuildRows shows nested categories in the same
  // panel and their rows share one label width. The 8 extra pixels keep the text off the edge.
  std::function<void(const tSettingEntry*)> widest = [&](const tSettingEntry* e) {
    cLabelWidth = std::max(cLabelWidth, fm.horizontalAdvance(Caption(e)) + 8);
    for (const tSettingEntry* c : e->Childs()) widest(c);
  };
  for (const tSettingEntry* c : entry->Childs()) widest(c);
  // A selected category shows its own caption as a block title and not as a row label, so it does
  // not count towards the width.
  if (entry->SettingType() != tSettingType::setCategory) widest(entry);
  BuildRows(entry, fContentLayout);
}

// Recursive: a category becomes a framed block whose children are built into its inner layout, and
// the other kinds shown add a single row. cLabelWidth must be set before, as tvChange does. The
// click handlers keep aEntry, so the entries have to outlive the widgets.
void TfSetting::BuildRows(tSettingEntry* aEntry, QVBoxLayout* into) {
  const tFontAndStyle& look = FontAndStyle();
  switch (aEntry->SettingType()) {
    case tSettingType::setCategory: {
      auto* block = new QFrame;
      block->setFrameShape(QFrame::StyledPanel);
      block->setObjectName(aEntry->Settingname());
      auto* blockLayout = new QVBoxLayout(block);
      blockLayout->setContentsMargins(2, 2, 2, 2);
      blockLayout->setSpacing(2);
      auto* title = new QLabel(Caption(aEntry));
      QFont bold = title->font();
      bold.setBold(true);
      title->setFont(bold);
      title->setFixedHeight(look.PanelHeight());
      title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      blockLayout->addWidget(title);
      auto* indented = new QHBoxLayout;
      indented->setContentsMargins(0, 0, 0, 0);
      // The indent is measured as the width of a sample word, so it grows with the font.
      indented->addSpacing(look.WidthOfString("Gustav"));
      auto* rows = new QVBoxLayout;
      rows->setContentsMargins(0, 0, 0, 0);
      rows->setSpacing(2);
      rows->setAlignment(Qt::AlignTop);
      indented->addLayout(rows, 1);
      blockLayout->addLayout(indented);
      for (tSettingEntry* c : aEntry->Childs()) BuildRows(c, rows);
      into->addWidget(block, 0, Qt::AlignTop);
      break;
    }
    case tSettingType::setColor: {
      auto* swatch = new tColorSwatch(aEntry, [this, aEntry](tColorSwatch* s) {
        const std::optional<QColor> c = AskColor(aEntry->ColorValue());
        if (!c) return;
        // The value is stored before the repaint, because the swatch takes its colour from the
        // entry.
        aEntry->SetValue(ColorToInt(*c));
        s->update();
        Changed();
      });
      swatch->setObjectName(aEntry->Settingname());
      into->addWidget(ValueRow(aEntry, swatch));
      break;
    }
    case tSettingType::setFont: {
      auto* panel = new tFontPanel([this, aEntry](tFontPanel* p) {
        const std::optional<QFont> f = AskFont(FontOf(aEntry->Value().toString()));
        if (!f) return;
        // Unlike the swatch, the panel holds its own copy of the text and font, so both are set
        // again after the entry has changed.
        aEntry->SetValue(FontText(*f));
        p->setText(aEntry->Value().toString());
        p->setFont(*f);
        Changed();
      });
      panel->setObjectName(aEntry->Settingname());
      panel->setText(aEntry->Value().toString());
      panel->setFont(FontOf(aEntry->Value().toString()));
      into->addWidget(ValueRow(aEntry, panel));
      break;
    }
    case tSettingType::setString: {
      // Shown only: the store keeps no edits of string settings.
      auto* edit = new QLineEdit(aEntry->Value().toString());
      edit->setObjectName(aEntry->Settingname());
      into->addWidget(ValueRow(aEntry, edit));
      break;
    }
    default:
      break;  // integer, floating-point and date-time settings have no row
  }
}

QWidget* TfSetting::ValueRow(tSettingEntry* aEntry, QWidget* value) {
  auto* row = new QWidget;
  row->setFixedHeight(FontAndStyle().PanelHeight());
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  auto* label = new QLabel(Caption(aEntry));
  // The same fixed width in every row lines the value widgets up in one column.
  label->setFixedWidth(cLabelWidth);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(label);
  layout->addWidget(value, 1);
  return row;
}

void TfSetting::bDefaultClick() {
  tSettingEntry* entry = EntryOf(tv->currentItem());
  if (!entry) return;
  entry->ResetToDefault();
  // Builds the rows anew, because font panels and string edits hold copies of the values from
  // before the reset.
  tvChange();
  Changed();
}

void TfSetting::Changed() {
  if (OnUpdate) OnUpdate();
}

// "Arial,12" gives Arial and 12, "Arial" gives Arial and 10. "Arial," throws, since an empty size
// is no number, and so does "Arial,12,5", since everything after the first comma is the size. By
// the time it throws, name and size have already been overwritten.
void TfSetting::ParseFontText(const QString& text, QString& name, int& size) {
  const qsizetype comma = text.indexOf(',');
  if (comma < 0) {
    name = text;
    size = 10;
    return;
  }
  name = text.left(comma);
  const QString sizeText = text.mid(comma + 1).trimmed();
  bool ok = false;
  size = sizeText.toInt(&ok);
  if (!ok) throw std::invalid_argument("'" + sizeText.toStdString() + "' is not a valid integer value");
}

QString TfSetting::FontText(const QFont& font) {
  // The counterpart of ParseFontText, keeping family and point size only; bold or italic is lost.
  // A font sized in pixels has point size -1, which FontOf later shows as 10.
  return font.family() + "," + QString::number(font.pointSize());
}

}  // namespace velmora::gui
