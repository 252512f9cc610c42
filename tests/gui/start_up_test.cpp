// Opening from the start: command-line texts (names with colons, the search form), the open
// dialog and drops with such names, the parameters a later instance hands over, how a file
// was read (EBCDIC said so), and a failed open counted as such.

#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

#include "app/setting_dialog.h"
#include "app/velmora_main.h"
#include "app/views.h"
#include "base/font_and_style.h"
#include "base/global_setting.h"
#include "base/guard.h"
#include "gui_test.h"
#include "message/ebcdic_converter.h"
#include "message/interchange.h"
#include "viewer/edi_file_viewer.h"
#include "viewer/frame_file_viewer.h"

using namespace velmora;
using namespace velmora::gui;
using velmora::test::Example;

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

int OpenCount() {
  return static_cast<int>(Views().ViewsFile().size());
}

TfEDIFileViewer* Window(int i) {
  return Views().ViewsFile()[static_cast<std::size_t>(i)];
}

// The rows the window read from its file (0 when it read none).
int RowsOf(TfEDIFileViewer* w) {
  w->LoadPendingFile();
  const message::tInterchange* ic = w->Frame()->Interchange();
  return ic ? ic->Rows.Count() : 0;
}

}  // namespace

class StartUpTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TVelmoraMain> m;
  QStringList errors;
  QTemporaryDir dir;
  QString colonName;  // an interchange whose name has colons, as a time stamp gives it

  QString In(const QString& name) const { return dir.filePath(name); }

 private slots:
  void initTestCase() {
    QVERIFY(dir.isValid());
    colonName = In("invoice_2024-01-01T12:30.edi");
    for (const QString& name : {colonName, In("a.edi"), In("a.edi:search:x"), In("b:search:c.edi")})
      QVERIFY(QFile::copy(Example("INVOIC_D97A.edi"), name));
  }

  void init() {
    QSettings().clear();
    FontAndStyle().Load();
    tGlobalSetting::Setting().Load();
    errors.clear();
    m = std::make_unique<TVelmoraMain>();
    m->Parameters.clear();
    m->AskYesNo = [](const QString&, const QString&) { return true; };
    gShowGuardedError = [this](QWidget*, const QString& text) { errors << text; };
    m->OpenUrl = [](const QUrl&) { return true; };
    m->show();
    QVERIFY(m->FormShowed());
  }

  void cleanup() {
    m.reset();
    QCOMPARE(OpenCount(), 0);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join("\n")));
  }

  // Names are relative to the fixture folder; "" for no split.
  void openTextSearchesOnlyAfterAnExistingName_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("parameter");
    QTest::newRow("colons in an existing name") << "invoice_2024-01-01T12:30.edi"
                                                << ""
                                                << "";
    QTest::newRow("search") << "a.edi:search:NAD+BY"
                            << "a.edi"
                            << "NAD+BY";
    QTest::newRow("search text with colons") << "a.edi:search:DTM+137:2024:102"
                                             << "a.edi"
                                             << "DTM+137:2024:102";
    QTest::newRow("colon name searched") << "invoice_2024-01-01T12:30.edi:search:UNH"
                                         << "invoice_2024-01-01T12:30.edi"
                                         << "UNH";
    QTest::newRow("whole text a file") << "a.edi:search:x"
                                       << ""
                                       << "";
    QTest::newRow("name with the word in it") << "b:search:c.edi:search:UNH"
                                              << "b:search:c.edi"
                                              << "UNH";
    QTest::newRow("another word") << "a.edi:find:NAD"
                                  << ""
                                  << "";
    QTest::newRow("name missing") << "missing.edi:search:NAD"
                                  << ""
                                  << "";
    QTest::newRow("no text colon") << "a.edi:search"
                                   << ""
                                   << "";
  }

  void openTextSearchesOnlyAfterAnExistingName() {
    QFETCH(QString, text);
    QFETCH(QString, file);
    QFETCH(QString, parameter);
    QString name, operation, found;
    const bool split = TVelmoraMain::SplitOpenText(In(text), name, operation, found);
    QCOMPARE(split, !file.isEmpty());
    QCOMPARE(name, In(file.isEmpty() ? text : file));
    QCOMPARE(operation, QString(split ? "search" : ""));
    QCOMPARE(found, parameter);
  }

  // The command line, the open dialog and a drop all open the file of the colon name.
  void colonNamesOpenFromEveryWay() {
    m->AskOpenFileNames = [this](const QString&) { return QStringList{colonName}; };
    m->Parameters = {colonName};
    m->TimerStartupTimer();
    m->FileOpen1Execute();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(colonName)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m.get(), &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m.get(), &drop);
    QTRY_COMPARE(OpenCount(), 3);
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(Window(i)->Filename(), colonName);
      QVERIFY2(RowsOf(Window(i)) > 10, qPrintable(QString::number(i)));
    }
  }

  void colonNameWithSearchLandsOnTheRow() {
    m->OpenFile(colonName + ":search:NAD+BY");
    QCOMPARE(OpenCount(), 1);
    QCOMPARE(Window(0)->Filename(), colonName);
    QVERIFY(RowsOf(Window(0)) > 10);
    const int row = Window(0)->Frame()->dg->currentIndex().row();
    QVERIFY(Window(0)->Frame()->Interchange()->Rows[row]->Text.find("NAD+BY") != std::string::npos);
  }

  // What a later instance hands over is worked like a command line: every file, in order.
  void handedOverParametersOpenEveryFile() {
    const QStringList files = {Example("ORDERS_D96A.edi"), colonName, In("a.edi")};
    m->CopyDataOpenFile({files[0], files[1], files[2] + ":search:UNH"});
    QCOMPARE(OpenCount(), 3);
    for (int i = 0; i < 3; ++i) QCOMPARE(Window(i)->Filename(), files[i]);
    QCOMPARE(m->StatusText(), QString("3 files are open."));
  }

  // Every caption that stayed in the other language, in both languages and after switching.
  void captionsFollowTheLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("captions");  // folder item, styles, grid, tabs, group, a setting
    QTest::newRow("English") << int(lEnglisch)
                             << QStringList{"Folder analysis", "Styles", "Level",   "Line",
                                            "Segment",         "log",    "Group 1", "Color of message rows"};
    QTest::newRow("German") << int(lDeutsch)
                            << QStringList{"Verzeichnis", "Stile",     "Ebene",    "Zeile",
                                           "Segment",     "Protokoll", "Gruppe 1", "Farben der Nachrichtenzeilen"};
  }

  void captionsFollowTheLanguage() {
    QFETCH(int, language);
    QFETCH(QStringList, captions);
    m->OpenFileNamed(In("a.edi"));
    QVERIFY(RowsOf(Window(0)) > 10);
    // Switched to from the other language, so that nothing stays from the start.
    FontAndStyle().SetLanguage(language == int(lDeutsch) ? lEnglisch : lDeutsch);
    m->aEnglischExecute();
    QCOMPARE(int(FontAndStyle().Language()), language);
    TfFrameFileViewer* f = Window(0)->Frame();
    const QAbstractItemModel* grid = f->dg->model();
    const QModelIndex group = f->tvInt->model()->index(0, 0, f->tvInt->model()->index(0, 0));
    TfSetting settings(m.get());
    settings.InitScreen();
    const QStringList shown = {m->aDirectory->text(),
                               m->mStile->title(),
                               grid->headerData(0, Qt::Horizontal).toString(),
                               grid->headerData(1, Qt::Horizontal).toString(),
                               f->pc->tabText(0),
                               f->pc->tabText(1),
                               group.data().toString(),
                               settings.tv->topLevelItem(0)->child(0)->text(0)};
    QCOMPARE(shown, captions);
  }

  // An EBCDIC interchange beginning with UNB (no digits) is converted and said to be; a
  // "Müller" typed into it is refused on saving as EBCDIC, and file and edit stay.
  void ebcdicFileIsNamedAndUnencodableEditsRefused() {
    const QString path = In("orders.ebc");
    const QByteArray bytes = QByteArray::fromStdString(
        message::tEBCDICConverter::FromASCII("UNB+UNOB:1+S+R+240101:1200+1'NAD+BY+++X'UNZ+1+1'"));
    {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(bytes);
    }
    m->OpenFileNamed(path);
    TfEDIFileViewer* w = Window(0);
    QCOMPARE(RowsOf(w), 3);
    TfFrameFileViewer* f = w->Frame();
    QCOMPARE(w->statusBar()->currentMessage(), QString("Read as EBCDIC EDIFACT"));
    QCOMPARE(f->cbEncodingLoad->currentText(), QString("EBCDIC EDIFACT"));
    QCOMPARE(QString::fromStdString(f->Interchange()->Rows[1]->Text), QString("NAD+BY+++X"));

    f->Interchange()->UpdateRow(1, "NAD+BY+++M\xC3\xBCller");
    f->aSave->trigger();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains("\"\xC3\xBC\" (U+00FC) has no EBCDIC code"), qPrintable(errors[0]));
    errors.clear();
    QCOMPARE(ReadAll(path), bytes);
    QCOMPARE(f->Interchange()->Changes->Pending(), 1);
    QCOMPARE(QString::fromStdString(f->Interchange()->Rows[1]->Text), QString::fromUtf8("NAD+BY+++Müller"));
    f->Interchange()->Changes->ClearData();  // closing asks nothing
  }

  // A file that cannot be read leaves its window, but it is not counted as an open file.
  void failedOpenIsNotCountedAsOpen() {
    m->OpenFileNamed(In("missing.edi"));
    QTRY_COMPARE(errors.size(), 1);
    errors.clear();
    QVERIFY(Window(0)->LoadFailed());
    QCOMPARE(m->StatusText(), QString("0 files are open; 1 file could not be read."));
    m->OpenFileNamed(In("a.edi"));
    QVERIFY(RowsOf(Window(1)) > 10);
    QCOMPARE(m->StatusText(), QString("1 file is open; 1 file could not be read."));
  }
};

VELMORA_GUI_TEST(StartUpTest)
#include "start_up_test.moc"
