#pragma once
// WindowUi: the window program's side of the core's UserInterface. It is called on the
// operation's worker thread and never touches a widget there: reports leave as signals,
// which the command window and the diagnostic list receive queued on the window's
// thread, and each dialog is a blocking call into the window's thread, which shows it
// over the command window and hands the button back. While a dialog is up the worker
// waits and the window keeps painting, sampling progress and answering Cancel.
//
// The object itself lives on the window's thread (it is the context of the blocking
// calls), is made before the worker starts and goes after the worker ended.

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <optional>
#include <string>

#include "core/operation/user_interface.h"

namespace ambrix {

class WindowUi : public QObject, public qob::UserInterface {
  Q_OBJECT

 public:
  // dialogOwner: the window the dialogs are shown over (the command window); when it is
  // gone, the dialogs stand alone.
  explicit WindowUi(QWidget* dialogOwner);

  void AddDiagnostic(const qob::Diagnostic& row) override;
  void ShowOperationText(const std::string& text) override;

  qob::OverwriteReply ShowOverwriteDialog(const qob::OverwriteQuestion& question) override;
  std::optional<std::string> ShowPasswordDialog(const std::string& name) override;
  qob::CreateVolumeButton ShowCreateVolumeDialog(const std::string& volumeName) override;
  bool ShowInsertNextVolume(const std::string& volumeName) override;
  bool ShowDiskFull() override;
  bool ShowCannotCreateRetry(const std::string& name) override;
  qob::SuspiciousButton ShowSuspiciousEntryDialog(const std::string& name) override;
  bool AskYesNo(const std::string& text) override;

  void ShowArchiveTitle(const std::string& title) override;
  void ShowFileAction(const std::string& action, const std::string& name) override;
  void ShowStatus(const std::string& text) override;
  void Sound(int kind) override;

  // Runs ask(dialog owner) on the window's thread and waits for its answer. Called on
  // the window's thread itself (an operation run there in a test), it asks directly.
  // Nothing comes back only when the call could not be delivered (the program is
  // ending); the caller then takes the dialog's Cancel or No answer.
  template <typename Ask>
  auto AskInWindow(Ask ask) -> std::optional<decltype(ask(static_cast<QWidget*>(nullptr)))> {
    if (QThread::currentThread() == thread()) return ask(OwnerInView());
    std::optional<decltype(ask(static_cast<QWidget*>(nullptr)))> answer;
    QMetaObject::invokeMethod(
        this, [&] { answer = ask(OwnerInView()); }, Qt::BlockingQueuedConnection);
    return answer;
  }

 private:
  // The dialog owner, brought back from the background first: a question nobody sees
  // would hold the operation for good.
  QWidget* OwnerInView();

 signals:
  // Emitted on the worker; connect them queued (or direct, to act on the worker).
  void diagnosticAdded(const QString& archive, const QString& text, bool numbered);
  void operationTextShown(const QString& text);
  void archiveTitleShown(const QString& title);
  void fileActionShown(const QString& action, const QString& name);
  void statusShown(const QString& text);
  void soundRequested(int kind);

 private:
  QPointer<QWidget> DialogOwner;
};

}  // namespace ambrix
