// The file viewer never loses or hides the user's file, offscreen: a window whose file was not
// read has nothing to save, a file changed on disk by someone else is not overwritten unasked
// and is offered for reloading, saves keep links, owners and permissions, and a FIFO or device
// is refused at once instead of freezing the program.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/font_and_style.h"
#include "base/global_setting.h"
#include "base/guard.h"
#include "edifact/edifact.h"
#include "embedded_data.h"
#include "gui_test.h"
#include "message/interchange.h"
#include "viewer/edi_file_viewer.h"
#include "viewer/frame_file_viewer.h"
#include "viewer_fixture.h"

using namespace velmora;
using namespace velmora::gui;

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "(unreadable)";
  return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

struct stat StatOf(const QString& path) {
  struct stat st {};
  ::lstat(QFile::encodeName(path).constData(), &st);
  return st;
}

const char kOrders[] =
    "UNB+UNOC:3+SENDER+RECEIVER+230214:1200+1'UNH+1+ORDERS:D:96A:UN'BGM+220+PO1+9'"
    "DTM+137:20230214:102'NAD+BY+123::9'UNS+S'UNT+6+1'UNZ+1+1'";

// The process acts as the user nobody (its effective ids) while this lives: as a second user
// would. Active() false when the test does not run as root.
class tSecondUser {
 public:
  tSecondUser() {
    const passwd* pw = ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
    if (!pw) return;
    fGroups.resize(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    ::getgroups(static_cast<int>(fGroups.size()), fGroups.data());
    fActive = ::setgroups(0, nullptr) == 0 && ::setegid(pw->pw_gid) == 0 && ::seteuid(pw->pw_uid) == 0;
  }
  ~tSecondUser() {
    if (!fActive) return;
    [[maybe_unused]] const int back = ::seteuid(0) + ::setegid(0) + ::setgroups(fGroups.size(), fGroups.data());
  }
  bool Active() const { return fActive; }

 private:
  bool fActive = false;
  std::vector<gid_t> fGroups;
};

}  // namespace

class FileSafetyTest : public QObject {
  Q_OBJECT

 private:
  edifact::tEDIFact db;
  QStringList errors;  // what the guard showed
  std::function<void(QWidget*, const QString&)> savedShowError;

  std::unique_ptr<TfEDIFileViewer> Window(const QString& file) {
    auto w = std::make_unique<TfEDIFileViewer>();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->Init(&db);
    w->SetFilename(file);
    return w;
  }
  // A window with the file read, as after its first activation; a failure goes to errors.
  std::unique_ptr<TfEDIFileViewer> Open(const QString& file) {
    auto w = Window(file);
    Guarded(w.get(), [&] { w->Frame()->doEinlesen(); });
    return w;
  }
  static void Edit(TfFrameFileViewer* f, int row, const QString& text) {
    f->dg->setCurrentIndex(f->dg->model()->index(row, 1));
    f->eRowText->setText(text);
    f->bRowEditOKClick();
  }

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    FontAndStyle().Load();
    tGlobalSetting::Setting().SetRootName("Velmora");
    RowColorSettings();
    tGlobalSetting::Setting().Load();
    db.LoadFromMemory(EmbeddedDataFile());
    savedShowError = gShowGuardedError;
    gShowGuardedError = [this](QWidget*, const QString& text) { errors << text; };
  }
  void cleanupTestCase() { gShowGuardedError = savedShowError; }
  void init() { errors.clear(); }

  // A file that could not be read leaves a window with nothing to save: Save and Save As are
  // off, and neither the action nor its key writes over the file. The window says so and a
  // reload, once the file can be read, brings it.
  void aFileNotReadHasNothingToSave() {
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString unreadable = dir.filePath("unreadable.edi");
    WriteAll(unreadable, kOrders);
    ::chmod(QFile::encodeName(unreadable).constData(), 0600);
    const QString missing = dir.filePath("missing.edi");
    struct Case {
      QString file;
      bool asSecondUser;  // root reads every file: the unreadable one is tried as another user
      QString error;
    } cases[] = {
        {missing, false, "Cannot open " + missing + ": No such file or directory"},
        {unreadable, true, "Cannot open " + unreadable + ": Permission denied"},
    };
    for (const Case& c : cases) {
      errors.clear();
      auto w = Window(c.file);
      TfFrameFileViewer* f = w->Frame();
      {
        std::optional<tSecondUser> user;
        if (c.asSecondUser && ::geteuid() == 0) {
          user.emplace();
          if (!user->Active()) QSKIP("needs the user nobody to read as a second user");
        } else if (c.asSecondUser) {
          ::chmod(QFile::encodeName(c.file).constData(), 0);
        }
        Guarded(w.get(), [&] { f->doEinlesen(); });
        QCOMPARE(errors, QStringList{c.error});
        QVERIFY(!f->FileLoaded());
        QVERIFY(!f->aSave->isEnabled() && !f->aSaveAs->isEnabled());
        QCOMPARE(w->windowTitle(), c.file + " (not read)");
        f->aSave->trigger();
        f->aSaveExecute();  // what the key would run: nothing
        f->aSaveAsExecute();
      }
      QCOMPARE(QFile::exists(c.file), c.file != missing);
      if (c.file != missing) {
        ::chmod(QFile::encodeName(c.file).constData(), 0600);
        QCOMPARE(ReadAll(c.file), QByteArray(kOrders));
        Guarded(w.get(), [&] { f->aReloadExecute(); });  // readable now
        QVERIFY(f->FileLoaded() && f->aSave->isEnabled());
        QCOMPARE(w->windowTitle(), c.file);
      }
    }

    // A reload or save that fails after a file was read keeps what is shown, edits included.
    errors.clear();
    const QString file = dir.filePath("read.edi");
    WriteAll(file, kOrders);
    auto w = Open(file);
    TfFrameFileViewer* f = w->Frame();
    Edit(f, 3, "DTM+137:20230215:102");
    QFile::remove(file);
    f->AskYesNo = [](const QString&, const QString&) { return true; };
    Guarded(w.get(), [&] { f->aReloadExecute(); });
    QCOMPARE(errors.size(), 1);
    QVERIFY(f->FileLoaded() && f->aSave->isEnabled());
    QCOMPARE(QString::fromStdString(f->Interchange()->Rows[3]->Text), QString("DTM+137:20230215:102"));
    QCOMPARE(f->dg->model()->rowCount(), 8);
  }

  // Someone else changed the file: Save asks (overwrite, reload, cancel) instead of writing
  // over it; a change or removal without unsaved edits is offered for reloading in a bar, and
  // the viewer's own saves offer nothing.
  void aFileChangedOnDiskIsNotOverwrittenUnasked() {
    QTemporaryDir dir;
    const QString file = dir.filePath("changed.edi");
    const QByteArray theirs = QByteArray(kOrders).replace("PO1", "PO-THEIRS");
    struct Case {
      TfFrameFileViewer::tDiskChangeAnswer answer;
      QByteArray onDisk;  // afterwards
      int pending;        // changes left to save
    } cases[] = {
        {TfFrameFileViewer::dcaCancel, theirs, 1},
        {TfFrameFileViewer::dcaReload, theirs, 0},
        {TfFrameFileViewer::dcaOverwrite, QByteArray(kOrders).replace("20230214", "20230216"), 0},
    };
    for (const Case& c : cases) {
      WriteAll(file, kOrders);
      auto w = Open(file);
      TfFrameFileViewer* f = w->Frame();
      QStringList asked;
      f->AskDiskChange = [&](const QString& text, const QString&, bool canReload) {
        asked << text + (canReload ? " [reload]" : "");
        return c.answer;
      };
      Edit(f, 3, "DTM+137:20230215:102");
      f->aSaveExecute();  // unchanged on disk: saved without a question
      QVERIFY(asked.isEmpty());
      WriteAll(file, theirs);  // another program writes the file
      Edit(f, 3, "DTM+137:20230216:102");
      f->aSaveExecute();
      QCOMPARE(asked.size(), 1);
      QVERIFY2(asked[0].startsWith(file + " was changed by another program") && asked[0].endsWith("[reload]"),
               qPrintable(asked[0]));
      QCOMPARE(ReadAll(file), c.onDisk);
      QCOMPARE(f->Interchange()->Changes->Pending(), c.pending);
      QCOMPARE(QString::fromStdString(f->Interchange()->Rows[2]->Text).contains("PO-THEIRS"),
               c.answer == TfFrameFileViewer::dcaReload);
      QVERIFY(errors.isEmpty());
    }

    // Removed meanwhile: the question offers to write it again, not to reload.
    WriteAll(file, kOrders);
    auto w = Open(file);
    TfFrameFileViewer* f = w->Frame();
    Edit(f, 3, "DTM+137:20230215:102");
    QVERIFY(QFile::remove(file));
    bool couldReload = true;
    f->AskDiskChange = [&](const QString&, const QString&, bool canReload) {
      couldReload = canReload;
      return TfFrameFileViewer::dcaOverwrite;
    };
    f->aSaveExecute();
    QVERIFY(!couldReload);
    QVERIFY(ReadAll(file).contains("20230215"));

    // Watched: our own save shows no bar, another program's change does; Reload brings it,
    // Ignore hides the bar until the next change, a removal is told.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QTest::qWait(200);
    QVERIFY(!f->pDiskChange->isVisible());
    WriteAll(file, theirs);
    QTRY_VERIFY(f->pDiskChange->isVisible());
    QCOMPARE(f->lDiskChange->text(), QString("The file was changed by another program."));
    QVERIFY(f->bDiskReload->isVisible());
    f->bDiskReload->click();
    QVERIFY(!f->pDiskChange->isVisible());
    QVERIFY(QString::fromStdString(f->Interchange()->Rows[2]->Text).contains("PO-THEIRS"));
    // Replaced by another file renamed over it, as many programs save: still watched after.
    WriteAll(dir.filePath("new.tmp"), kOrders);
    QVERIFY(::rename(QFile::encodeName(dir.filePath("new.tmp")).constData(), QFile::encodeName(file).constData()) == 0);
    QTRY_VERIFY(f->pDiskChange->isVisible());
    f->bDiskIgnore->click();
    QVERIFY(!f->pDiskChange->isVisible());
    QTest::qWait(100);
    WriteAll(file, theirs);
    QTRY_VERIFY(f->pDiskChange->isVisible());
    Edit(f, 3, "DTM+137:20230216:102");
    QVERIFY(QFile::remove(file));
    QTRY_COMPARE(f->lDiskChange->text(), QString("The file was deleted or renamed. Saving writes it again."));
    QVERIFY(f->pDiskChange->isVisible());
    QVERIFY(!f->bDiskReload->isVisible());
    QVERIFY(errors.isEmpty());
  }

  // Saving writes through a link to its target, keeps the other hard links, the mode and
  // (as root) the owner; as a second user, a file in a folder the user may not write is saved
  // in place and a file the user may not write is refused naming it.
  void savingKeepsLinksOwnersAndPermissions() {
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString target = dir.filePath("target.edi"), link = dir.filePath("link.edi"), hard = dir.filePath("hard.edi");
    WriteAll(target, kOrders);
    ::chmod(QFile::encodeName(target).constData(), 0640);
    const bool root = ::geteuid() == 0;
    if (root) QCOMPARE(::chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
    QVERIFY(QFile::link("target.edi", link));
    QVERIFY(::link(QFile::encodeName(target).constData(), QFile::encodeName(hard).constData()) == 0);
    auto w = Open(link);
    TfFrameFileViewer* f = w->Frame();
    Edit(f, 3, "DTM+137:20230215:102");
    f->aSave->trigger();
    QVERIFY(errors.isEmpty());
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(ReadAll(hard).contains("20230215"));
    const struct stat st = StatOf(target);
    QCOMPARE(st.st_mode & 07777, 0640u);
    QCOMPARE(st.st_nlink, nlink_t{2});
    if (root) QCOMPARE(st.st_uid, uid_t{65534});

    if (!root) QSKIP("the second user's saves need root");
    // Nobody's file in root's folder, and root's file beside it that nobody may only read.
    const QString closed = dir.filePath("closed");
    QVERIFY(QDir().mkdir(closed));
    ::chmod(QFile::encodeName(closed).constData(), 0755);
    const QString mine = closed + "/mine.edi", roots = closed + "/roots.edi";
    for (const QString& file : {mine, roots}) {
      WriteAll(file, kOrders);
      ::chmod(QFile::encodeName(file).constData(), 0644);
    }
    QCOMPARE(::chown(QFile::encodeName(mine).constData(), 65534, 65534), 0);
    const QString cache = dir.filePath("cache");
    QVERIFY(QDir().mkdir(cache));
    ::chmod(QFile::encodeName(cache).constData(), 0777);
    tSecondUser user;
    if (!user.Active()) QSKIP("needs the user nobody");
    for (const QString& file : {mine, roots}) {
      auto w = Open(file);
      TfFrameFileViewer* f = w->Frame();
      f->Interchange()->BackupFolder = cache.toStdString();
      Edit(f, 3, "DTM+137:20230215:102");
      f->aSave->trigger();
    }
    QCOMPARE(errors, QStringList{"Cannot write " + roots + ": Permission denied"});
    QVERIFY(ReadAll(mine).contains("20230215"));
    QCOMPARE(ReadAll(roots), QByteArray(kOrders));
    QCOMPARE(QDir(closed).entryList(QDir::Files | QDir::Hidden), (QStringList{"mine.edi", "roots.edi"}));
    QVERIFY(QDir(cache).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
  }

  // A FIFO nobody writes to, or a device, handed to a window is refused at once; nothing waits.
  void specialFilesAreRefusedAtOnce() {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.edi");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Should reading wait for a writer after all, this one comes after a while and ends it.
    std::atomic<bool> done = false;
    std::thread rescue([&] {
      for (int i = 0; i < 100 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (done) return;
      const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    });
    for (const QString& file : {fifo, QString("/dev/zero")}) {
      errors.clear();
      const auto started = std::chrono::steady_clock::now();
      auto w = Window(file);
      w->ShowFile(file);  // read on its first activation, as a handed-over file is
      QTRY_COMPARE(errors.size(), 1);
      QCOMPARE(errors[0], file + " is not a regular file");
      QVERIFY(std::chrono::steady_clock::now() - started < std::chrono::seconds(3));
      QVERIFY(!w->Frame()->aSave->isEnabled());
    }
    done = true;
    rescue.join();
  }

  // A large file shows its first rows at once, checked as far as they go, and is read and
  // checked whole on another thread: meanwhile nothing can be edited or saved; then the whole
  // file shows as a file read at once does, the row the user moved to kept. A reading called
  // off closes its window; a window closed meanwhile waits for nothing.
  void aLargeFileIsReadOnAnotherThread() {
    QTemporaryDir dir;
    const QString file = dir.filePath("large.edi");
    QByteArray bytes = "UNB+UNOC:3+SENDER+RECEIVER+230214:1200+1'\n";
    const int messages = 30000;
    for (int i = 1; i <= messages; ++i) {
      const QByteArray n = QByteArray::number(i);
      bytes += "UNH+" + n + "+ORDERS:D:96A:UN'\nBGM+220+PO" + n + "+9'\n" +
               (i == messages ? "DTM+137:2023X214:102'\n" : "DTM+137:20230214:102'\n") +
               "NAD+BY+123::9'\nUNS+S'\nUNT+6+" + n + "'\n";
    }
    bytes += "UNZ+" + QByteArray::number(messages) + "+1'\n";
    QVERIFY(bytes.size() > (2 << 20));
    WriteAll(file, bytes);
    const int rows = 2 + messages * 6;

    auto atOnce = Window(file);
    atOnce->Frame()->BackgroundFrom = qint64{1} << 40;
    Guarded(atOnce.get(), [&] { atOnce->Frame()->doEinlesen(); });
    QCOMPARE(atOnce->Frame()->Interchange()->Rows.Count(), rows);

    auto w = Window(file);
    TfFrameFileViewer* f = w->Frame();
    w->ShowFile(file);  // read on its first activation
    QVERIFY(f->Loading());
    const int shown = f->dg->model()->rowCount();
    QVERIFY(shown > 100 && shown < rows);
    QCOMPARE(QString::fromStdString(f->Interchange()->Rows[shown - 1]->Tag()), QString("UNT"));
    QVERIFY(f->Interchange()->Valid);  // its messages are, and no trailer is missing yet
    QVERIFY(f->pLoading->isVisibleTo(w.get()));
    QVERIFY(!f->aSave->isEnabled() && !f->aSaveAs->isEnabled() && !f->aReload->isEnabled());
    QVERIFY(f->eRowText->isReadOnly());
    QCOMPARE(w->windowTitle(), file + QString::fromUtf8(" (reading …)"));
    f->dg->setCurrentIndex(f->dg->model()->index(40, 1));
    test::WaitForLoad(*f);
    QVERIFY(!f->Loading() && !w->LoadFailed());
    QCOMPARE(f->dg->model()->rowCount(), rows);
    QCOMPARE(f->dg->currentIndex().row(), 40);
    QCOMPARE(w->windowTitle(), file);
    QCOMPARE(f->Interchange()->Valid, false);
    QCOMPARE(f->Interchange()->Errors(), atOnce->Frame()->Interchange()->Errors());
    QVERIFY(f->aSave->isEnabled() && !f->eRowText->isReadOnly() && !f->pLoading->isVisibleTo(w.get()));
    QVERIFY(errors.isEmpty());

    auto called = Window(file);
    called->ShowFile(file);
    QVERIFY(called->Frame()->Loading());
    called->Frame()->CancelLoad();
    QTRY_VERIFY(!called->isVisible());
    QVERIFY(!called->Frame()->FileLoaded() && errors.isEmpty());

    auto closed = Window(file);
    closed->ShowFile(file);
    QVERIFY(closed->Frame()->Loading());
    closed.reset();  // stops the reading and waits for it
  }
};

VELMORA_GUI_TEST(FileSafetyTest)
#include "file_safety_test.moc"
