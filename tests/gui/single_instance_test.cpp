// One instance per user, between two real processes: a later instance started with files
// hands them all over to the running one and ends without a window; a socket left behind
// by a killed instance does not stop the next one.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "gui_test.h"

using velmora::test::Example;

namespace {

// A program run whose status lines are collected (VELMORA_ECHO_STATUS).
class tRun {
 public:
  tRun(const QProcessEnvironment& env, const QStringList& args, const QString& folder = QString()) {
    fProcess.setProcessEnvironment(env);
    fProcess.setProcessChannelMode(QProcess::SeparateChannels);
    if (!folder.isEmpty()) fProcess.setWorkingDirectory(folder);
    fProcess.start(VELMORA_GUI_BINARY, args);
  }
  ~tRun() {
    if (fProcess.state() != QProcess::NotRunning) {
      fProcess.kill();
      fProcess.waitForFinished(5000);
    }
  }
  QString Out() {
    fOut += QString::fromUtf8(fProcess.readAllStandardOutput());
    return fOut;
  }
  bool Says(const QString& line) { return Out().split('\n').contains(line); }
  QProcess& Process() { return fProcess; }

 private:
  QProcess fProcess;
  QString fOut;
};

}  // namespace

class SingleInstanceTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  QProcessEnvironment env;

 private slots:
  void initTestCase() {
    QVERIFY(dir.isValid());
    env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", dir.path());
    env.insert("TMPDIR", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("VELMORA_ECHO_STATUS", "1");
  }

  void laterInstanceHandsEveryFileOverAndEnds() {
    tRun first(env, {});
    QTRY_VERIFY_WITH_TIMEOUT(first.Out().contains("EDIFACT releases loaded."), 20000);

    // Started in the examples folder with relative names, the first with a search, and a
    // name with colons.
    QTemporaryDir files;
    const QString colonName = files.filePath("invoice_2024-01-01T12:30.edi");
    QVERIFY(QFile::copy(Example("INVOIC_D97A.edi"), colonName));
    QElapsedTimer clock;
    clock.start();
    tRun second(env, {"INVOIC_D97A.edi:search:NAD", "ORDERS_D96A.edi", colonName}, VELMORA_EXAMPLES);
    QVERIFY(second.Process().waitForFinished(10000));
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(second.Process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.Process().exitCode(), 0);
    QVERIFY2(!second.Out().contains("EDIFACT"), qPrintable(second.Out()));  // no main window of its own

    const QString handed = QDir(VELMORA_EXAMPLES).absoluteFilePath("INVOIC_D97A.edi");
    QTRY_VERIFY_WITH_TIMEOUT(first.Says("3 files are open."), 10000);
    QVERIFY2(first.Says("file: " + handed + ":search:NAD"), qPrintable(first.Out()));
    QVERIFY(first.Says("op: search param: NAD"));
    QVERIFY(first.Says("file: " + QDir(VELMORA_EXAMPLES).absoluteFilePath("ORDERS_D96A.edi")));
    QVERIFY(first.Says("file: " + colonName));
  }

  void instanceStartedWithoutParametersLeavesTheNameToTheFirst() {
    tRun first(env, {});
    QTRY_VERIFY_WITH_TIMEOUT(first.Out().contains("EDIFACT releases loaded."), 20000);
    tRun plain(env, {});  // starts normally, with a window of its own
    QTRY_VERIFY_WITH_TIMEOUT(plain.Out().contains("EDIFACT releases loaded."), 20000);
    tRun later(env, {Example("DELFOR_D97A.edi")});
    QVERIFY(later.Process().waitForFinished(10000));
    QTRY_VERIFY_WITH_TIMEOUT(first.Says("file: " + Example("DELFOR_D97A.edi")), 10000);
    QVERIFY(!plain.Out().contains("DELFOR"));
  }

  void twentyHandOversInARowKeepTheFirstAlive() {
    // EDIFACT and fixed-record files by turns, each under its own name (an open name asks first).
    QTemporaryDir files;
    QStringList names;
    for (int i = 0; i < 20; ++i) {
      const QString source = Example(i % 2 ? "VDA4905.txt" : "ORDERS_D96A.edi");
      names << files.filePath(QString("file%1%2").arg(i).arg(i % 2 ? ".txt" : ".edi"));
      QVERIFY(QFile::copy(source, names.last()));
    }
    tRun first(env, {});
    QTRY_VERIFY_WITH_TIMEOUT(first.Out().contains("EDIFACT releases loaded."), 20000);
    for (const QString& name : names) {  // one after the other, without waiting for the first
      tRun later(env, {name});
      QVERIFY(later.Process().waitForFinished(10000));
      QCOMPARE(later.Process().exitCode(), 0);
    }
    QTRY_VERIFY_WITH_TIMEOUT(first.Says("20 files are open."), 30000);
    QTest::qWait(500);
    QCOMPARE(first.Process().state(), QProcess::Running);
    for (const QString& name : names) QVERIFY2(first.Says("file: " + name), qPrintable(name));
  }

  void socketLeftByAKilledInstanceIsTakenOver() {
    {
      tRun crashed(env, {});
      QTRY_VERIFY_WITH_TIMEOUT(crashed.Out().contains("EDIFACT releases loaded."), 20000);
      crashed.Process().kill();
      QVERIFY(crashed.Process().waitForFinished(5000));
    }
    // The killed instance left its socket behind.
    QCOMPARE(QDir(dir.path()).entryList({"Velmora-*"}, QDir::System).size(), 1);
    tRun next(env, {});
    QTRY_VERIFY_WITH_TIMEOUT(next.Out().contains("EDIFACT releases loaded."), 20000);
    tRun later(env, {Example("DESADV_D97A.edi")});
    QVERIFY(later.Process().waitForFinished(10000));
    QCOMPARE(later.Process().exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(next.Says("file: " + Example("DESADV_D97A.edi")), 10000);
  }
};

VELMORA_GUI_TEST(SingleInstanceTest)
#include "single_instance_test.moc"
