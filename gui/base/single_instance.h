#pragma once

// One running program per user: the first instance listens on a local socket named after
// the product and the user; a later instance started with a parameter hands that parameter
// over and ends.
//
// The socket lies in a folder of the user's alone (owned by the user, no access for others,
// no link), and every connection, the start-up probe's included, is checked for the peer's
// user (SO_PEERCRED): a socket another user made is never talked to. The listener survives
// hostile clients: connections that send nothing complete are closed after kIdleMs, at most
// kMaxConnections are open (the oldest gives way), and an accept that fails (descriptors run
// out) is tried again later instead of ending the listening.
//
// Wire form: a 32-bit big-endian byte count, then the text in UTF-8; the listener answers
// with one byte once it has read a text. The text holds the parameters separated by NUL,
// which no file name and no program argument can contain. A connection may carry several
// messages, in one write or many.

#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>

class QLocalSocket;
class QSocketNotifier;

namespace velmora::gui {

class tSingleInstance : public QObject {
  Q_OBJECT
 public:
  static constexpr int kIdleMs = 3000;
  static constexpr int kMaxConnections = 32;

  explicit tSingleInstance(QObject* parent = nullptr);
  ~tSingleInstance() override;

  // The folder of the socket: $XDG_RUNTIME_DIR when it is the user's alone, else the folder
  // "Velmora-<uid>" in the temporary folder, else the same in the user's cache folder, each
  // made (0700) when missing and checked. Empty (with a warning) when none is the user's alone.
  static QString Folder();
  // "Velmora-<uid>" in Folder(); empty when there is no folder.
  static QString ServerName();
  // Hands the parameters to a running instance of this user in one message; true once it
  // answered that it has them, false when none answers.
  static bool SendToFirstInstance(const QStringList& aParameters, int timeoutMs = 3000);
  // Starts listening unless an instance of this user answers on the name. A socket left
  // behind by an ended instance, or put there by another user, is replaced. False when
  // another instance listens (or listening fails).
  bool Listen();
  bool Listening() const;
  // The connections open now.
  int Connections() const { return static_cast<int>(fConnections.size()); }

 signals:
  // The parameters handed over by a later instance, in their order.
  void Received(const QStringList& aParameters);

 private:
  void Accept();
  void Adopt(int descriptor);
  void ReadFrom(QLocalSocket* s);
  void Forget(QLocalSocket* s);
  void StopListening();
  int fListener = -1;                      // owned: the listening descriptor
  QString fPath;                           // where it is bound
  unsigned long long fSocketInode = 0;     // of the socket bound there
  QSocketNotifier* fNotifier = nullptr;    // owned through Qt
  std::deque<QLocalSocket*> fConnections;  // owned through Qt; the oldest first
};

}  // namespace velmora::gui
