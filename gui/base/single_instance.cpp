#include "base/single_instance.h"

#include "base/guard.h"
#include "base/hand_over.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace velmora::gui {

namespace {

// How long accepting rests after it failed for want of descriptors or memory.
constexpr int kAcceptRetryMs = 200;

// Whether the process at the other end of the descriptor runs as this user.
bool PeerIsSameUser(qintptr descriptor) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
    return false;
  return cred.uid == getuid();
}

QString UserId() {
  return QString::number(getuid());
}

// A folder of this user's alone: not a link, owned by the user, no access for anyone else.
bool IsPrivateFolder(const QByteArray& path) {
  struct stat st {};
  return lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// Makes folder the user's alone where that is the user's to do: made 0700 when missing, a
// folder of the user's closed to others, anything else of the user's at the name (the socket
// an older version put there) removed. What another user owns stays and is not used.
bool MakePrivateFolder(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  struct stat st {};
  if (lstat(path.constData(), &st) == 0 && st.st_uid == getuid()) {
    if (S_ISDIR(st.st_mode))
      chmod(path.constData(), 0700);
    else
      unlink(path.constData());
  }
  mkdir(path.constData(), 0700);
  return IsPrivateFolder(path);
}

enum class eProbe { None, SameUser, OtherUser };

// Who answers on name: nobody (a socket left behind), this user, or another user.
eProbe Probe(const QString& name, int timeoutMs) {
  QLocalSocket probe;
  probe.connectToServer(name);
  if (!probe.waitForConnected(timeoutMs)) return eProbe::None;
  return PeerIsSameUser(probe.socketDescriptor()) ? eProbe::SameUser : eProbe::OtherUser;
}

}  // namespace

tSingleInstance::tSingleInstance(QObject* parent) : QObject(parent) {}

tSingleInstance::~tSingleInstance() {
  StopListening();
}

QString tSingleInstance::Folder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && IsPrivateFolder(QFile::encodeName(runtime))) return runtime;
  const QString name = QStringLiteral("Velmora-") + UserId();
  QStringList bases{QDir::tempPath()};
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (!cache.isEmpty() && QDir().mkpath(cache)) bases << cache;
  for (const QString& base : bases) {
    const QString folder = QDir(base).filePath(name);
    if (MakePrivateFolder(folder)) return folder;
    qWarning("velmora: %s is not a folder of this user's alone; no instance socket is put there", qPrintable(folder));
  }
  return {};
}

QString tSingleInstance::ServerName() {
  const QString folder = Folder();
  return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("Velmora-") + UserId());
}

bool tSingleInstance::SendToFirstInstance(const QStringList& aParameters, int timeoutMs) {
  const QString name = ServerName();
  if (name.isEmpty()) return false;
  QLocalSocket s;
  s.connectToServer(name);
  if (!s.waitForConnected(timeoutMs)) return false;
  if (!PeerIsSameUser(s.socketDescriptor())) return false;
  const QByteArray text = aParameters.join(QChar(0)).toUtf8();
  const std::string message = EncodeHandOver(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  s.write(message.data(), static_cast<qint64>(message.size()));
  if (!s.waitForBytesWritten(timeoutMs)) return false;
  // Handed over once the listener says it has the text; without its answer this instance
  // opens the files itself rather than lose them.
  if (s.bytesAvailable() == 0) s.waitForReadyRead(timeoutMs);
  const bool answered = s.bytesAvailable() > 0;
  s.disconnectFromServer();
  return answered;
}

bool tSingleInstance::Listen() {
  if (Listening()) return true;
  const QString name = ServerName();
  if (name.isEmpty()) return false;
  const QByteArray path = QFile::encodeName(name);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) {
    qWarning("velmora: the instance socket's name %s is too long", path.constData());
    return false;
  }
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  const auto* at = reinterpret_cast<const sockaddr*>(&address);
  bool bound = bind(fd, at, sizeof address) == 0;
  if (!bound && errno == EADDRINUSE) {
    // The name is taken: a running instance of this user keeps it; a socket left behind by an
    // ended instance, or one another user put there, is replaced.
    switch (Probe(name, 500)) {
      case eProbe::SameUser:
        close(fd);
        return false;
      case eProbe::OtherUser:
        qWarning("velmora: %s was answered by another user; replaced", path.constData());
        break;
      case eProbe::None:
        break;
    }
    unlink(path.constData());
    bound = bind(fd, at, sizeof address) == 0;
  }
  if (!bound || ::listen(fd, 64) != 0) {
    close(fd);
    return false;
  }
  fListener = fd;
  fPath = name;
  // What was bound, to know it again on leaving: a socket put there since is another's.
  struct stat boundStat {};
  fSocketInode = ::lstat(path.constData(), &boundStat) == 0 ? boundStat.st_ino : 0;
  fNotifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
  connect(fNotifier, &QSocketNotifier::activated, this, [this] { Guarded(nullptr, [this] { Accept(); }); });
  return true;
}

bool tSingleInstance::Listening() const {
  return fListener >= 0;
}

void tSingleInstance::StopListening() {
  if (fListener < 0) return;
  delete fNotifier;
  fNotifier = nullptr;
  close(fListener);
  fListener = -1;
  // Only the socket this instance bound: a later instance may have replaced it meanwhile.
  const QByteArray path = QFile::encodeName(fPath);
  struct stat st {};
  if (::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == fSocketInode)
    unlink(path.constData());
}

void tSingleInstance::Accept() {
  while (fListener >= 0) {
    const int fd = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
      Adopt(fd);
      continue;
    }
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return;
    // Out of descriptors or memory: the connection waits in the queue, and the notifier,
    // which would fire again at once, rests a while. Listening goes on.
    fNotifier->setEnabled(false);
    QTimer::singleShot(kAcceptRetryMs, this, [this] {
      if (!fNotifier) return;
      fNotifier->setEnabled(true);
      Guarded(nullptr, [this] { Accept(); });
    });
    return;
  }
}

void tSingleInstance::Adopt(int descriptor) {
  if (!PeerIsSameUser(descriptor)) {
    close(descriptor);
    return;
  }
  if (Connections() >= kMaxConnections) Forget(fConnections.front());  // the oldest gives way
  auto* s = new QLocalSocket(this);
  if (!s->setSocketDescriptor(descriptor)) {
    close(descriptor);
    delete s;
    return;
  }
  fConnections.push_back(s);
  // Closed when no message completes within kIdleMs (started again by each one).
  auto* idle = new QTimer(s);
  idle->setObjectName(QStringLiteral("idle"));
  idle->setSingleShot(true);
  idle->start(kIdleMs);
  connect(idle, &QTimer::timeout, this, [this, s] { Forget(s); });
  connect(s, &QLocalSocket::disconnected, this, [this, s] { Forget(s); });
  connect(s, &QLocalSocket::readyRead, this, [this, s] { Guarded(nullptr, [this, s] { ReadFrom(s); }); });
  ReadFrom(s);
}

void tSingleInstance::Forget(QLocalSocket* s) {
  const auto at = std::find(fConnections.begin(), fConnections.end(), s);
  if (at == fConnections.end()) return;  // already forgotten (abort reports the disconnection)
  fConnections.erase(at);
  s->abort();
  s->deleteLater();
}

void tSingleInstance::ReadFrom(QLocalSocket* s) {
  // Every message complete in what has come, not only the first.
  while (std::find(fConnections.begin(), fConnections.end(), s) != fConnections.end()) {
    const QByteArray bytes = s->peek(std::min<qint64>(s->bytesAvailable(), 4 + qint64{kMaxHandOverBytes}));
    std::string received;
    std::size_t consumed = 0;
    switch (DecodeHandOver(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), received,
                           consumed)) {
      case eHandOverRead::NeedMore:
        return;
      case eHandOverRead::Reject:
        Forget(s);
        return;
      case eHandOverRead::Complete:
        break;
    }
    s->skip(static_cast<qint64>(consumed));
    s->write("\1", 1);
    s->flush();
    if (auto* idle = s->findChild<QTimer*>(QStringLiteral("idle"))) idle->start(kIdleMs);
    emit Received(QString::fromUtf8(received.data(), static_cast<qsizetype>(received.size())).split(QChar(0)));
  }
}

}  // namespace velmora::gui
