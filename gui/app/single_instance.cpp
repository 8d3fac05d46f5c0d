/*
 * Hands an archive path from a later start to the instance serving the per-user socket, and serves
 * that socket in the first instance. The client writes the greeting and path lines and then blocks
 * for the one-line answer. The server peeks until both lines are in, consumes them, asks the
 * handler and answers before disconnecting.
 */
#include "gui/app/single_instance.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

#include "core/file/temp_sweep.h"

namespace ambrix {

namespace {

QByteArray Greeting() {
  return QByteArrayLiteral("AMBRIX-REUSE ") + QByteArray::number(REUSE_CHECK_FIRST) + ' ' +
         QByteArray::number(REUSE_CHECK_SECOND);
}

// A message never needs more than a path.
constexpr qint64 MAX_MESSAGE = 64 * 1024;

}  // namespace

QString InstanceSocketName() {
  return QStringLiteral("ambrix-%1").arg(getuid());
}

bool OtherInstanceRunning(const QString& socketName) {
  QLocalSocket probe;
  probe.connectToServer(socketName);
  // Connecting within half a second counts as a running instance.
  const bool running = probe.waitForConnected(500);
  probe.abort();
  return running;
}

HandOver HandArchiveToOtherInstance(const QString& socketName, const QString& archivePath, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(socketName);
  if (!socket.waitForConnected(timeoutMs)) return HandOver::NoInstance;
  socket.write(Greeting() + '\n' + archivePath.toUtf8() + '\n');
  // From here on, a timeout before a complete answer line counts as a refusal, not as no instance.
  if (!socket.waitForBytesWritten(timeoutMs)) return HandOver::Refused;
  while (!socket.canReadLine())
    if (!socket.waitForReadyRead(timeoutMs)) return HandOver::Refused;
  return socket.readLine().trimmed() == "1" ? HandOver::Taken : HandOver::Refused;
}

bool MayHandOver(const QString& archivePath) {
  const QString qobDir =
      QDir::cleanPath(QString::fromStdString(qob::SystemTempFolder())) + QStringLiteral("/QobDir");
  const QString path = QFileInfo(archivePath).absoluteFilePath();
  // Case-insensitive prefix test on the absolute path, so any file under the temp QobDir is kept
  // out of the hand-over.
  return !path.startsWith(qobDir, Qt::CaseInsensitive);
}

InstanceServer::InstanceServer(std::function<bool(const QString&)> handler, QObject* parent)
    : QObject(parent), Handler(std::move(handler)) {
  Server.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&Server, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = Server.nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Serve(socket); });
    }
  });
}

bool InstanceServer::Listen(const QString& socketName) {
  if (Server.listen(socketName)) return true;
  // Only an address-in-use error with nobody answering the name is treated as a leftover; the
  // stale name is then removed and listening is tried once more.
  if (Server.serverError() != QAbstractSocket::AddressInUseError || OtherInstanceRunning(socketName))
    return false;
  QLocalServer::removeServer(socketName);
  return Server.listen(socketName);
}

void InstanceServer::Serve(QLocalSocket* socket) {
  // Both lines must be in before anything is answered.
  const QByteArray data = socket->peek(MAX_MESSAGE);
  const QList<QByteArray> lines = data.split('\n');
  // Two newlines split into three parts, the last one empty, so fewer parts means the path line is
  // incomplete. Peek leaves the data queued for the next readyRead; a full buffer without both
  // lines aborts.
  if (lines.size() < 3) {
    if (data.size() >= MAX_MESSAGE) socket->abort();
    return;
  }
  socket->readAll();
  bool taken = false;
  if (lines[0] == Greeting()) {
    const QString path = QString::fromUtf8(lines[1]);
    // A wrong greeting, an empty path or a missing handler answers 0 without calling the handler.
    taken = !path.isEmpty() && Handler && Handler(path);
  }
  socket->write(taken ? "1\n" : "0\n");
  socket->flush();
  socket->disconnectFromServer();
}

}  // namespace ambrix
