#pragma once

// One running program per user: the first instance listens on a local socket named after
// the product and the user; a later instance started with a parameter hands that parameter
// over and ends. The socket accepts only the same user, both by its file permissions and by
// the peer's credentials.
//
// Wire form: a 32-bit big-endian byte count, then the text in UTF-8; the listener answers
// with one byte once it has read the text. The text holds the parameters separated by NUL,
// which no file name and no program argument can contain.

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace velmora::gui {

class tSingleInstance : public QObject {
  Q_OBJECT
 public:
  explicit tSingleInstance(QObject* parent = nullptr);
  ~tSingleInstance() override;

  // "Velmora-<uid>", inside $XDG_RUNTIME_DIR when that exists (else the temporary folder).
  static QString ServerName();
  // Hands the parameters to a running instance in one message; false when none answers.
  static bool SendToFirstInstance(const QStringList& aParameters, int timeoutMs = 3000);
  // Starts listening unless another instance answers on the name; a socket left behind by an
  // ended instance is replaced. False when another instance listens (or listening fails).
  bool Listen();
  bool Listening() const;

 signals:
  // The parameters handed over by a later instance, in their order.
  void Received(const QStringList& aParameters);

 private:
  void NewConnection();
  void ReadFrom(QLocalSocket* s);
  QLocalServer* fServer = nullptr;  // owned through Qt
};

}  // namespace velmora::gui
