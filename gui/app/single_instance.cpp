#include "app/single_instance.h"

#include "app/hand_over.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <algorithm>
#include <string>
#include <string_view>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace velmora::gui {

namespace {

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

bool tSingleInstance::SendToFirstInstance(const QStringList& aParameters, int timeoutMs) {
  QLocalSocket s;
  s.connectToServer(ServerName());
  if (!s.waitForConnected(timeoutMs)) return false;
  if (!PeerIsSameUser(s)) return false;
  const QByteArray text = aParameters.join(QChar(0)).toUtf8();
  const std::string message = EncodeHandOver(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  s.write(message.data(), static_cast<qint64>(message.size()));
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

bool tSingleInstance::Listening() const {
  return fServer->isListening();
}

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
  const QByteArray bytes = s->peek(std::min<qint64>(s->bytesAvailable(), 4 + qint64{kMaxHandOverBytes}));
  std::string received;
  std::size_t consumed = 0;
  switch (
      DecodeHandOver(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), received, consumed)) {
    case eHandOverRead::NeedMore:
      return;
    case eHandOverRead::Reject:
      s->abort();
      return;
    case eHandOverRead::Complete:
      break;
  }
  s->skip(static_cast<qint64>(consumed));
  const QString text = QString::fromUtf8(received.data(), static_cast<qsizetype>(received.size()));
  s->write("\1", 1);
  s->flush();
  emit Received(text.split(QChar(0)));
}

}  // namespace velmora::gui
