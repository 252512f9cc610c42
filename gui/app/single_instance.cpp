#include "app/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace velmora::gui {

namespace {

// A handed-over text is a file name with an operation; anything longer is not ours.
constexpr quint32 kMaxTextBytes = 1 << 20;

// Whether the process at the other end runs as this user. Where the system cannot tell,
// the socket's file permissions are the guard.
bool PeerIsSameUser(const QLocalSocket& s) {
#if defined(Q_OS_LINUX)
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(static_cast<int>(s.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == getuid();
#else
  Q_UNUSED(s);
  return true;
#endif
}

QString UserId() {
#ifdef Q_OS_UNIX
  return QString::number(getuid());
#else
  QString user = qEnvironmentVariable("USERNAME");
  return user.isEmpty() ? QStringLiteral("user") : user;
#endif
}

}  // namespace

tSingleInstance::tSingleInstance(QObject* parent) : QObject(parent), fServer(new QLocalServer(this)) {
  fServer->setSocketOptions(QLocalServer::UserAccessOption);
  connect(fServer, &QLocalServer::newConnection, this, &tSingleInstance::NewConnection);
}

tSingleInstance::~tSingleInstance() = default;

QString tSingleInstance::ServerName() {
  const QString name = QStringLiteral("Velmora-") + UserId();
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(runtime).exists()) return QDir(runtime).filePath(name);
  return name;
}

bool tSingleInstance::SendToFirstInstance(const QString& aText, int timeoutMs) {
  QLocalSocket s;
  s.connectToServer(ServerName());
  if (!s.waitForConnected(timeoutMs)) return false;
  if (!PeerIsSameUser(s)) return false;
  const QByteArray text = aText.toUtf8();
  QByteArray message(4, '\0');
  qToBigEndian<quint32>(static_cast<quint32>(text.size()), message.data());
  message += text;
  s.write(message);
  if (!s.waitForBytesWritten(timeoutMs)) return false;
  // The listener answers once it has the text; a listener that does not is not waited for
  // any longer (the text then reaches nobody).
  if (s.bytesAvailable() == 0) s.waitForReadyRead(timeoutMs);
  s.disconnectFromServer();
  return true;
}

bool tSingleInstance::Listen() {
  const QString name = ServerName();
  // A running instance keeps its name. (Listening would not fail: with access options the
  // socket is made aside and renamed over the name.)
  {
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500)) return false;
  }
  if (fServer->listen(name)) return true;
  if (fServer->serverError() != QAbstractSocket::AddressInUseError) return false;
  // Left behind by an instance that ended without cleaning up.
  QLocalServer::removeServer(name);
  return fServer->listen(name);
}

bool tSingleInstance::Listening() const { return fServer->isListening(); }

void tSingleInstance::NewConnection() {
  while (QLocalSocket* s = fServer->nextPendingConnection()) {
    if (!PeerIsSameUser(*s)) {
      s->abort();
      s->deleteLater();
      continue;
    }
    connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    connect(s, &QLocalSocket::readyRead, this, [this, s] { ReadFrom(s); });
    ReadFrom(s);
  }
}

void tSingleInstance::ReadFrom(QLocalSocket* s) {
  if (s->bytesAvailable() < 4) return;
  const QByteArray head = s->peek(4);
  const quint32 size = qFromBigEndian<quint32>(head.constData());
  if (size > kMaxTextBytes) {
    s->abort();
    return;
  }
  if (s->bytesAvailable() < 4 + static_cast<qint64>(size)) return;
  s->read(4);
  const QString text = QString::fromUtf8(s->read(size));
  s->write("\1", 1);
  s->flush();
  emit Received(text);
}

}  // namespace velmora::gui
