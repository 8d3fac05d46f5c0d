#pragma once
// One window per user for archives handed over: the first instance serves a local socket
// whose name comes from the user id; a later start with an archive (when
// General/ReuseWindow is set) sends the archive's path there and ends when the first
// instance took it. A busy instance refuses, and the later start opens its own window.
//
// The message is one line "AMBRIX-REUSE <check1> <check2>" and one line with the path
// (UTF-8); the answer is the line "1" (taken) or "0" (refused).

#include <QLocalServer>
#include <QString>
#include <functional>

namespace ambrix {

// Two fixed values that both sides send and check: a stray client of the socket name
// that does not know them is refused.
inline constexpr quint32 REUSE_CHECK_FIRST = 0x41D2C9E7;
inline constexpr quint32 REUSE_CHECK_SECOND = 0x7B3F0A15;

// "ambrix-<uid>": each user has an instance of their own.
QString InstanceSocketName();

// Whether an instance serves the name now.
bool OtherInstanceRunning(const QString& socketName);

enum class HandOver { Taken, Refused, NoInstance };
// Blocks up to timeoutMs for the answer; called before the event loop runs.
HandOver HandArchiveToOtherInstance(const QString& socketName, const QString& archivePath,
                                    int timeoutMs = 3000);

// Archives in the temporary "QobDir" area (copies opened from other archives) always get
// a window of their own.
bool MayHandOver(const QString& archivePath);

class InstanceServer : public QObject {
  Q_OBJECT

 public:
  // The handler opens the archive and answers true, or false while busy.
  explicit InstanceServer(std::function<bool(const QString&)> handler, QObject* parent = nullptr);
  // Serves the name; a name left behind by an instance that crashed is taken over.
  bool Listen(const QString& socketName);

 private:
  void Serve(QLocalSocket* socket);
  QLocalServer Server;
  std::function<bool(const QString&)> Handler;
};

}  // namespace ambrix
