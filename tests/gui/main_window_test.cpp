// The main window and the window registry, offscreen: opening files (with an operation, twice,
// dropped, from the start-up parameters), the window menu, language and font size reaching
// every window, styles, the settings dialog's OK and cancel, the examples archive.

#include <QAction>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include "app/setting_dialog.h"
#include "app/velmora_main.h"
#include "app/views.h"
#include "base/font_and_style.h"
#include "base/global_setting.h"
#include "base/guard.h"
#include "base/styles.h"
#include "embedded_data.h"
#include "gui_test.h"
#include "message/interchange.h"
#include "viewer/edi_file_viewer.h"
#include "viewer/frame_file_viewer.h"

using namespace velmora;
using namespace velmora::gui;
using velmora::test::Example;

namespace {

// Separators come back as "-", so one comparison with a list checks captions, order and dividers
// together. Texts are taken raw, with their ampersands: "&About" keeps its mnemonic mark.
QStringList Captions(const QMenu* m) {
  QStringList texts;
  for (const QAction* a : m->actions()) texts << (a->isSeparator() ? QString("-") : a->text());
  return texts;
}

// Counts the windows of the shared registry, Views(); a TViews built locally by a test does not
// count. The cast gives QCOMPARE an int on both sides.
int OpenCount() {
  return static_cast<int>(Views().ViewsFile().size());
}

// The index is a position in opening order, without a range check, so compare OpenCount first.
// Closing a window moves the later ones down by one.
TfEDIFileViewer* Window(int i) {
  return Views().ViewsFile()[static_cast<std::size_t>(i)];
}

}  // namespace

// Qt Test calls init before and cleanup after each test function and each data row, so every case
// gets a fresh main window and must leave no recorded error behind.
class MainWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TVelmoraMain> m;
  QStringList questions;  // "caption: text" of every Yes/No question asked
  // Read when a question is asked, not when the hook is installed, so a test can still set it
  // after NewMain.
  bool answer = false;
  // Must be empty at the end of a test: cleanup fails on anything left in it.
  QStringList errors;

  // A shown main window (release database loaded) whose questions and errors are recorded.
  void NewMain(const QStringList& parameters = {}) {
    // The assignment builds the new window before it destroys an old one. Tests that want a second
    // main window therefore call m.reset() first, so that two never exist side by side.
    m = std::make_unique<TVelmoraMain>();
    m->Parameters = parameters;
    m->AskYesNo = [this](const QString& text, const QString& caption) {
      questions << caption + ": " + text;
      return answer;
    };
    // A global hook, not a member of the window. It captures the test object rather than m, so it
    // stays valid while m is destroyed and built again.
    gShowGuardedError = [this](QWidget*, const QString& text) { errors << text; };
    // True means the system took the URL. The examples test returns false instead to reach the
    // fallback with the open dialog.
    m->OpenUrl = [](const QUrl&) { return true; };
    m->show();
    // Checked straight after show() without waiting: the window has to be set up by the time
    // show() returns.
    QVERIFY(m->FormShowed());
  }

 private slots:
  void init() {
    // Emptying the store comes first; the two Load calls then bring the objects in memory in line
    // with it. Otherwise the language, font or row colours of an earlier test would leak into the
    // new window.
    QSettings().clear();
    FontAndStyle().Load();
    tGlobalSetting::Setting().Load();
    questions.clear();
    errors.clear();
    answer = false;
    NewMain();
  }

  void cleanup() {
    m.reset();  // releases the file windows left open
    QCOMPARE(OpenCount(), 0);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join("\n")));
    // The style belongs to the application, not to m, and would outlive the window: the style test
    // ends with "Sky".
    ApplyStyle("Windows");
  }

  void handOversOfMissingFilesGoIntoOneList() {
    // Each used to open a window and a modal box over it, and the boxes' event loops took the
    // next hand-overs: boxes nested a thousand deep.
    QTemporaryDir dir;
    constexpr int kFiles = 200;
    // One call per file, as separate hand-overs would arrive. The names run from gone0.edi to
    // gone199.edi, so the last entry of the list must name gone199.edi.
    for (int i = 0; i < kFiles; ++i) m->CopyDataOpenFile({dir.filePath(QString("gone%1.edi").arg(i))});
    auto* list = m->findChild<QListWidget*>("handOverErrors");
    QVERIFY(list && list->isVisible());
    QCOMPARE(list->count(), kFiles);
    QVERIFY2(list->item(kFiles - 1)->text().contains("gone199.edi"), qPrintable(list->item(kFiles - 1)->text()));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QTRY_COMPARE(OpenCount(), 0);  // no empty window per file
    // A file handed over that can be read opens as before.
    m->CopyDataOpenFile({Example("ORDERS_D96A.edi")});
    QCOMPARE(OpenCount(), 1);
    QCOMPARE(list->count(), kFiles);
  }

  void openFileWithSearchLandsOnTheRow() {
    const QString path = Example("INVOIC_D97A.edi");
    // The operation is appended to the path after ":search:". The window's file name must come
    // back without it, while the text after it lands in the search field.
    m->OpenFile(path + ":search:NAD+BY");
    QCOMPARE(OpenCount(), 1);
    TfEDIFileViewer* w = Window(0);
    QCOMPARE(w->Filename(), path);
    // Loads the file now instead of waiting for the event loop; the interchange is read on the
    // next line.
    w->LoadPendingFile();
    const message::tInterchange* ic = w->Frame()->Interchange();
    QVERIFY(ic && ic->Rows.Count() > 0);
    int expected = -1;
    // Stops at the first match, because the search is expected to land on the first row containing
    // the text.
    for (int i = 0; i < ic->Rows.Count() && expected < 0; ++i)
      if (ic->Rows[i]->Text.find("NAD+BY") != std::string::npos) expected = i;
    // Row 0 is excluded because a grid that was never moved could stand there and would pass the
    // next comparison by accident.
    QVERIFY(expected > 0);
    QCOMPARE(w->Frame()->dg->currentIndex().row(), expected);
    QCOMPARE(w->Frame()->eSearch->text(), QString("NAD+BY"));
    QVERIFY(questions.isEmpty());
  }

  void openingAnOpenFileAsksFirst_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("question");
    // Counts only the windows on the file opened twice: 1 when the reopening is declined, 2 when
    // it is accepted. The other file adds one more, hence windows + 1 in the test.
    QTest::addColumn<int>("windows");
    QTest::newRow("English, no") << int(lEnglisch) << false << "Question: Reopen?" << 1;
    QTest::newRow("English, yes") << int(lEnglisch) << true << "Question: Reopen?" << 2;
    QTest::newRow("German, yes") << int(lDeutsch) << true << QString::fromUtf8("Frage: Nochmal öffnen?") << 2;
  }

  void openingAnOpenFileAsksFirst() {
    QFETCH(int, language);
    QFETCH(bool, yes);
    // Set before the files are opened, as both the caption and the text of the question depend on
    // it.
    FontAndStyle().SetLanguage(static_cast<tLanguage>(language));
    const QString path = Example("DELFOR_D97A.edi");
    m->OpenFile(path);
    m->OpenFile(Example("DESADV_D97A.edi"));
    QVERIFY(questions.isEmpty());
    answer = yes;
    m->OpenFile(path + ":search:LIN");  // the operation does not make it another file
    // value(0) yields an empty string if nothing was asked, so a missing question fails the
    // comparison instead of reading past the list.
    QTEST(questions.value(0), "question");
    QCOMPARE(questions.size(), 1);
    QFETCH(int, windows);
    QCOMPARE(OpenCount(), windows + 1);
  }

  void registryNumbersWindowsAndFindsThemExactly() {
    // A registry of its own, so tags start at 10 here. The windows made through it are deleted by
    // hand at the end of the test.
    TViews views;
    int updates = 0;
    views.OnUpdate = [&updates] { ++updates; };
    QMenu menu;
    // The separator and "About" stand for the fixed end of a window menu. Window entries go in
    // front of them, newest first, and these two must survive each adjustment.
    menu.addSeparator();
    QAction* about = menu.addAction("About");

    TfEDIFileViewer* a = views.NewFileViewer("/x/A.edi");
    TfEDIFileViewer* b = views.NewFileViewer("/x/b&c.edi");
    QCOMPARE(TViews::Tag(a), 10);
    QCOMPARE(TViews::Tag(b), 11);
    QCOMPARE(updates, 2);
    QCOMPARE(views.WindowByFilename("/x/A.edi"), a);
    QCOMPARE(views.WindowByFilename("/x/a.edi"), nullptr);
    QCOMPARE(views.WindowByTag(11), b);
    QCOMPARE(views.WindowByTag(12), nullptr);
    views.AdjustWindowMenu(&menu);
    // The ampersand of b&c.edi is doubled because a single one in an action text marks a mnemonic
    // and would not be shown.
    QCOMPARE(Captions(&menu), (QStringList{"/x/b&&c.edi", "/x/A.edi", "-", "About"}));
    views.AdjustWindowMenu(&menu);  // nothing changed, nothing added
    QCOMPARE(menu.actions().size(), 4);
    // Renaming does not call OnUpdate: the counter is still 2 until the deletion below makes it 3.
    // The menu picks up the new name at its next adjustment.
    a->SetFilename("/x/A2.edi");  // saved under another name
    views.AdjustWindowMenu(&menu);
    QCOMPARE(Captions(&menu), (QStringList{"/x/b&&c.edi", "/x/A2.edi", "-", "About"}));

    delete a;
    QCOMPARE(updates, 3);
    QCOMPARE(views.WindowByTag(10), nullptr);
    views.AdjustWindowMenu(&menu);
    QCOMPARE(Captions(&menu), (QStringList{"/x/b&&c.edi", "-", "About"}));
    QCOMPARE(menu.actions().last(), about);

    // Hidden explicitly, so that being visible afterwards can only come from the menu entry. b is
    // the newest window left and thus the first action.
    b->hide();
    menu.actions().first()->trigger();
    QVERIFY(b->isVisible());
    QCOMPARE(views.NewFileViewer("/x/d.edi")->property("velmoraTag").toInt(), 12);  // numbers are not reused
    // With a gone, the registry holds b and then d.edi, so index 1 is d.edi.
    delete views.ViewsFile()[1];
    delete b;
  }

  void windowMenuFollowsOpenedAndClosedWindows() {
    const QString invoic = Example("INVOIC_D97A.edi"), delfor = Example("DELFOR_D97A.edi"),
                  desadv = Example("DESADV_D97A.edi");
    for (const QString& f : {invoic, delfor, desadv}) m->OpenFile(f);
    QCOMPARE(m->StatusText(), QString("3 files are open."));
    QCOMPARE(Captions(m->mFenster), (QStringList{desadv, delfor, invoic, "-", "&About"}));
    QCOMPARE(m->mFenster->actions().last(), m->aAbout);

    Window(1)->close();
    // Polled, since a closed window may leave the registry only once the event loop has run.
    QTRY_COMPARE(OpenCount(), 2);
    QCOMPARE(Captions(m->mFenster), (QStringList{desadv, invoic, "-", "&About"}));
    QCOMPARE(m->StatusText(), QString("2 files are open."));

    FontAndStyle().SetLanguage(lDeutsch);
    // Closed from the back: index 0 stays valid whether the registry drops a window at once or
    // later.
    Window(1)->close();
    Window(0)->close();
    QTRY_COMPARE(OpenCount(), 0);
    QCOMPARE(m->StatusText(), QString("Es sind jetzt 0 Dateien vorhanden."));
    QCOMPARE(Captions(m->mFenster), (QStringList{"-", "&About"}));
  }

  void languageSwitchReachesEveryWindow() {
    m->OpenFile(Example("ORDERS_D96A.edi"));
    TfFrameFileViewer* f = Window(0)->Frame();
    QCOMPARE(f->lSearch->text(), QString("search"));
    QCOMPARE(m->File1->title(), QString("&File"));
    QCOMPARE(m->Sprache1->text(), QString("&Deutsch"));

    // Despite its name this toggles: English to German here, and back to English on the second
    // call. The menu entry shows the language one would switch to, so it reads "&Deutsch" while
    // English is active.
    m->aEnglischExecute();
    QCOMPARE(FontAndStyle().Language(), lDeutsch);
    QCOMPARE(m->StatusText(), QString::fromUtf8("Sprache auf deutsch geändert."));
    QCOMPARE(QSettings().value("Sprache").toInt(), 1);
    QCOMPARE(m->File1->title(), QString("&Datei"));
    QCOMPARE(m->Sprache1->text(), QString("&English"));
    QCOMPARE(m->FileOpen1->text(), QString::fromUtf8("Ö&ffnen"));
    QCOMPARE(m->aFontInc->text(), QString::fromUtf8("vergrößern"));
    QCOMPARE(m->EditCopy1->toolTip(), QString("Kopieren"));
    QCOMPARE(f->lSearch->text(), QString("suche"));
    QCOMPARE(f->aReload->text(), QString("Neu Laden"));

    m->aEnglischExecute();
    QCOMPARE(m->StatusText(), QString("Language is now english"));
    QCOMPARE(m->File1->title(), QString("&File"));
    QCOMPARE(f->lSearch->text(), QString("search"));
  }

  void fontSizeReachesEveryWindowAndStartsFromTheDesignSize() {
    m->OpenFile(Example("ORDERS_D96A.edi"));
    TfFrameFileViewer* f = Window(0)->Frame();
    Window(0)->LoadPendingFile();

    m->aFontIncExecute();
    const tFontAndStyle& look = FontAndStyle();
    QCOMPARE(look.FontSize(), 13);
    QCOMPARE(m->StatusText(), QString("Fontsize: 13"));
    QCOMPARE(QSettings().value("Fontsize").toInt(), 13);
    // The expected sizes derive from the measured font height, which differs between machines. The
    // added part is truncated: a height of 21 gives a grid row of 21 + 8 = 29 and a panel of 21 +
    // 25 = 46.
    const int height = QFontMetrics(QFont(look.Fontname(), 13)).height();
    QCOMPARE(look.FontHeight(), height);
    QCOMPARE(look.GridRowHeight(), height + static_cast<int>(0.4 * height));
    QCOMPARE(look.PanelHeight(), height + static_cast<int>(1.2 * height));
    QCOMPARE(f->font().pointSize(), 13);
    QCOMPARE(f->dg->verticalHeader()->defaultSectionSize(), look.GridRowHeight());

    m->aFontDecExecute();
    m->aFontDecExecute();
    QCOMPARE(look.FontSize(), 11);
    QCOMPARE(f->font().pointSize(), 11);

    // A new main window starts from 12 again, whatever size was stored.
    m.reset();
    NewMain();
    QCOMPARE(look.FontSize(), 11);
    // Counting on from the stored 11 would give 12; 13 shows that the new window counts from its
    // own 12. Only look is used here, as f went with the old window.
    m->aFontIncExecute();
    QCOMPARE(look.FontSize(), 13);
  }

  void settingsOkSavesCancelReloads() {
    m->OpenFile(Example("ORDERS_D96A.edi"));
    TfFrameFileViewer* f = Window(0)->Frame();
    Window(0)->LoadPendingFile();
    const message::tTextRow& row = *f->Interchange()->Rows[2];
    tSettingEntry* colours = RowColorSettings();
    // Gives every row colour the same value, so the test need not know which entry applies to the
    // row it looks at.
    auto setAll = [colours](int value) {
      for (tSettingEntry* c : colours->Childs()) c->SetValue(value);
    };
    const QString key = "settings/Velmora/Color of message rows/master";

    QString root;
    // Takes the place of running the dialog: the body acts as the user, and the returned code
    // decides between saving and reloading.
    m->RunSettingsDialog = [&](TfSetting& dialog) {
      root = dialog.tv->topLevelItem(0)->text(0);
      // 0x00FF00 is green whether the outer bytes are read as red and blue or the other way round,
      // so the check does not depend on the byte order.
      setAll(0x00FF00);
      dialog.OnUpdate();  // shows at once in the open windows
      return int(QDialog::Accepted);
    };
    m->aSettingsExecute();
    QCOMPARE(root, QString("Velmora"));
    QCOMPARE(f->RowColor(row), QColor(0, 255, 0));
    QCOMPARE(QSettings().value(key).toInt(), 0x00FF00);

    m->RunSettingsDialog = [&](TfSetting& dialog) {
      setAll(0x0000FF);
      dialog.OnUpdate();
      return int(QDialog::Rejected);
    };
    m->aSettingsExecute();
    // Cancel has to restore three places: the setting in memory, the stored value, which must not
    // have been written, and the colour in the open window.
    QCOMPARE(colours->Childs()[2]->Value().toInt(), 0x00FF00);
    QCOMPARE(QSettings().value(key).toInt(), 0x00FF00);
    QCOMPARE(f->RowColor(row), QColor(0, 255, 0));  // Cancel takes the shown change back at once
  }

  void examplesAreWrittenToTheApplicationDataFolderAndOpened() {
    QUrl opened;
    m->OpenUrl = [&opened](const QUrl& url) {
      opened = url;
      return true;
    };
    m->aExamplesExecute();
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/Edifact_Examples.zip";
    QCOMPARE(opened, QUrl::fromLocalFile(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::span<const std::uint8_t> zip = EmbeddedExamplesZip();
    // Compared byte for byte with the embedded archive, so a truncated or altered copy fails.
    QCOMPARE(file.readAll(), QByteArray(reinterpret_cast<const char*>(zip.data()), static_cast<qsizetype>(zip.size())));

    // No program for zip files: the unpacked examples are offered in the open dialog.
    m->OpenUrl = [](const QUrl&) { return false; };
    QString offered;
    // Answers the open dialog with one file from the folder offered. That folder lies beside the
    // archive and has its name without the extension.
    m->AskOpenFileNames = [&offered](const QString& folder) {
      offered = folder;
      return QStringList{QDir(folder).filePath("ORDERS_D96A.edi")};
    };
    m->aExamplesExecute();
    QCOMPARE(offered, QFileInfo(path).absolutePath() + "/Edifact_Examples");
    // QFileInfo::size() is 0 for a missing file, so this checks both that the example was unpacked
    // and that it has content.
    QVERIFY(QFileInfo(offered + "/ORDERS_D96A.edi").size() > 0);
    QTRY_COMPARE(OpenCount(), 1);
  }

  void startUpParametersOpenFilesAndReportMissingWindows() {
    const QString a = Example("INVOIC_D97A.edi"), b = Example("ORDERS_D96A.edi");
    // init has already made a main window without parameters; it goes before one with parameters
    // is started.
    m.reset();
    NewMain({a, b});
    QTRY_COMPARE(OpenCount(), 2);
    QCOMPARE(Window(0)->Filename(), a);
    QCOMPARE(Window(1)->Filename(), b);

    struct tCase {
      QStringList parameters;
      QString status;
    };
    const tCase cases[] = {
        {{"overview"}, "Not available yet: release comparison"},
        {{"CODE", "/data"}, "Not available yet: code generator"},
        {{"DIR", "/data", "*.edi"}, "Not available yet: folder analysis /data"},
        {{QString(VELMORA_EXAMPLES)}, "Not available yet: folder analysis " + QString(VELMORA_EXAMPLES)},
    };
    for (const tCase& c : cases) {
      m->Parameters = c.parameters;
      // Called directly to run the start-up handling again on the same window with the new
      // parameters.
      m->TimerStartupTimer();
      QCOMPARE(m->StatusText(), c.status);
    }
    // Still the two files from the start: none of the four cases opened a window.
    QCOMPARE(OpenCount(), 2);
  }

  void droppedFilesOpenInOrder() {
    const QString a = Example("REMADV_D96A.edi"), b = Example("ORDRSP_D96A.edi");
    // Both events keep only a pointer to it, so it has to outlive them.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Sent before the drop, as in a real drag, where a widget receives the drop only after
    // accepting the enter event.
    QApplication::sendEvent(m.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m.get(), &drop);
    QTRY_COMPARE(OpenCount(), 2);
    QCOMPARE(Window(0)->Filename(), a);
    QCOMPARE(Window(1)->Filename(), b);
  }

  void storedStyleIsAppliedOnActivationAndUnknownNamesReported() {
    // Only the stored name changes here; FormActivate is what applies it. An unknown name is
    // reported and leaves the active style as it was.
    FontAndStyle().SetStyle("Nope");
    m->FormActivate();
    QCOMPARE(m->StatusText(), QString("Style not found: Nope"));
    QCOMPARE(ActiveStyleName(), QString("Windows"));
    QCOMPARE(m->mStile->actions().size(), 11);

    FontAndStyle().SetStyle("Windows Dark");
    m->FormActivate();
    QCOMPARE(ActiveStyleName(), QString("Windows Dark"));

    QAction* sky = nullptr;
    for (QAction* a : m->mStile->actions())
      if (a->text() == "Sky") sky = a;
    QVERIFY(sky);
    // Goes through the menu action, which must check itself, apply the style and keep its name
    // both in memory and in QSettings.
    sky->trigger();
    QVERIFY(sky->isChecked());
    QCOMPARE(ActiveStyleName(), QString("Sky"));
    QCOMPARE(FontAndStyle().Style(), QString("Sky"));
    QCOMPARE(QSettings().value("Style").toString(), QString("Sky"));
  }

  void unavailableCommandsAreDisabledAndTheVersionIsShown() {
    for (QAction* a : {m->aDirectory, m->aEDIFACTVerzeichnis, m->aEDIFACTGrid, m->aCodeGenerator})
      QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
    QCOMPARE(m->windowTitle(), "Velmora " + m->Version());
    // The version must be exactly four numbers separated by dots, with nothing before or after.
    QVERIFY(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$").match(m->Version()).hasMatch());
    QCOMPARE(m->objectName(), QString("VelmoraMain"));
  }
};

// The test class is declared in a source file, so the moc include below must stay for its slots to
// be found.
VELMORA_GUI_TEST(MainWindowTest)
#include "main_window_test.moc"
