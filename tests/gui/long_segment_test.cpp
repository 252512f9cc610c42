// The file viewer and a segment of tens of megabytes: the grid, the trees, the finding list,
// the row editor and the segment form lay out a bounded prefix of it, in bounded memory, and
// nothing lets an edit cut the row short.

#include <QFile>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "edifact/edifact.h"
#include "gui_test.h"
#include "message/interchange.h"
#include "message/shown_text.h"
#include "viewer/edi_file_viewer.h"
#include "viewer/frame_file_viewer.h"
#include "viewer/view_vcl.h"
#include "viewer_fixture.h"

#include <string>

using namespace velmora;
using namespace velmora::gui;

namespace {

// Resident memory of this process in MB: now, and the peak since ResetPeak.
long StatusMB(const char* key) {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key))
      return line.mid(static_cast<qsizetype>(strlen(key))).trimmed().split(' ')[0].toLong() / 1024;
  return -1;
}
void ResetPeak() {
  QFile f("/proc/self/clear_refs");
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// A paint device that records the texts drawn on it.
class tTextRecorder : public QPaintDevice {
 public:
  QStringList Texts;
  QPaintEngine* paintEngine() const override { return &fEngine; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
        return 1200;
      case PdmHeight:
        return 40;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
      default:
        return 1;
    }
  }

 private:
  class tEngine : public QPaintEngine {
   public:
    explicit tEngine(QStringList& texts) : QPaintEngine(AllFeatures), fTexts(texts) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { fTexts << item.text(); }
    Type type() const override { return User; }

   private:
    QStringList& fTexts;
  };
  mutable tEngine fEngine{Texts};
};

}  // namespace

class LongSegmentTest : public QObject {
  Q_OBJECT

  edifact::tEDIFact db;
  QTemporaryDir dir;

 private slots:
  void initTestCase() {
    test::PrepareViewer("VelmoraLongSegmentTest", db);
    QVERIFY(dir.isValid());
  }

  void aSegmentOfTensOfMegabytesIsShownCutInBoundedMemory() {
    // 64 MB of free text: laid out whole, one repaint took gigabytes.
    constexpr std::size_t kLong = std::size_t{64} << 20;
    std::string text =
        "UNA:+.? 'UNB+UNOC:3+SENDER+RECEIVER+230214:1200+1'UNH+1+ORDERS:D:96A:UN'BGM+220+PO1+9'FTX+AAI+++";
    const std::size_t start = text.size();
    text.reserve(start + kLong + 64);
    for (std::size_t i = 0; i < kLong; ++i) text.push_back(static_cast<char>('A' + i % 26));
    text += "'UNS+S'UNT+4+1'UNZ+1+1'";
    const QString path = test::WriteFixture(dir, "long.edi", QByteArray::fromStdString(text));
    // The row as read: as far as a segment may go (the file keeps the rest; a save writes it back).
    const std::string ftx = text.substr(start - 10, message::tEdiParser::kMaxSegmentBytes);
    std::string().swap(text);

    auto w = test::OpenViewer(db, path);
    TfFrameFileViewer* frame = w->Frame();
    const message::tInterchange* ic = frame->Interchange();
    int row = -1;
    for (int i = 0; i < ic->Rows.Count(); ++i)
      if (ic->Rows[i]->Tag() == "FTX") row = i;
    QVERIFY(row >= 0);
    QCOMPARE(ic->Rows[row]->Text, ftx);

    const long before = StatusMB("VmRSS:");
    ResetPeak();
    w->resize(1200, 800);
    w->show();
    frame->dg->setCurrentIndex(frame->dg->model()->index(row, 1));
    QTRY_COMPARE(frame->Visualizer()->Row(), ic->Rows[row]);  // the segment form is built
    (void)w->grab();                                          // everything painted
    // The form's working copy holds the values once (64 MB); laid out, the row took gigabytes.
    const long growth = StatusMB("VmHWM:") - before;
    QVERIFY2(growth < 100, qPrintable(QString("showing the row took %1 MB more").arg(growth)));

    // The cell draws its tag, then a prefix of the rest, elided.
    tTextRecorder recorder;
    {
      QPainter p(&recorder);
      QStyleOptionViewItem option;
      option.rect = QRect(0, 0, 1200, 20);
      option.font = frame->dg->font();
      option.palette = frame->dg->palette();
      frame->dg->itemDelegate()->paint(&p, option, frame->dg->model()->index(row, 1));
    }
    QVERIFY2(recorder.Texts.size() >= 2, qPrintable(recorder.Texts.join('|')));
    QCOMPARE(recorder.Texts.first(), QString("FTX"));
    QString rest = recorder.Texts.last();
    QVERIFY2(rest.endsWith(QChar(0x2026)) && rest.size() > 20, qPrintable(rest));
    rest.chop(1);
    QVERIFY(QString::fromStdString(ftx.substr(3, static_cast<std::size_t>(rest.size()))) == rest);

    // Every text shown of the row is its start, cut and marked; the row keeps its bytes.
    const QString display = frame->dg->model()->index(row, 1).data().toString();
    QVERIFY(display.size() <= static_cast<qsizetype>(message::kShownTextBytes) + 1);
    QVERIFY(display.endsWith(QChar(0x2026)));
    QVERIFY(QString::fromStdString(ftx).startsWith(display.chopped(1)));
    QVERIFY(frame->eRowText->isReadOnly());
    QVERIFY(!frame->eRowText->toolTip().isEmpty());
    QCOMPARE(frame->eRowText->text(), display);
    int fields = 0;
    for (auto* ed : frame->myPaintBox->findChildren<QLineEdit*>()) {
      QVERIFY(ed->isReadOnly());
      QVERIFY(ed->text().size() <= static_cast<qsizetype>(message::kShownTextBytes) + 1);
      ++fields;
    }
    QVERIFY(fields > 0);
    QTest::keyClicks(frame->eRowText, "X");
    QVERIFY(!frame->Modified());
    QCOMPARE(ic->Rows[row]->Text, ftx);

    // A row below the bound is edited as before.
    frame->dg->setCurrentIndex(frame->dg->model()->index(row - 1, 1));
    QVERIFY(!frame->eRowText->isReadOnly());
    QCOMPARE(frame->eRowText->text().toStdString(), ic->Rows[row - 1]->Text);
  }

  void prefixesEndAtACharacterBoundary() {
    struct {
      std::string text;
      std::size_t limit;
      std::string prefix;
    } const cases[] = {
        {"abc", 5, "abc"},
        {"abcdef", 3, "abc"},
        {"ab\xC3\xBC"
         "cd",
         3, "ab"},  // ü cut after its first byte
        {"ab\xC3\xBC"
         "cd",
         4, "ab\xC3\xBC"},  // ü whole
        {"a\xE2\x82\xAC"
         "b",
         3, "a"},  // € cut in its middle
        {"\xF0\x9F\x98\x80"
         "x",
         2, ""},  // a four-byte character
    };
    for (const auto& c : cases) QCOMPARE(std::string(message::ShownPrefix(c.text, c.limit)), c.prefix);
  }
};

VELMORA_GUI_TEST(LongSegmentTest)
#include "long_segment_test.moc"
