// What the file window does with an edit typed into the row editor (or made in the segment
// form) but not applied: the title marks it at once, Save and Save As write it, Close, Quit and
// Reload ask before it is lost; and an edit of several segments becomes as many rows.

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "app/velmora_main.h"
#include "app/views.h"
#include "base/font_and_style.h"
#include "base/global_setting.h"
#include "base/guard.h"
#include "base/styles.h"
#include "edifact/edifact.h"
#include "embedded_data.h"
#include "gui_test.h"
#include "message/interchange.h"
#include "viewer/edi_file_viewer.h"
#include "viewer/frame_file_viewer.h"
#include "viewer/view_vcl.h"
#include "viewer_fixture.h"

using namespace velmora;
using namespace velmora::gui;

namespace {

// ORDERS D.96A of six segments, one a line.
const char kOrders[] =
    "UNA:+.? '\n"
    "UNB+UNOC:3+SENDER+RECEIVER+230214:1200+1'\n"
    "UNH+1+ORDERS:D:96A:UN'\n"
    "BGM+220+PO1+9'\n"
    "DTM+137:20230214:102'\n"
    "FTX+AAI+++hello'\n"
    "UNS+S'\n"
    "UNT+6+1'\n"
    "UNZ+1+1'\n";
constexpr int kDTM = 4, kFTX = 5;

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

QString RowText(const TfFrameFileViewer* f, int row) {
  return QString::fromStdString(f->Interchange()->Rows[row]->Text);
}

}  // namespace

class PendingEditTest : public QObject {
  Q_OBJECT

  edifact::tEDIFact db;
  QTemporaryDir dir;
  QStringList errors;

  QString Fixture(const char* name) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(kOrders);
    return path;
  }
  std::unique_ptr<TfEDIFileViewer> Open(const QString& file) { return test::OpenViewer(db, file); }
  static void SelectRow(TfFrameFileViewer* f, int row) { f->dg->setCurrentIndex(f->dg->model()->index(row, 1)); }
  // Types text into the row editor of row, as a user would, and applies nothing.
  static void Type(TfFrameFileViewer* f, int row, const QString& text) {
    SelectRow(f, row);
    f->eRowText->selectAll();
    QTest::keyClicks(f->eRowText, text);
  }

 private slots:
  void initTestCase() {
    test::PrepareViewer("VelmoraPendingEditTest", db);
    QVERIFY(dir.isValid());
    gShowGuardedError = [this](QWidget*, const QString& text) { errors << text; };
  }
  void cleanup() { QVERIFY2(errors.isEmpty(), qPrintable(errors.join("\n"))); }

  // Typed, not applied: marked at once, unmarked when typed back, written by Save and Save As.
  void saveWritesTheTypedEdit() {
    const QString file = Fixture("save.edi");
    auto w = Open(file);
    TfFrameFileViewer* f = w->Frame();
    QCOMPARE(w->windowTitle(), file);
    Type(f, kDTM, "DTM+137:20240102:102");
    QCOMPARE(w->windowTitle(), file + " *");
    QVERIFY(f->Modified());
    Type(f, kDTM, "DTM+137:20230214:102");  // as the row is: nothing to lose
    QCOMPARE(w->windowTitle(), file);
    QVERIFY(!f->Modified());
    Type(f, kDTM, "DTM+137:20240102:102");  // Undo gives the edit up, Redo cannot drop it
    QVERIFY(f->aUndo->isEnabled());
    f->aUndo->trigger();
    QCOMPARE(f->eRowText->text(), QString("DTM+137:20230214:102"));
    QVERIFY(!f->Modified());
    QCOMPARE(f->Interchange()->Changes->Count(), 0);

    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    Type(f, kDTM, "DTM+137:20240102:102");
    f->eRowText->setFocus();
    QTest::keySequence(f->eRowText, QKeySequence("Ctrl+S"));
    QCOMPARE(ReadAll(file), QByteArray(kOrders).replace("20230214:102", "20240102:102"));
    QCOMPARE(w->windowTitle(), file);
    QVERIFY(!f->Modified());

    const QString other = dir.filePath("saved-as.edi");
    f->AskSaveAsName = [&](message::tSaveLayout&) { return other; };
    Type(f, kFTX, "FTX+AAI+++bye");
    f->aSaveAs->trigger();
    QCOMPARE(ReadAll(other), QByteArray(kOrders).replace("20230214:102", "20240102:102").replace("hello", "bye"));
    QCOMPARE(w->windowTitle(), other);
  }

  // Close and Reload ask about a typed edit as about an applied one; No to closing closes
  // without it, Yes saves it first; No to reloading keeps it in the editor.
  void closeAndReloadAskAboutTheTypedEdit() {
    for (const bool save : {false, true}) {
      const QString file = Fixture(save ? "close-yes.edi" : "close-no.edi");
      auto w = Open(file);
      TfFrameFileViewer* f = w->Frame();
      int asked = 0;
      w->AskSaveChanges = [&](const QString&, const QString&) {
        ++asked;
        return save ? tSaveAnswer::Save : tSaveAnswer::Discard;
      };
      Type(f, kDTM, "DTM+137:20240102:102");
      QVERIFY(w->close());
      QCOMPARE(asked, 1);
      QCOMPARE(ReadAll(file).contains("20240102"), save);
    }

    auto w = Open(Fixture("reload.edi"));
    TfFrameFileViewer* f = w->Frame();
    int asked = 0;
    bool answer = false;
    f->AskYesNo = [&](const QString&, const QString&) { return ++asked, answer; };
    Type(f, kDTM, "DTM+137:20240102:102");
    f->aReload->trigger();
    QCOMPARE(asked, 1);
    QCOMPARE(f->eRowText->text(), QString("DTM+137:20240102:102"));
    answer = true;
    f->aReload->trigger();
    QCOMPARE(asked, 2);
    QCOMPARE(f->eRowText->text(), QString("DTM+137:20230214:102"));
    QVERIFY(!f->Modified());
  }

  // Quitting closes the file windows, each asking; a window whose save fails stays open and
  // so does the program.
  void quitAsksAboutTheTypedEdit() {
    const QString file = Fixture("quit.edi");
    TVelmoraMain m;
    m.show();
    QVERIFY(m.FormShowed());
    m.OpenFile(file);
    QCOMPARE(Views().ViewsFile().size(), std::size_t{1});
    TfEDIFileViewer* w = Views().ViewsFile()[0];
    QTRY_VERIFY(!w->OpenFilePending());
    TfFrameFileViewer* f = w->Frame();
    Type(f, kDTM, "DTM+137:20240102:102");
    int asked = 0;
    w->AskSaveChanges = [&](const QString&, const QString&) {
      ++asked;
      return tSaveAnswer::Save;
    };

    f->SetFilename("/proc/quit.edi");  // a save that fails
    QVERIFY(!m.close());
    QCOMPARE(asked, 1);
    QCOMPARE(errors.size(), 1);
    errors.clear();
    QVERIFY(w->isVisible());
    QCOMPARE(RowText(f, kDTM), QString("DTM+137:20240102:102"));  // applied by the save, kept

    f->SetFilename(file);
    QVERIFY(m.close());
    QCOMPARE(asked, 2);
    QVERIFY(ReadAll(file).contains("DTM+137:20240102:102'"));
    QTRY_VERIFY(Views().ViewsFile().empty());
  }

  // Two segments typed into one row are two rows: counted by the trailer, saved as shown,
  // taken back whole by one Undo; the row clicked next is the one the user meant.
  void twoSegmentsTypedBecomeTwoRows() {
    const QString file = Fixture("split.edi");
    auto w = Open(file);
    TfFrameFileViewer* f = w->Frame();
    const int rows = f->Interchange()->Rows.Count();
    Type(f, kDTM, "DTM+137:20240102:102'FTX+AAI+++new");
    QTest::keyClick(f->eRowText, Qt::Key_Return);
    QCOMPARE(f->dg->model()->rowCount(), rows + 1);
    QCOMPARE(f->dg->model()->index(kDTM, 1).data().toString(), QString("DTM+137:20240102:102"));
    QCOMPARE(f->dg->model()->index(kDTM + 1, 1).data().toString(), QString("FTX+AAI+++new"));
    QCOMPARE(f->dg->currentIndex().row(), kDTM);
    QVERIFY(!f->Interchange()->Valid);
    QVERIFY2(QString::fromStdString(f->Interchange()->Errors()).contains("Number of Segments is wrong: 7 instead of 6"),
             f->Interchange()->Errors().c_str());

    f->aUndo->trigger();
    QCOMPARE(f->dg->model()->rowCount(), rows);
    QCOMPARE(RowText(f, kDTM), QString("DTM+137:20230214:102"));
    QVERIFY(f->Interchange()->Valid);
    Type(f, kFTX, "FTX+AAI+++typed");
    QVERIFY(!f->aRedo->isEnabled());
    f->aRedo->trigger();
    QCOMPARE(f->eRowText->text(), QString("FTX+AAI+++typed"));
    f->aUndo->trigger();  // the typing
    QVERIFY(f->aRedo->isEnabled());
    f->aRedo->trigger();  // the split
    QCOMPARE(f->dg->model()->rowCount(), rows + 1);
    f->aSave->trigger();
    QCOMPARE(ReadAll(file), QByteArray(kOrders).replace("20230214:102'\n", "20240102:102'\nFTX+AAI+++new'\n"));

    // Left by a click on a row below: the row clicked stays the one selected, moved down.
    Type(f, kDTM, "DTM+137:20240102:102'FTX+AAI+++one more");
    SelectRow(f, kFTX + 1);  // the FTX read from the file
    QCOMPARE(f->dg->model()->rowCount(), rows + 2);
    QCOMPARE(f->dg->currentIndex().row(), kFTX + 2);
    QCOMPARE(f->SelectedRow(), kFTX + 2);
    QCOMPARE(f->eRowText->text(), QString("FTX+AAI+++hello"));
  }

  // A value given in the segment form that holds delimiters is written released: the row
  // stays one segment and reads the value back.
  void formValuesAreReleased() {
    const QString file = Fixture("form.edi");
    auto w = Open(file);
    TfFrameFileViewer* f = w->Frame();
    SelectRow(f, kFTX);
    f->Visualizer()->ShowRow(f->Interchange()->Rows[kFTX], f->sbSegments, static_cast<tSegmentFormBox*>(f->myPaintBox));
    QLineEdit* text = nullptr;
    for (QLineEdit* e : f->myPaintBox->findChildren<QLineEdit*>())
      if (e->text() == "hello") text = e;
    QVERIFY(text);
    text->selectAll();
    QTest::keyClicks(text, "it's 1+1:2?");  // the field not left: Save takes it as it stands
    QCOMPARE(f->eRowText->text(), QString("FTX+AAI+++it?'s 1?+1?:2?"
                                          "?"));
    QCOMPARE(w->windowTitle(), file + " *");
    f->aSave->trigger();
    QCOMPARE(f->Interchange()->Rows.Count(), 9);
    QVERIFY(f->Interchange()->Valid);
    QVERIFY(
        ReadAll(file).contains("\nFTX+AAI+++it?'s 1?+1?:2?"
                               "?'\nUNS+S'"));
  }
};

VELMORA_GUI_TEST(PendingEditTest)
#include "pending_edit_test.moc"
