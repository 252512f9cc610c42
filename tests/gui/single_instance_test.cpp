// One instance per user, between two real processes: a later instance started with files
// hands them all over to the running one and ends without a window; a socket left behind
// by a killed instance does not stop the next one; idle connections, several messages in
// one write and a socket of another user leave the listener working.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "base/hand_over.h"
#include "base/single_instance.h"
#include "gui_test.h"

#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// A descriptor connected to the socket at path; -1 when that fails.
int ConnectTo(const QString& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray name = QFile::encodeName(path);
  std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
  if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// Whether the other end closes fd within ms.
bool ClosedWithin(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  char c;
  return poll(&p, 1, ms) == 1 && read(fd, &c, 1) == 0;
}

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

  void idleConnectionsNeitherEndNorBlockTheListener() {
    // More idle connections than the first instance has descriptors (1,024, the usual limit,
    // which it inherits; this process then opens more). They used to end its listening.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_max < 1400) QSKIP("this process may not open 1,400 descriptors");
    limit.rlim_cur = 1024;
    setrlimit(RLIMIT_NOFILE, &limit);
    tRun first(env, {});
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    QTRY_VERIFY_WITH_TIMEOUT(first.Out().contains("EDIFACT releases loaded."), 20000);
    const QString name = QDir(dir.path()).filePath("Velmora-" + QString::number(getuid()));
    std::vector<int> idle;
    for (int i = 0; i < 1200; ++i) {
      const int fd = ConnectTo(name);
      QVERIFY2(fd >= 0, qPrintable(QString("connection %1: %2").arg(i).arg(strerror(errno))));
      idle.push_back(fd);
    }
    tRun later(env, {Example("DELFOR_D97A.edi")});
    QVERIFY(later.Process().waitForFinished(10000));
    QCOMPARE(later.Process().exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(first.Says("file: " + Example("DELFOR_D97A.edi")), 10000);
    // The last ones still open are closed once idle for a few seconds.
    QVERIFY(ClosedWithin(idle.back(), 8000));
    for (int fd : idle) close(fd);
  }

  void everyMessageOfOneWriteIsHandled() {
    tRun first(env, {});
    QTRY_VERIFY_WITH_TIMEOUT(first.Out().contains("EDIFACT releases loaded."), 20000);
    const int fd = ConnectTo(QDir(dir.path()).filePath("Velmora-" + QString::number(getuid())));
    QVERIFY(fd >= 0);
    const QByteArray a = Example("DELFOR_D97A.edi").toUtf8(), b = Example("ORDERS_D96A.edi").toUtf8();
    const std::string both =
        velmora::gui::EncodeHandOver(a.toStdString()) + velmora::gui::EncodeHandOver(b.toStdString());
    QCOMPARE(write(fd, both.data(), both.size()), static_cast<ssize_t>(both.size()));
    char answers[2];
    std::size_t got = 0;
    pollfd p{fd, POLLIN, 0};
    while (got < 2 && poll(&p, 1, 5000) == 1) {
      const ssize_t n = read(fd, answers + got, 2 - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    close(fd);
    QCOMPARE(got, std::size_t{2});
    QTRY_VERIFY_WITH_TIMEOUT(first.Says("2 files are open."), 10000);
    QVERIFY(first.Says("file: " + QString::fromUtf8(a)));
    QVERIFY(first.Says("file: " + QString::fromUtf8(b)));
  }

  void socketOfAnotherUserIsNotTrusted() {
    if (getuid() != 0) QSKIP("needs root, to act as a second user");
    const char* const kUser = "velmora-squat";
    if (!getpwnam(kUser)) QProcess::execute("useradd", {"--no-create-home", "--shell", "/usr/sbin/nologin", kUser});
    const passwd* other = getpwnam(kUser);
    if (!other) QSKIP("cannot create a second user");
    const uid_t otherUid = other->pw_uid;
    const gid_t otherGid = other->pw_gid;
    // No runtime folder: the fallback folder in a shared temporary folder (sticky, open to
    // all, as /tmp), where the other user made the name first, with a socket listening in it.
    QTemporaryDir shared;
    QVERIFY(chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
    const QString squatted = QDir(shared.path()).filePath("Velmora-" + QString::number(getuid()));
    const QString home = dir.filePath("home");
    QVERIFY(QDir().mkpath(home));
    const QByteArray folder = QFile::encodeName(squatted);
    const QByteArray socketName = folder + "/Velmora-" + QByteArray::number(getuid());
    int ready[2];
    QVERIFY(pipe(ready) == 0);
    const pid_t squatter = fork();
    if (squatter == 0) {  // only system calls from here on
      if (setgid(otherGid) != 0 || setuid(otherUid) != 0) _exit(1);
      mkdir(folder.constData(), 0777);
      chmod(folder.constData(), 0777);
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::memcpy(address.sun_path, socketName.constData(), static_cast<std::size_t>(socketName.size()));
      if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 64) != 0) _exit(2);
      chmod(socketName.constData(), 0777);
      if (write(ready[1], "r", 1) != 1) _exit(3);
      for (;;) {  // every connection taken and held: a hand-over to it would be lost
        const int c = accept(fd, nullptr, nullptr);
        if (c >= 0 && write(ready[1], "c", 1) != 1) _exit(4);
      }
    }
    close(ready[1]);
    const std::unique_ptr<void, std::function<void(void*)>> ended(reinterpret_cast<void*>(1), [squatter](void*) {
      kill(squatter, SIGKILL);
      waitpid(squatter, nullptr, 0);
    });
    char c = 0;
    QCOMPARE(read(ready[0], &c, 1), ssize_t{1});
    QCOMPARE(c, 'r');

    QProcessEnvironment bare = env;
    bare.remove("XDG_RUNTIME_DIR");
    bare.insert("TMPDIR", shared.path());
    bare.insert("HOME", home);
    bare.insert("XDG_CACHE_HOME", dir.filePath("cache"));
    {
      tRun first(bare, {});
      QTRY_VERIFY_WITH_TIMEOUT(first.Out().contains("EDIFACT releases loaded."), 20000);
      tRun later(bare, {Example("DELFOR_D97A.edi")});
      QVERIFY(later.Process().waitForFinished(10000));
      QCOMPARE(later.Process().exitCode(), 0);
      QTRY_VERIFY_WITH_TIMEOUT(first.Says("file: " + Example("DELFOR_D97A.edi")), 10000);
      // The socket is in a folder of this user's alone, elsewhere.
      const QString own = dir.filePath("cache/Velmora-" + QString::number(getuid()));
      struct stat st {};
      QVERIFY(lstat(QFile::encodeName(own).constData(), &st) == 0);
      QVERIFY(S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0777) == 0700);
      pollfd p{ready[0], POLLIN, 0};
      QCOMPARE(poll(&p, 1, 0), 0);  // nobody connected to the squatter
    }
    {
      // The same squatter's socket put into the user's own runtime folder: the peer's user
      // is checked, so the program takes the name over instead of handing over to it.
      QTemporaryDir runtime;
      const QString name = QDir(runtime.path()).filePath("Velmora-" + QString::number(getuid()));
      QVERIFY(rename(socketName.constData(), QFile::encodeName(name).constData()) == 0);
      QProcessEnvironment own = env;
      own.insert("XDG_RUNTIME_DIR", runtime.path());
      tRun later(own, {Example("DELFOR_D97A.edi")});  // started with a file: hands over if it trusts
      QTRY_VERIFY_WITH_TIMEOUT(later.Out().contains("EDIFACT releases loaded."), 20000);
      tRun third(own, {Example("ORDERS_D96A.edi")});
      QVERIFY(third.Process().waitForFinished(10000));
      QTRY_VERIFY_WITH_TIMEOUT(later.Says("file: " + Example("ORDERS_D96A.edi")), 10000);
    }
    close(ready[0]);
  }

  // An instance that ends removes its own socket only: one that took the name meanwhile stays.
  void anEndingInstanceLeavesASocketPutInItsPlace() {
    const QString name = velmora::gui::tSingleInstance::ServerName();
    QVERIFY(!name.isEmpty());
    const QByteArray path = QFile::encodeName(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QVERIFY(static_cast<std::size_t>(path.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int other = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    {
      auto first = std::make_unique<velmora::gui::tSingleInstance>();
      QVERIFY(first->Listen());
      ::unlink(path.constData());
      QCOMPARE(::bind(other, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    struct stat st {};
    QVERIFY(::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode));
    ::close(other);
    ::unlink(path.constData());
    // Its own it removes.
    {
      velmora::gui::tSingleInstance alone;
      QVERIFY(alone.Listen());
    }
    QVERIFY(::lstat(path.constData(), &st) != 0);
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
