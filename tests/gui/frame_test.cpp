// The file viewer frame, offscreen: rows grid, trees, error texts, segment form, row editing,
// undo, reload, save and save as, search, header modes, layout switches.

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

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
#include "viewer/tree_models.h"
#include "viewer/view_vcl.h"
#include "viewer_fixture.h"

using namespace velmora;
using namespace velmora::gui;

namespace {

QString Example(const char* name) {
  return QString(VELMORA_EXAMPLES) + "/" + name;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// A small ORDERS D.96A on one line: two parties with a contact each, one line item.
const char kOrders[] =
    "UNA:+.? 'UNB+UNOC:3+SENDER+RECEIVER+230214:1200+1'UNH+1+ORDERS:D:96A:UN'BGM+220+PO1+9'"
    "DTM+137:20230214:102'NAD+BY+123::9'CTA+IC+:J\xFCrgen'NAD+SU+456::9'CTA+PD+:MARY'"
    "LIN+1++4000000000017:EN'QTY+21:5'UNS+S'UNT+11+1'UNZ+1+1'";

}  // namespace

class FrameTest : public QObject {
  Q_OBJECT

 private:
  edifact::tEDIFact db;
  QTemporaryDir dir;

  // A window with the file loaded, as after its first activation.
  std::unique_ptr<TfEDIFileViewer> Open(const QString& file) { return test::OpenViewer(db, file); }
  QString Fixture(const char* name, const QByteArray& bytes) { return test::WriteFixture(dir, name, bytes); }
  static void SelectRow(TfFrameFileViewer* f, int row) { f->dg->setCurrentIndex(f->dg->model()->index(row, 1)); }

 private slots:
  void initTestCase() {
    test::PrepareViewer("VelmoraFrameTest", db);
    QVERIFY(dir.isValid());
  }

  void gridShowsEveryRowWithItsColours() {
    auto w = Open(Fixture("orders.edi", kOrders));
    TfFrameFileViewer* f = w->Frame();
    QAbstractItemModelTester tester(f->dg->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    const message::tInterchange& ic = *f->Interchange();
    QVERIFY(ic.Valid);
    QCOMPARE(f->dg->model()->rowCount(), ic.Rows.Count());
    QCOMPARE(f->dg->model()->index(5, 1).data().toString(), QString("NAD+BY+123::9"));
    QCOMPARE(f->dg->model()->headerData(0, Qt::Horizontal).toString(), QString("Level"));
    // By cardinality, odd shades by line number, selector rows by iteration.
    QCOMPARE(f->RowColor(*ic.Rows[1]), QColor(234, 234, 234));  // UNB, structure, odd line
    QCOMPARE(f->RowColor(*ic.Rows[2]), QColor(225, 237, 247));  // UNH, master, even line
    QCOMPARE(f->RowColor(*ic.Rows[3]), QColor(216, 231, 243));  // BGM, master, odd line
    QCOMPARE(f->RowColor(*ic.Rows[5]), QColor(224, 255, 255));  // NAD BY, selector iteration 0
    QCOMPARE(f->RowColor(*ic.Rows[7]), QColor(240, 255, 255));  // NAD SU, selector iteration 1
    QCOMPARE(f->PosText(*ic.Rows[7]), QString(":2:1 #1"));
  }

  void treesAndErrorTexts() {
    for (bool broken : {false, true}) {
      QByteArray bytes = kOrders;
      if (broken) bytes.replace("QTY+21:5", "QTY+21:5X");
      auto w = Open(Fixture("trees.edi", bytes));
      TfFrameFileViewer* f = w->Frame();
      QAbstractItemModelTester interchangeTester(f->tvInt->model(),
                                                 QAbstractItemModelTester::FailureReportingMode::QtTest);
      QAbstractItemModelTester messageTester(f->tvMsg->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
      const QAbstractItemModel* ints = f->tvInt->model();
      const QModelIndex root = ints->index(0, 0);
      QVERIFY(root.isValid());
      QCOMPARE(root.data().toString(), QString("trees.edi"));
      QCOMPARE(root.data(trImage).toInt(), broken ? 2 : 1);
      const QModelIndex msg = ints->index(0, 0, ints->index(0, 0, root));
      QCOMPARE(ints->index(0, 0, root).data().toString(), QString("Group 1"));
      QCOMPARE(msg.data().toString(), QString("ORDERS D.96A"));
      QCOMPARE(msg.data(trImage).toInt(), broken ? 8 : 7);
      QCOMPARE(f->tvInt->currentIndex(), msg);  // the first message is shown
      const QModelIndex top = f->tvMsg->model()->index(0, 0);
      QCOMPARE(top.data().toString(), QString("ORDERS"));
      QCOMPARE(top.data(trImage).toInt(), broken ? 8 : 7);
      // The row with the finding: its error text, red; the message tree node of QTY marked.
      SelectRow(f, 10);
      QCOMPARE(f->RowError->toPlainText(),
               broken ? QString("error 37 QTY[1]/C186/6060: Value 5X is not a number") : QString());
      QTest::qWait(400);  // the segment form and the tree mark follow after 300 ms
      const QModelIndex node = f->tvMsg->currentIndex();
      QVERIFY(node.isValid());
      QCOMPARE(node.data().toString(), QString("QTY [C10]"));
      QCOMPARE(node.data(trImage).toInt(), broken ? 20 : 19);
      QStringList listed;
      for (int i = 0; i < f->MDError->count(); ++i) listed << f->MDError->item(i)->text();
      QVERIFY(listed.join('\n').contains(broken ? "not a number" : ""));
    }
  }

  // Only the message shown has its tree: a row of another message selected shows that
  // message, its tree made with the row's node and the node's error.
  void rowOfAnotherMessageShowsThatMessagesTree() {
    QByteArray second = QByteArray(kOrders).mid(QByteArray(kOrders).indexOf("UNH"));
    second = second.left(second.indexOf("UNZ")).replace("QTY+21:5", "QTY+21:5X");
    second.replace("UNH+1", "UNH+2").replace("UNT+11+1", "UNT+11+2");
    QByteArray bytes = kOrders;
    bytes.insert(bytes.indexOf("UNZ"), second);
    bytes.replace("UNZ+1", "UNZ+2");
    auto w = Open(Fixture("two.edi", bytes));
    TfFrameFileViewer* f = w->Frame();
    const QAbstractItemModel* ints = f->tvInt->model();
    const QModelIndex group = ints->index(0, 0, ints->index(0, 0));
    QCOMPARE(ints->rowCount(group), 2);
    QCOMPARE(f->tvInt->currentIndex(), ints->index(0, 0, group));
    QCOMPARE(f->tvMsg->model()->index(0, 0).data(trImage).toInt(), 7);
    SelectRow(f, 21);  // the QTY row of the second message
    QTest::qWait(400);
    QCOMPARE(f->tvInt->currentIndex(), ints->index(1, 0, group));
    QCOMPARE(f->tvMsg->model()->index(0, 0).data(trImage).toInt(), 8);
    const QModelIndex node = f->tvMsg->currentIndex();
    QVERIFY(node.isValid());
    QCOMPARE(node.data().toString(), QString("QTY [C10]"));
    QCOMPARE(node.data(trImage).toInt(), 20);
    f->tvInt->setCurrentIndex(ints->index(0, 0, group));  // and back: the first message's tree again
    QCOMPARE(f->tvMsg->model()->index(0, 0).data(trImage).toInt(), 7);
  }

  void segmentFormFollowsTheSelectedRow() {
    auto w = Open(Fixture("form.edi", kOrders));
    TfFrameFileViewer* f = w->Frame();
    SelectRow(f, 4);  // DTM+137:20230214:102
    SelectRow(f, 5);  // quick moves build only the last row's form
    QTest::qWait(400);
    QCOMPARE(f->Visualizer()->Row(), f->Interchange()->Rows[5]);
    const auto fields = f->myPaintBox->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(fields.size() >= 5);
    auto* qualifier = f->myPaintBox->findChild<QComboBox*>("3035");
    QVERIFY(qualifier);
    QCOMPARE(qualifier->currentData().toString(), QString("BY"));
    QCOMPARE(qualifier->currentText(), QString("BY"));
    QCOMPARE(qualifier->currentData(Qt::UserRole + 1).toString(), QString("Buyer"));  // the list names them
    QVERIFY(f->myPaintBox->width() > 100 && f->myPaintBox->height() > 100);

    // A value edited in the form goes into the row editor, not yet into the row.
    auto* party = f->myPaintBox->findChild<QLineEdit*>("3039");
    QVERIFY(party);
    party->selectAll();
    QTest::keyClicks(party, "999");
    QCOMPARE(f->eRowText->text(), QString("NAD+BY+999::9"));
    QVERIFY(f->bRowEditOK->isVisibleTo(f));
    QCOMPARE(f->Interchange()->Changes->Count(), 0);
    f->bRowEditOKClick();
    QCOMPARE(QString::fromStdString(f->Interchange()->Rows[5]->Text), QString("NAD+BY+999::9"));
    QCOMPARE(f->Interchange()->Changes->Count(), 1);

    // Numeric codes in the order of their values.
    SelectRow(f, 4);
    QTest::qWait(400);
    auto* dateQualifier = f->myPaintBox->findChild<QComboBox*>("2005");
    QVERIFY(dateQualifier && dateQualifier->count() > 100);
    for (int i = 2; i < dateQualifier->count() && dateQualifier->itemData(i).toString() != "ZZZ"; ++i)
      QVERIFY2(dateQualifier->itemData(i - 1).toString().toInt() < dateQualifier->itemData(i).toString().toInt(),
               qPrintable(dateQualifier->itemText(i)));
    QCOMPARE(dateQualifier->currentData().toString(), QString("137"));
  }

  void rowEditorOkCancelUndoAndLeavingARow() {
    auto w = Open(Fixture("edit.edi", kOrders));
    TfFrameFileViewer* f = w->Frame();
    message::tInterchange& ic = *f->Interchange();
    SelectRow(f, 10);
    f->eRowText->setText("QTY+21:5X");
    QVERIFY(f->bRowEditOK->isVisibleTo(f));
    QVERIFY(f->aUndo->isEnabled());  // it would give the typing up
    f->bRowEditCancelClick();
    QVERIFY(!f->bRowEditOK->isVisibleTo(f));
    QCOMPARE(f->eRowText->text(), QString("QTY+21:5"));
    QCOMPARE(ic.Changes->Count(), 0);

    f->eRowText->setText("QTY+21:5X");
    f->bRowEditOKClick();
    QVERIFY(!ic.Valid);
    QCOMPARE(QString::fromStdString(ic.Rows[10]->Error), QString("C186.6060\tValue 5X is not a number"));
    QVERIFY(f->aUndo->isEnabled());
    f->aUndoExecute();
    QVERIFY(ic.Valid);
    QCOMPARE(QString::fromStdString(ic.Rows[10]->Text), QString("QTY+21:5"));

    // Moving to another row applies a pending edit.
    SelectRow(f, 4);
    f->eRowText->setText("DTM+137:20230215:102");
    SelectRow(f, 6);
    QCOMPARE(QString::fromStdString(ic.Rows[4]->Text), QString("DTM+137:20230215:102"));
    QCOMPARE(ic.Changes->Count(), 1);  // the undone change is forgotten by the next edit
    QCOMPARE(ic.Changes->ReDoCount(), 0);
  }

  void reloadAsksBeforeLosingChanges() {
    auto w = Open(Fixture("reload.edi", kOrders));
    TfFrameFileViewer* f = w->Frame();
    int asked = 0;
    bool answer = false;
    f->AskYesNo = [&](const QString& text, const QString&) {
      ++asked;
      return answer && text.contains("lost");
    };
    f->aReloadExecute();  // no changes: no question
    QCOMPARE(asked, 0);
    SelectRow(f, 4);
    f->eRowText->setText("DTM+137:20230215:102");
    f->bRowEditOKClick();
    f->aReloadExecute();  // No keeps everything, the history too
    QCOMPARE(asked, 1);
    QCOMPARE(f->Interchange()->Changes->Count(), 1);
    answer = true;
    f->aReloadExecute();
    QCOMPARE(asked, 2);
    QCOMPARE(f->Interchange()->Changes->Count(), 0);
    QCOMPARE(QString::fromStdString(f->Interchange()->Rows[4]->Text), QString("DTM+137:20230214:102"));
  }

  // What fails through the window's own actions and closing shows its error and leaves the
  // window and its data as they were.
  void failuresKeepTheWindowAndItsData() {
    QStringList errors;
    const auto saved = gShowGuardedError;
    gShowGuardedError = [&](QWidget*, const QString& text) { errors << text; };
    const QString file = Fixture("failing.edi", kOrders);
    auto w = Open(file);
    TfFrameFileViewer* f = w->Frame();
    const int rows = f->Interchange()->Rows.Count();
    SelectRow(f, 4);
    f->eRowText->setText("DTM+137:20230215:102");
    f->bRowEditOKClick();

    QVERIFY(QFile::remove(file));  // reload of a file that is gone, the edit given up
    f->AskYesNo = [](const QString&, const QString&) { return true; };
    f->aReload->trigger();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.last().contains("Cannot open"), qPrintable(errors.last()));
    QCOMPARE(f->Interchange()->Rows.Count(), rows);
    QCOMPARE(f->Interchange()->Changes->Count(), 1);
    QCOMPARE(f->dg->model()->rowCount(), rows);

    f->SetFilename(dir.filePath("gone/failing.edi"));  // save into a folder that is gone
    f->aSave->trigger();
    QCOMPARE(errors.size(), 2);
    QCOMPARE(f->Interchange()->Changes->Count(), 1);
    f->SetFilename("/proc/failing.edi");  // and into one nobody may write to, root included
    f->aSave->trigger();
    QCOMPARE(errors.size(), 3);
    QCOMPARE(f->Interchange()->Changes->Count(), 1);

    w->AskSaveChanges = [](const QString&, const QString&) { return tSaveAnswer::Save; };
    QVERIFY(!w->close());  // the save on closing fails: the window stays with its edit
    QCOMPARE(errors.size(), 4);
    QCOMPARE(QString::fromStdString(f->Interchange()->Rows[4]->Text), QString("DTM+137:20230215:102"));

    // A file that cannot be read (here a folder) opened in a new window: the error, an empty window.
    TfEDIFileViewer unreadable;
    unreadable.setAttribute(Qt::WA_DeleteOnClose, false);
    unreadable.Init(&db);
    unreadable.ShowFile(dir.path());
    QTRY_COMPARE(errors.size(), 5);
    QVERIFY(unreadable.isVisible());
    QCOMPARE(unreadable.Frame()->Interchange()->Rows.Count(), 0);
    gShowGuardedError = saved;
  }

  // The keys of a file window: Enter and Escape in the row editor, F3 and Shift+F3 through the
  // rows holding the search text (wrapping, a miss marked), a title that marks changes.
  void keysAndTheModifiedMarker() {
    const QString file = Fixture("keys.edi", kOrders);
    auto w = Open(file);
    TfFrameFileViewer* f = w->Frame();
    f->UpdateEditState();
    QCOMPARE(w->windowTitle(), file);
    SelectRow(f, 4);
    f->eRowText->setText("DTM+137:20230215:102");
    QTest::keyClick(f->eRowText, Qt::Key_Return);
    QCOMPARE(QString::fromStdString(f->Interchange()->Rows[4]->Text), QString("DTM+137:20230215:102"));
    QCOMPARE(w->windowTitle(), file + " *");
    SelectRow(f, 5);
    f->eRowText->setText("NAD+XX");
    QTest::keyClick(f->eRowText, Qt::Key_Escape);
    QVERIFY(!f->bRowEditOK->isVisibleTo(f));  // given up, not left pending
    QCOMPARE(f->eRowText->text(), QString("NAD+BY+123::9"));
    QCOMPARE(QString::fromStdString(f->Interchange()->Rows[5]->Text), QString("NAD+BY+123::9"));
    f->aSave->trigger();
    QCOMPARE(w->windowTitle(), file);

    // Undo and reload keep the user's place.
    SelectRow(f, 6);
    f->eRowText->setText("CTA+IC+:JOHN");
    f->bRowEditOKClick();
    SelectRow(f, 1);
    f->aUndo->trigger();
    QCOMPARE(f->dg->currentIndex().row(), 6);
    // The only edit undone: nothing to save or undo, the edit to redo.
    QVERIFY(!f->aUndo->isEnabled());
    QVERIFY(f->aRedo->isEnabled());
    QCOMPARE(w->windowTitle(), file);
    f->aRedo->trigger();
    QCOMPARE(QString::fromStdString(f->Interchange()->Rows[6]->Text), QString("CTA+IC+:JOHN"));
    QCOMPARE(w->windowTitle(), file + " *");
    QVERIFY(f->aUndo->isEnabled() && !f->aRedo->isEnabled());
    SelectRow(f, 9);
    f->AskYesNo = [](const QString&, const QString&) { return true; };
    f->aReload->trigger();
    QCOMPARE(f->dg->currentIndex().row(), 9);

    f->eSearch->setText("nad+");  // any case
    SelectRow(f, 0);
    f->aFindNext->trigger();
    QCOMPARE(f->dg->currentIndex().row(), 5);
    f->aFindNext->trigger();
    QCOMPARE(f->dg->currentIndex().row(), 7);
    f->aFindNext->trigger();  // wraps to the first
    QCOMPARE(f->dg->currentIndex().row(), 5);
    f->aFindPrevious->trigger();
    QCOMPARE(f->dg->currentIndex().row(), 7);
    f->eSearch->setText("nowhere");
    f->aFindNext->trigger();
    QCOMPARE(f->dg->currentIndex().row(), 7);
    QCOMPARE(w->statusBar()->currentMessage(), QString("not found: nowhere"));
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    f->dg->setFocus();
    f->aFind->trigger();
    QCOMPARE(QApplication::focusWidget(), f->eSearch);
    QCOMPARE(f->eSearch->selectedText(), QString("nowhere"));
  }

  void saveAndSaveAsInEveryEncoding() {
    // One line of Latin-1: read one character per byte, saved back byte for byte.
    const QString file = Fixture("save.edi", kOrders);
    auto w = Open(file);
    TfFrameFileViewer* f = w->Frame();
    message::tInterchange& ic = *f->Interchange();
    QCOMPARE(ic.Encoding_Load, message::ediEnc_ASCII);
    QCOMPARE(f->cbEncodingLoad->currentText(), QString("Latin-1 (Windows-1252)"));  // what was detected
    QCOMPARE(f->cbEncodingSave->currentText(), QString("auto"));                    // UTF-8 unless chosen otherwise
    f->cbEncodingSave->setCurrentIndex(message::ediEnc_ASCII);
    emit f->cbEncodingSave->activated(message::ediEnc_ASCII);
    f->aSaveExecute();
    QCOMPARE(ReadAll(file), QByteArray(kOrders));  // nothing edited: the same bytes

    // Typed without OK: Save and Save As apply it first.
    SelectRow(f, 4);
    f->eRowText->setText("DTM+137:20230216:102");
    f->aSaveExecute();
    QVERIFY(ReadAll(file).contains("DTM+137:20230216:102'"));
    f->eRowText->setText("DTM+137:20230215:102");
    const QString copy = dir.filePath("copy.edi");
    f->AskSaveAsName = [&](message::tSaveLayout&) { return copy; };
    f->aSaveAsExecute();
    QVERIFY(ReadAll(copy).contains("DTM+137:20230215:102'"));
    QCOMPARE(f->Filename(), copy);

    // The save encodings.
    const QByteArray latin = ReadAll(copy);
    struct Case {
      message::tEDIEncoding enc;
      QByteArray expected;
    } cases[] = {
        {message::ediEnc_ASCII, latin},
        {message::ediEnc_UTF8, QString::fromLatin1(latin).toUtf8()},  // no byte-order mark the file had not
    };
    for (const Case& c : cases) {
      f->cbEncodingSave->setCurrentIndex(static_cast<int>(c.enc));
      emit f->cbEncodingSave->activated(static_cast<int>(c.enc));
      const QString out = dir.filePath(QString("enc%1.edi").arg(static_cast<int>(c.enc)));
      f->AskSaveAsName = [&](message::tSaveLayout&) { return out; };
      f->aSaveAsExecute();
      QCOMPARE(ReadAll(out), c.expected);
    }
    // EBCDIC cannot hold the "ü" of "Jürgen": refused, nothing written, the name kept.
    f->cbEncodingSave->setCurrentIndex(message::ediEnc_EBCDIC);
    emit f->cbEncodingSave->activated(message::ediEnc_EBCDIC);
    const QString ebcdic = dir.filePath("enc3.edi");
    f->AskSaveAsName = [&](message::tSaveLayout&) { return ebcdic; };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, f->aSaveAsExecute());
    QVERIFY(!QFile::exists(ebcdic));
    QCOMPARE(f->Filename(), dir.filePath("enc2.edi"));
    // The layout chosen in the dialog: a segment a line.
    f->cbEncodingSave->setCurrentIndex(message::ediEnc_ASCII);
    emit f->cbEncodingSave->activated(message::ediEnc_ASCII);
    const QString lines = dir.filePath("lines.edi");
    f->AskSaveAsName = [&](message::tSaveLayout& layout) {
      layout = message::slOneSegmentPerLine;
      return lines;
    };
    f->aSaveAsExecute();
    QCOMPARE(ReadAll(lines).count('\n'), f->Interchange()->Rows.Count());
    // A cancelled dialog changes nothing.
    f->AskSaveAsName = [](message::tSaveLayout&) { return QString(); };
    const QString before = f->Filename();
    f->aSaveAsExecute();
    QCOMPARE(f->Filename(), before);
  }

  void searchHeaderModesAndSwitches() {
    auto w = Open(Fixture("search.edi", kOrders));
    TfFrameFileViewer* f = w->Frame();
    f->Search("NAD+SU");
    QCOMPARE(f->dg->currentIndex().row(), 7);
    f->Search("NAD+SU");  // again: the same row, the search starts at the current one
    QCOMPARE(f->dg->currentIndex().row(), 7);
    f->Search("nowhere");
    QCOMPARE(f->dg->currentIndex().row(), 7);

    const char* heads[] = {"Line", "Msg", "Card", "Level"};
    for (const char* h : heads) {
      f->dg->horizontalHeader()->sectionClicked(0);
      QCOMPARE(f->dg->model()->headerData(0, Qt::Horizontal).toString(), QString(h));
      if (QString(h) == "Line") QCOMPARE(f->dg->model()->index(0, 0).data().toString(), QString("1"));
    }
    f->dg->horizontalHeader()->sectionClicked(1);
    QCOMPARE(f->ViewMode(), 1);

    f->DoShowTree(false);
    QVERIFY(!f->aMarkTreeNode->isChecked());
    f->DoShowTree(true);
    QVERIFY(!f->aMarkTreeNode->isChecked());
    f->tvMsg->setCurrentIndex(f->tvMsg->model()->index(0, 0));
    f->aMarkTreeNode->trigger();  // switched on: the current row's node at once
    QVERIFY(f->aMarkTreeNode->isChecked());
    QVERIFY(f->tvMsg->currentIndex().data().toString().startsWith("NAD"));
    f->DoShowForm(false);
    QVERIFY(!f->pc->isVisibleTo(f));
  }

  void formFieldsStayReadableInEveryStyle() {
    QByteArray bad(kOrders);
    bad.replace("QTY+21:5'", "QTY+21:5X'");
    auto w = Open(Fixture("styles.edi", bad));
    TfFrameFileViewer* f = w->Frame();
    SelectRow(f, 10);
    QTest::qWait(400);  // the form is built for the light style first
    for (const char* style : {"Windows Dark", "Sky", "Windows"}) {
      QVERIFY(ApplyStyle(style));
      w->AdjustScreenToFontSize();
      QTest::qWait(400);
      auto* quantity = f->myPaintBox->findChild<QLineEdit*>("6060");   // "5X": invalid
      auto* qualifier = f->myPaintBox->findChild<QComboBox*>("6063");  // mandatory
      QVERIFY(quantity && qualifier);
      const QPalette window = QApplication::palette();
      const QColor invalid = quantity->palette().color(QPalette::Base);
      const QColor mandatory = qualifier->palette().color(QPalette::Button);
      // Distinct from a plain field, the style's own lightness kept, the text readable on it.
      QVERIFY2(invalid != window.color(QPalette::Base) && mandatory != window.color(QPalette::Base), style);
      QCOMPARE(invalid.lightness() < 128, window.color(QPalette::Base).lightness() < 128);
      for (QWidget* field : std::initializer_list<QWidget*>{quantity, qualifier}) {
        const QPalette p = field->palette();
        const int contrast = std::abs(p.color(QPalette::Text).lightness() - p.color(QPalette::Base).lightness());
        QVERIFY2(contrast > 100, style);
      }
    }
  }

  void ctrlEndShowsTheLastRow() {
    // Enough rows that the last is out of view at first.
    QByteArray big = "UNB+UNOC:3+S+R+230214:1200+1'UNH+1+ORDERS:D:96A:UN'BGM+220+PO1+9'";
    for (int i = 0; i < 300; ++i) big += "FTX+AAI+++line " + QByteArray::number(i) + "'";
    big += "UNT+303+1'UNZ+1+1'";
    auto w = Open(Fixture("long.edi", big));
    w->resize(900, 500);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    TfFrameFileViewer* f = w->Frame();
    f->dg->setFocus();
    QTest::keyClick(f->dg, Qt::Key_End, Qt::ControlModifier);
    const int last = f->dg->model()->rowCount() - 1;
    QCOMPARE(f->dg->currentIndex().row(), last);
    QTRY_VERIFY(f->dg->viewport()->rect().contains(f->dg->visualRect(f->dg->currentIndex()).center()));
    QCOMPARE(f->eRowText->text(), QString("UNZ+1+1"));
  }

  void editedMessageHeaderRebuildsTheTrees() {
    auto w = Open(Fixture("unh.edi", kOrders));
    TfFrameFileViewer* f = w->Frame();
    QAbstractItemModelTester tester(f->tvMsg->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(f->tvMsg->model()->rowCount() > 0);
    SelectRow(f, 2);
    f->eRowText->setText("UNH+1+XXXXXX:D:96A:UN");
    f->bRowEditOKClick();
    // No type of that name: no tree, and none of the old nodes left behind.
    QCOMPARE(f->tvMsg->model()->rowCount(), 0);
    const QAbstractItemModel* ints = f->tvInt->model();
    const QString message = ints->index(0, 0, ints->index(0, 0, ints->index(0, 0))).data().toString();
    QVERIFY2(message.contains("XXXXXX"), qPrintable(message));
    f->aUndo->trigger();
    QTRY_VERIFY(f->tvMsg->model()->rowCount() > 0);
  }

  void emptyFileAndFixedRecords() {
    auto empty = Open(Fixture("empty.edi", QByteArray()));
    QCOMPARE(empty->Frame()->dg->model()->rowCount(), 1);
    QCOMPARE(empty->Frame()->dg->model()->index(0, 1).data().toString(), QString());

    auto vda = Open(Example("VDA4905.txt"));
    TfFrameFileViewer* f = vda->Frame();
    QVERIFY(f->Interchange()->IsVDA);
    QCOMPARE(f->dg->font().family(), FontAndStyle().BlockFontName());
    QCOMPARE(f->eRowText->font().family(), FontAndStyle().BlockFontName());
  }

  void languageTexts() {
    auto w = Open(Fixture("lang.edi", kOrders));
    FontAndStyle().SetLanguage(lDeutsch);
    w->AdjustScreenToFontSize();
    QCOMPARE(w->Frame()->aReload->text(), QString("Neu Laden"));
    QCOMPARE(w->Frame()->lSearch->text(), QString("suche"));
    FontAndStyle().SetLanguage(lEnglisch);
    w->AdjustScreenToFontSize();
    QCOMPARE(w->Frame()->aReload->text(), QString("reload"));
  }
};

VELMORA_GUI_TEST(FrameTest)
#include "frame_test.moc"
