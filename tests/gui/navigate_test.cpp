// Moving between findings and rows in the file viewer, offscreen: next and previous error over
// the whole file, the finding lists that lead to their rows, going to a line as velmora-cli
// check numbers it, and the keyboard: Tab into the editor and the form, F2, moves with Ctrl,
// the focus frame.

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "base/font_and_style.h"
#include "base/styles.h"
#include "edifact/edifact.h"
#include "gui_test.h"
#include "message/interchange.h"
#include "viewer/edi_file_viewer.h"
#include "viewer/frame_file_viewer.h"
#include "viewer/view_vcl.h"
#include "viewer_fixture.h"

using namespace velmora;
using namespace velmora::gui;

namespace {

// One ORDERS D.96A message a line each segment; n its reference. 12 segments.
QByteArray Message(int n, const QByteArray& quantity = "5") {
  const QByteArray ref = QByteArray::number(n);
  return "UNH+" + ref + "+ORDERS:D:96A:UN'\nBGM+220+PO" + ref + "+9'\nDTM+137:20230214:102'\nNAD+BY+123::9'\n" +
         "CTA+IC+:MARY'\nNAD+SU+456::9'\nCTA+PD+:JOHN'\nLIN+1++4000000000017:EN'\nQTY+21:" + quantity +
         "'\nUNS+S'\nCNT+2:1'\nUNT+12+" + ref + "'\n";
}

// An interchange of messages 1 to count; bad: the messages whose quantity is not a number.
QByteArray Interchange(int count, const QList<int>& bad) {
  QByteArray b = "UNA:+.? 'UNB+UNOC:3+SENDER+RECEIVER+230214:1200+1'\n";
  for (int i = 1; i <= count; ++i) b += Message(i, bad.contains(i) ? "5X" : "5");
  return b + "UNZ+" + QByteArray::number(count) + "+1'\n";
}

// The row of the QTY of message n of Interchange (UNA and UNB first, 12 rows a message).
int QtyRow(int n) {
  return 2 + (n - 1) * 12 + 8;
}

QStringList Entries(const QListWidget* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  return texts;
}

}  // namespace

class NavigateTest : public QObject {
  Q_OBJECT

 private:
  edifact::tEDIFact db;
  QTemporaryDir dir;

  // A window with the file loaded, shown and active.
  std::unique_ptr<TfEDIFileViewer> Open(const QString& file) {
    auto w = test::OpenViewer(db, file);
    w->resize(1200, 700);
    w->show();
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w.get())) qWarning("window not active");
    return w;
  }
  QString Fixture(const char* name, const QByteArray& bytes) { return test::WriteFixture(dir, name, bytes); }
  static int Current(const TfFrameFileViewer* f) { return f->dg->currentIndex().row(); }
  // The rows the grid shows highlighted.
  static QList<int> Highlighted(const TfFrameFileViewer* f) {
    QList<int> rows;
    for (const QModelIndex& i : f->dg->selectionModel()->selectedRows(1)) rows << i.row();
    return rows;
  }

 private slots:
  void initTestCase() {
    test::PrepareViewer("VelmoraNavigateTest", db);
    FontAndStyle().SetLanguage(lEnglisch);
    QVERIFY(dir.isValid());
  }

  // About 10 MB, one bad value in message 12,345: one key press from the top reaches it.
  void oneKeyReachesTheOnlyErrorOfABigFile() {
    const QByteArray bytes = Interchange(55000, {12345});
    QVERIFY(bytes.size() > 10'000'000);
    auto w = Open(Fixture("big.edi", bytes));
    TfFrameFileViewer* f = w->Frame();
    QCOMPARE(Current(f), 0);
    f->dg->setFocus();
    QTest::keyClick(f->dg, Qt::Key_F8);
    QCOMPARE(Current(f), QtyRow(12345));
    QCOMPARE(f->eRowText->text(), QString("QTY+21:5X"));
    // The line as the check numbers it: UNA and UNB share line 1, then a segment a line.
    const int line = 1 + (12345 - 1) * 12 + 9;
    QCOMPARE(w->statusBar()->currentMessage(), QString("error 1 of 1, line %1").arg(line));
    QTRY_VERIFY(f->dg->viewport()->rect().contains(f->dg->visualRect(f->dg->currentIndex()).center()));
  }

  // Forward and back over errors in three messages, wrapping at either end; the toolbar's
  // actions and the keys do the same.
  void nextAndPreviousErrorWrap() {
    auto w = Open(Fixture("three.edi", Interchange(6, {2, 3, 5})));
    TfFrameFileViewer* f = w->Frame();
    f->dg->setFocus();
    const struct {
      Qt::KeyboardModifiers mods;
      int row;
      const char* status;
    } steps[] = {
        {Qt::NoModifier, QtyRow(2), "error 1 of 3, line 22"},
        {Qt::NoModifier, QtyRow(3), "error 2 of 3, line 34"},
        {Qt::NoModifier, QtyRow(5), "error 3 of 3, line 58"},
        {Qt::NoModifier, QtyRow(2), "error 1 of 3, line 22 (from the top again)"},
        {Qt::ShiftModifier, QtyRow(5), "error 3 of 3, line 58 (from the bottom again)"},
        {Qt::ShiftModifier, QtyRow(3), "error 2 of 3, line 34"},
    };
    for (const auto& s : steps) {
      QTest::keyClick(f->dg, Qt::Key_F8, s.mods);
      QCOMPARE(Current(f), s.row);
      QCOMPARE(w->statusBar()->currentMessage(), QString(s.status));
    }
    f->aNextError->trigger();
    QCOMPARE(Current(f), QtyRow(5));
    f->aPreviousError->trigger();
    QCOMPARE(Current(f), QtyRow(3));
    // A file without findings says so and stays.
    auto valid = Open(Fixture("valid.edi", Interchange(2, {})));
    valid->Frame()->aNextError->trigger();
    QCOMPARE(Current(valid->Frame()), 0);
    QCOMPARE(valid->statusBar()->currentMessage(), QString("No errors or warnings in the file"));
  }

  // The list of the message shown: an entry per finding with the line velmora-cli check
  // prints; clicked or chosen with Enter it selects its row, and the list stays as it is.
  void findingListLeadsToTheRowsAtTheChecksLines() {
    // All on one line but the second message, whose QTY is split over two lines.
    QByteArray bytes = Interchange(3, {1, 2});
    bytes.replace("\n", "");
    bytes.replace("QTY+21:5X'UNS+S'CNT+2:1'UNT+12+2'", "\nQTY+21:\n5X'UNS+S'CNT+2:1'UNT+12+2'\n");
    const QString path = Fixture("lines.edi", bytes);
    auto w = Open(path);
    TfFrameFileViewer* f = w->Frame();
    // The group's list: both errors with their lines.
    const QModelIndex group = f->tvInt->model()->index(0, 0, f->tvInt->model()->index(0, 0));
    f->tvInt->setFocus();
    f->tvInt->setCurrentIndex(group);
    const QStringList entries = Entries(f->MDError);
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[0], QString("Group 1"));
    QVERIFY2(entries[1].startsWith("line 1: error 37 QTY[1]/C186/6060: "), qPrintable(entries[1]));
    QVERIFY2(entries[2].startsWith("line 3: error 37 QTY[1]/C186/6060: "), qPrintable(entries[2]));
    // The same lines as the check prints.
    QProcess cli;
    cli.start(VELMORA_CLI, {"check", path});
    QVERIFY(cli.waitForFinished(60000));
    const QString printed = QString::fromUtf8(cli.readAllStandardOutput());
    QVERIFY2(printed.contains(path + ":1:") && printed.contains(path + ":3:"), qPrintable(printed));
    QCOMPARE(printed.count(QRegularExpression("error 37 ")), 2);

    // Clicked: the second message's QTY; Enter on the first entry: the first message's.
    QListWidgetItem* second = f->MDError->item(2);
    QTest::mouseClick(f->MDError->viewport(), Qt::LeftButton, {}, f->MDError->visualItemRect(second).center());
    QCOMPARE(Current(f), QtyRow(2));
    QTest::qWait(400);  // the tree follows the row after 300 ms: the list stays
    QCOMPARE(Entries(f->MDError), entries);
    QCOMPARE(f->dg->hasFocus(), false);
    f->MDError->setCurrentRow(1);
    QTest::keyClick(f->MDError, Qt::Key_Return);
    QCOMPARE(Current(f), QtyRow(1));
    QCOMPARE(f->eRowText->text(), QString("QTY+21:5X"));
    // The line mode of the grid shows the same lines.
    emit f->dg->horizontalHeader()->sectionClicked(0);
    QCOMPARE(f->PosText(*f->Interchange()->Rows[QtyRow(2)]), QString("2"));
    QCOMPARE(f->PosText(*f->Interchange()->Rows[QtyRow(2) + 1]), QString("3"));
  }

  // Ctrl+G asks for a line and selects the row beginning there, or the one it is part of.
  void goToLineSelectsTheRowOfTheLine() {
    QByteArray bytes = Interchange(2, {});
    bytes.replace("BGM+220+PO2+9'", "BGM+220+\nPO2+9'");  // row 15 spans lines 15 and 16
    auto w = Open(Fixture("goto.edi", bytes));
    TfFrameFileViewer* f = w->Frame();
    int asked = 0, proposed = 0, last = 0;
    f->AskLine = [&](int current, int lastLine) {
      proposed = current;
      last = lastLine;
      return asked;
    };
    const struct {
      int line, row;
    } cases[] = {{1, 0}, {2, 2}, {14, 14}, {15, 15}, {16, 15}, {17, 16}, {27, 26}, {500, 26}};
    f->dg->setFocus();
    for (const auto& c : cases) {
      asked = c.line;
      QTest::keyClick(f->dg, Qt::Key_G, Qt::ControlModifier);
      QCOMPARE(Current(f), c.row);
    }
    QCOMPARE(last, 27);      // UNZ
    QCOMPARE(proposed, 27);  // the line of the row selected before
    asked = 0;               // cancelled: nothing moves
    QTest::keyClick(f->dg, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(Current(f), 26);
    QVERIFY(f->dg->hasFocus());
  }

  // Tab leaves the grid for the row editor and goes on into the form's fields; F2 goes to the
  // editor; moves with Ctrl take the highlight along, and an edit goes to that row.
  void keyboardReachesEditorAndFormAndCtrlMovesTheHighlight() {
    auto w = Open(Fixture("keys.edi", Interchange(2, {})));
    TfFrameFileViewer* f = w->Frame();
    f->GoToRow(3);  // BGM
    QTest::qWait(400);
    f->dg->setFocus();
    QTest::keyClick(f->dg, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f->eRowText);
    QTest::keyClick(f->eRowText, Qt::Key_Tab);
    QWidget* field = QApplication::focusWidget();
    QVERIFY2(field && f->myPaintBox->isAncestorOf(field), field ? field->metaObject()->className() : "none");
    QTest::keyClick(field, Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    QVERIFY(next != field && f->myPaintBox->isAncestorOf(next));
    f->dg->setFocus();
    QTest::keyClick(f->dg, Qt::Key_F2);
    QCOMPARE(QApplication::focusWidget(), f->eRowText);

    f->dg->setFocus();
    QTest::keyClick(f->dg, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(Current(f), 4);
    QCOMPARE(Highlighted(f), QList<int>{4});
    QTest::keyClick(f->dg, Qt::Key_End, Qt::ControlModifier);
    const int last = f->Interchange()->Rows.Count() - 1;
    QCOMPARE(Current(f), last);
    QCOMPARE(Highlighted(f), QList<int>{last});
    QTest::keyClick(f->dg, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(f->dg, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(f->dg, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(Highlighted(f), QList<int>{2});
    QTest::keyClick(f->dg, Qt::Key_F2);
    f->eRowText->setText("UNH+1+ORDERS:D:96A:UN:EAN008");
    QTest::keyClick(f->eRowText, Qt::Key_Return);
    QCOMPARE(QString::fromStdString(f->Interchange()->Rows[2]->Text), QString("UNH+1+ORDERS:D:96A:UN:EAN008"));
  }

  // The current row of the grid with focus has a frame of dark and light lines, whatever the
  // style's highlight; a pane with focus has a border in the highlight colour. Without focus
  // neither.
  void focusFrameShowsInEveryStyle() {
    auto w = Open(Fixture("frame.edi", Interchange(1, {})));
    TfFrameFileViewer* f = w->Frame();
    f->GoToRow(3);
    const QRect cell = f->dg->visualRect(f->dg->currentIndex());
    auto framed = [&] {
      const QImage shot = f->dg->viewport()->grab().toImage();
      const QPoint top(cell.center().x(), cell.top()), inner(cell.center().x(), cell.top() + 1);
      return shot.pixelColor(top) == QColor(Qt::white) && shot.pixelColor(inner) == QColor(Qt::black);
    };
    auto bordered = [](QWidget* pane) {
      const QImage shot = pane->grab().toImage();
      return shot.pixelColor(0, shot.height() / 2) == QApplication::palette().color(QPalette::Highlight);
    };
    const QString before = ActiveStyleName();
    for (const QString& style : StyleNames()) {
      QVERIFY(ApplyStyle(style));
      f->dg->setFocus();
      QTRY_VERIFY2(framed() && bordered(f->dg), qPrintable(style));
      QVERIFY2(!bordered(f->tvInt), qPrintable(style));
      f->tvInt->setFocus();
      QTRY_VERIFY2(!framed() && bordered(f->tvInt), qPrintable(style));
      f->MDError->setFocus();
      QTRY_VERIFY2(bordered(f->MDError) && !bordered(f->tvInt), qPrintable(style));
    }
    ApplyStyle(before);
  }
};

VELMORA_GUI_TEST(NavigateTest)
#include "navigate_test.moc"
