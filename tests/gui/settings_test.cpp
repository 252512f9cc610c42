// The look and the settings store in the user's settings, the settings dialog, the styles.

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>
#include <stdexcept>

#include "app/setting_dialog.h"
#include "base/font_and_style.h"
#include "base/global_setting.h"
#include "base/styles.h"
#include "gui_test.h"

using namespace velmora::gui;

namespace {

// Checks the look (language, font size, style), the stored colour settings, the settings dialog
// and the named styles. The look and the setting entries are objects shared by the whole process,
// so each case starts by emptying the stored settings and loading both again. Expected colours
// come from one table, addressed by the same index as the live entries. The dialog cases build a
// TfSetting, call InitScreen before touching its widgets, and replace the colour question and the
// update notice with lambdas, so no modal window opens.
struct tDefaultColor {
  const char* name;
  int value;
  int r, g, b;
};

// The order must be that of RowColorSettings()->Childs(), since the cases use one index for both.
// The value holds red in the lowest byte: 16248289 is 0xF7EDE1, so red is 0xE1 = 225, green 0xED =
// 237 and blue 0xF7 = 247.
const tDefaultColor kDefaultColors[] = {
    {"structure", 15724527, 239, 239, 239}, {"structure_odd", 15395562, 234, 234, 234},
    {"master", 16248289, 225, 237, 247},    {"master_odd", 15984600, 216, 231, 243},
    {"selector", 16777184, 224, 255, 255},  {"selector_odd", 16777200, 240, 255, 255},
    {"multi", 14745568, 224, 255, 224},     {"multi_odd", 15859697, 241, 255, 241},
    {"unknown", 15263999, 255, 232, 232},   {"unknown_odd", 16316671, 255, 248, 248},
};

// Gives the shared entry itself, so a SetValue through it is seen by the dialog and by Save, and
// lasts until the next Load or SetValue.
tSettingEntry* Colour(int i) {
  return RowColorSettings()->Childs()[i];
}

// Searches all levels, as the colours lie two levels below the root. The match is on the whole
// caption, so "Group start" does not also find "Group start (alternating)". Gives nullptr when
// nothing matches.
QTreeWidgetItem* NodeNamed(QTreeWidget* tv, const QString& name) {
  const QList<QTreeWidgetItem*> found = tv->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.first();
}

}  // namespace

// QtTest calls init before every case and, for a case with a _data slot, before every row, so a
// language or colour set by one row does not reach the next.
class SettingsTest : public QObject {
  Q_OBJECT

 private slots:
  // Every case starts from empty user settings.
  void init() {
    // The store has to be emptied before the two Load calls below; otherwise they would bring back
    // what the previous case saved.
    QSettings().clear();
    QSettings().sync();
    FontAndStyle().Load();
    tGlobalSetting::Setting().Load();
  }

  void firstStartGivesDefaultsAndTheFirstSaveWritesThem() {
    const tFontAndStyle& look = FontAndStyle();
    QCOMPARE(look.Language(), lEnglisch);
    QCOMPARE(look.FontSize(), 12);
    QCOMPARE(look.Style(), QString("Windows"));
    QCOMPARE(RowColorSettings()->Childs().Count(), 10);
    for (int i = 0; i < 10; ++i) {
      const tDefaultColor& c = kDefaultColors[i];
      QCOMPARE(Colour(i)->Settingname(), QString(c.name));
      QCOMPARE(Colour(i)->Value().toInt(), c.value);
      QCOMPARE(Colour(i)->ColorValue(), QColor(c.r, c.g, c.b));
    }
    // Loading defaults must not write them: the store stays empty until the Save calls below.
    QVERIFY(QSettings().allKeys().isEmpty());

    look.Save();
    tGlobalSetting::Setting().Save();
    QSettings s;
    QCOMPARE(s.value("Sprache").toInt(), 0);
    QCOMPARE(s.value("Fontsize").toInt(), 12);
    QCOMPARE(s.value("Style").toString(), QString("Windows"));
    // The key is the path through the tree of settings, ending in the entry's Settingname and not
    // in its translated caption.
    QCOMPARE(s.value("settings/Velmora/Color of message rows/structure").toInt(), 15724527);
    QCOMPARE(s.value("settings/Velmora/Color of message rows/unknown_odd").toInt(), 16316671);
  }

  void lookAndColoursSurviveSaveAndLoad() {
    tFontAndStyle& look = FontAndStyle();
    look.SetLanguage(lDeutsch);
    look.SetFontSize(15);
    look.SetStyle("Sky");
    look.Save();
    Colour(6)->SetValue(0x123456);
    tGlobalSetting::Setting().Save();

    // Other values in memory make sure that what is compared below was read from the store and not
    // simply left over.
    look.SetLanguage(lEnglisch);
    look.SetFontSize(9);
    look.SetStyle("Windows");
    Colour(6)->SetValue(0);
    look.Load();
    tGlobalSetting::Setting().Load();
    QCOMPARE(look.Language(), lDeutsch);
    QCOMPARE(look.FontSize(), 15);
    QCOMPARE(look.Style(), QString("Sky"));
    // The metrics estimated from the size, cut toward zero.
    QCOMPARE(look.FontHeight(), 25);
    QCOMPARE(look.FontAvgWidth(), 10.0);
    QCOMPARE(look.BlockFontAvgWidth(), 13.0);
    QCOMPARE(Colour(6)->Value().toInt(), 0x123456);
    // The neighbour of the changed entry still has its default, so values are not stored under the
    // wrong key.
    QCOMPARE(Colour(7)->Value().toInt(), kDefaultColors[7].value);
  }

  void settingsTreeShowsEveryEntryUnderItsParent() {
    TfSetting dlg;
    dlg.InitScreen();
    // Stays attached to the model until the end of the case, so it also watches the rebuild by the
    // second InitScreen.
    QAbstractItemModelTester tester(dlg.tv->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(dlg.tv->topLevelItemCount(), 1);
    QTreeWidgetItem* root = dlg.tv->topLevelItem(0);
    QCOMPARE(root->text(0), QString("Velmora"));
    QCOMPARE(root->childCount(), 1);
    QTreeWidgetItem* colours = root->child(0);
    QCOMPARE(colours->text(0), QString("Color of message rows"));
    QCOMPARE(colours->childCount(), 10);
    // Captions in the language chosen (English here); the keys stay as stored.
    const QStringList captions = {"Structure", "Structure (alternating)", "Group start", "Group start (alternating)",
                                  "Selection", "Selection (alternating)", "Repetition",  "Repetition (alternating)",
                                  "Unknown",   "Unknown (alternating)"};
    for (int i = 0; i < 10; ++i) {
      QCOMPARE(colours->child(i)->text(0), captions[i]);
      // Each entry also points to its tree item, and this link has to follow the order of the
      // children.
      QCOMPARE(Colour(i)->Node(), colours->child(i));
    }
    // A rebuilt tree is the same tree, not a second copy.
    dlg.InitScreen();
    // The items are fetched afresh, because pointers taken before the rebuild may no longer be
    // valid.
    QCOMPARE(dlg.tv->topLevelItemCount(), 1);
    QCOMPARE(dlg.tv->topLevelItem(0)->child(0)->childCount(), 10);
  }

  void dialogCaptionsFollowTheLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("standard");
    QTest::newRow("German") << int(lDeutsch) << QString::fromUtf8("Übernehmen") << "Abbruch"
                            << "Standard";
    QTest::newRow("English") << int(lEnglisch) << "OK"
                             << "Cancel"
                             << "Default";
  }

  void dialogCaptionsFollowTheLanguage() {
    QFETCH(int, language);
    // Set before the dialog is built, so that the captions are made in this language.
    FontAndStyle().SetLanguage(static_cast<tLanguage>(language));
    TfSetting dlg;
    dlg.InitScreen();
    QTEST(dlg.bOK->text(), "ok");
    QTEST(dlg.bCancel->text(), "cancel");
    QTEST(dlg.bDefault->text(), "standard");
    QVERIFY(dlg.bOK->isDefault());
  }

  void defaultResetsTheSelectedEntryAndItsChildren_data() {
    QTest::addColumn<QString>("node");
    QTest::addColumn<QList<int>>("reset");
    QTest::newRow("the category: all ten") << "Color of message rows" << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("one colour: only it") << "Group start" << QList<int>{2};
  }

  void defaultResetsTheSelectedEntryAndItsChildren() {
    QFETCH(QString, node);
    QFETCH(QList<int>, reset);
    // The values 1 to 10 differ from every default, so a reset entry can be told from an untouched
    // one. With "Group start", entry 2 goes from 3 to 16248289 while entry 3 keeps 4.
    for (int i = 0; i < 10; ++i) Colour(i)->SetValue(i + 1);
    TfSetting dlg;
    dlg.InitScreen();
    int updates = 0;
    dlg.OnUpdate = [&updates] { ++updates; };
    dlg.tv->setCurrentItem(NodeNamed(dlg.tv, node));
    dlg.bDefault->click();
    // One click gives one notice, even when it resets all ten entries.
    QCOMPARE(updates, 1);
    for (int i = 0; i < 10; ++i)
      QCOMPARE(Colour(i)->Value().toInt(), reset.contains(i) ? kDefaultColors[i].value : i + 1);
  }

  void swatchAsksForAColourAndKeepsTheChoice() {
    TfSetting dlg;
    dlg.InitScreen();
    int updates = 0;
    dlg.OnUpdate = [&updates] { ++updates; };
    QColor asked;
    // The lambda below captures this by reference, so changing it later changes the next reply; an
    // empty optional stands for a cancelled choice.
    std::optional<QColor> answer = QColor(1, 2, 3);
    dlg.AskColor = [&](const QColor& current) {
      asked = current;
      return answer;
    };
    dlg.tv->setCurrentItem(NodeNamed(dlg.tv, "Color of message rows"));
    // Found by object name, which is the setting name and not the caption. The pointer is clicked
    // twice, so the widget must outlive the first choice.
    auto* swatch = dlg.pContent->findChild<QWidget*>("master");
    QVERIFY(swatch);
    QCOMPARE(dlg.pContent->findChildren<QWidget*>("structure_odd").size(), 1);  // every colour has its row

    QTest::mouseClick(swatch, Qt::LeftButton);
    QCOMPARE(asked, QColor(225, 237, 247));
    // Red 1, green 2 and blue 3 pack to 1 + 512 + 196608 = 197121.
    QCOMPARE(Colour(2)->Value().toInt(), 1 | (2 << 8) | (3 << 16));
    QCOMPARE(updates, 1);

    answer.reset();  // the colour dialog cancelled
    QTest::mouseClick(swatch, Qt::LeftButton);
    // Cancelling leaves both the value and the count of notices as they were.
    QCOMPARE(Colour(2)->Value().toInt(), 1 | (2 << 8) | (3 << 16));
    QCOMPARE(updates, 1);
  }

  void fontTextIsNameCommaSize_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::newRow("name and size") << "Verdana,12"
                                   << "Verdana" << 12;
    QTest::newRow("no comma: size 10") << "Courier New"
                                       << "Courier New" << 10;
    QTest::newRow("space before the size") << "Mono, 9"
                                           << "Mono" << 9;
    QTest::newRow("size not a number") << "Verdana,big"
                                       << "" << -1;
  }

  void fontTextIsNameCommaSize() {
    QFETCH(QString, text);
    QFETCH(int, size);
    QString name;
    int parsed = 0;
    // A negative size marks the rows whose text must be refused with an exception.
    if (size < 0) {
      QVERIFY_THROWS_EXCEPTION(std::invalid_argument, TfSetting::ParseFontText(text, name, parsed));
      return;
    }
    TfSetting::ParseFontText(text, name, parsed);
    QTEST(name, "name");
    QCOMPARE(parsed, size);
    QFont f(name);
    f.setPointSize(parsed);
    // Writing the font back gives the form without a space: "Mono, 9" is read as Mono and 9 and
    // returns as "Mono,9".
    QCOMPARE(TfSetting::FontText(f), f.family() + "," + QString::number(size));
  }

  void stylesApplyByNameAndRefuseUnknownNames() {
    const QStringList names = StyleNames();
    QCOMPARE(names.size(), 11);
    for (const char* n : {"Windows", "Windows Dark", "Sky", "Aqua Light Slate"}) QVERIFY2(names.contains(n), n);
    // Taken before the first ApplyStyle of this case, as the colour that "Windows" has to restore
    // at the end.
    const QColor platformWindow = QApplication::palette().color(QPalette::Window);

    QVERIFY(ApplyStyle("Windows Dark"));
    QCOMPARE(ActiveStyleName(), QString("Windows Dark"));
    QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 80);
    QCOMPARE(QApplication::style()->name().toLower(), QString("fusion"));

    // A refused name must change neither the active name nor the palette, so both are checked
    // against the dark style applied before.
    QVERIFY(!ApplyStyle("Nope"));
    QCOMPARE(ActiveStyleName(), QString("Windows Dark"));
    QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 80);

    QVERIFY(ApplyStyle("Sky"));
    QVERIFY(QApplication::palette().color(QPalette::Window).lightness() > 200);

    QVERIFY(ApplyStyle("Windows"));
    QCOMPARE(ActiveStyleName(), QString("Windows"));
    QCOMPARE(QApplication::palette().color(QPalette::Window), platformWindow);
  }
};

VELMORA_GUI_TEST(SettingsTest)
#include "settings_test.moc"
