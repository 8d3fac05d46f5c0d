/*
 * Modal Qt dialogs, run on the caller's thread, each turning the clicked button into the core's
 * reply type. The overwrite, volume and archive-type dialogs add their own buttons and recognise
 * them by pointer. The plain questions go through Ask, which maps a close without a standard
 * button to the escape answer. A dialog left with Escape or the window's close gives the refusing
 * answer: Cancel, No or nothing.
 */
#include "gui/command/prompt_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include "core/file/dos_time.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "formats/interfaces/archive_types.h"

namespace ambrix {

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

QString Caption() {
  return Q(qob::LoadText(qob::TXT_PROGRAM_NAME));
}

// "1,234 bytes, modified on <date>" in the user's locale.
QString FileFacts(std::int64_t size, const QDateTime& modified) {
  // A default QLocale follows the application's default locale, so digit grouping and the short
  // date form follow the user's settings.
  const QLocale locale;
  return locale.toString(static_cast<qlonglong>(size)) + " " + Q(qob::LoadText(qob::TXT_BYTES)) + ", " +
         Q(qob::LoadText(qob::TXT_MODIFIED_ON)) + " " + locale.toString(modified, QLocale::ShortFormat);
}

// A message box with the given buttons; the answer is the button clicked, Escape and
// the window's close being the escape button.
QMessageBox::StandardButton Ask(QWidget* parent, const char* objectName, QMessageBox::Icon icon,
                                const QString& caption, const QString& text,
                                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton escape) {
  QMessageBox box(icon, caption, text, buttons, parent);
  box.setObjectName(objectName);
  box.setEscapeButton(escape);
  box.exec();
  // A custom or missing button reads as NoButton. It is mapped to the escape answer so that
  // callers never see NoButton.
  const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
  return clicked == QMessageBox::NoButton ? escape : clicked;
}

}  // namespace

qob::OverwriteReply AskOverwrite(QWidget* parent, const qob::OverwriteQuestion& question) {
  QString path = Q(question.Name);
  // Backslashes become slashes so that QFileInfo reads a name written with either separator. The
  // question text still shows the name as given.
  path.replace('\\', '/');
  QString text = Q(
      qob::Text(question.Replace ? qob::TXT_REPLACE_QUESTION : qob::TXT_OVERWRITE_QUESTION, {question.Name}));
  const QFileInfo existing(path);
  // The existing file's size and date appear only when a regular file is at that path; a folder or
  // a missing file adds nothing.
  if (existing.isFile()) text += "\n\n" + FileFacts(existing.size(), existing.lastModified());
  if (question.Replace)
    text += "\n" + FileFacts(question.ArchivedSize,
                             QDateTime::fromSecsSinceEpoch(qob::FromDosTime(question.ArchivedTime)));

  QMessageBox box(QMessageBox::Question,
                  Q(qob::LoadText(question.Replace ? qob::TXT_CONFIRM_REPLACE : qob::TXT_CONFIRM_OVERWRITE)),
                  text, QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll | QMessageBox::NoToAll,
                  parent);
  box.setObjectName("overwriteDialog");
  // Rename is not a standard button, so after exec it is recognised by pointer before the
  // standard-button switch.
  QPushButton* rename = box.addButton(Q(qob::LoadText(qob::TXT_RENAME_BUTTON)), QMessageBox::ActionRole);
  rename->setObjectName("renameButton");
  box.addButton(QMessageBox::Cancel);
  box.setEscapeButton(QMessageBox::Cancel);
  box.exec();

  qob::OverwriteReply reply;
  if (box.clickedButton() == rename) {
    QInputDialog input(parent);
    input.setObjectName("newNameDialog");
    input.setWindowTitle(Caption());
    input.setLabelText(Q(qob::LoadText(qob::TXT_NEW_NAME)));
    // Only the last part of the name is offered for editing; the folder is added back below.
    input.setTextValue(QFileInfo(path).fileName());
    if (input.exec() != QDialog::Accepted) {
      reply.Button = qob::OverwriteButton::Cancel;
      return reply;
    }
    reply.Button = qob::OverwriteButton::Rename;
    // The window program never changes its current folder: a bare name stands beside the
    // file it replaces, not in whatever folder the program started in.
    const QString typed = input.textValue();
    // Replacing "/data/out/a.txt", a typed "b.txt" becomes "/data/out/b.txt". An absolute
    // "/tmp/b.txt" is kept as typed.
    reply.NewName = typed.isEmpty() || QFileInfo(typed).isAbsolute()
                        ? typed.toStdString()  // empty: asked again
                        : QFileInfo(path).dir().filePath(typed).toStdString();
    return reply;
  }
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
      reply.Button = qob::OverwriteButton::Yes;
      break;
    case QMessageBox::No:
      reply.Button = qob::OverwriteButton::No;
      break;
    case QMessageBox::YesToAll:
      reply.Button = qob::OverwriteButton::YesToAll;
      break;
    case QMessageBox::NoToAll:
      reply.Button = qob::OverwriteButton::NoToAll;
      break;
    // Cancel, Escape, the window's close and any other button end up here.
    default:
      reply.Button = qob::OverwriteButton::Cancel;
      break;
  }
  return reply;
}

std::optional<std::string> AskPassword(QWidget* parent, const std::string& name) {
  QInputDialog input(parent);
  input.setObjectName("passwordDialog");
  input.setWindowTitle(Q(qob::LoadText(qob::TXT_ENTER_PASSWORD)));
  input.setLabelText(Q(qob::Text(qob::TXT_ENTER_PASSWORD_FOR, {name})));
  input.setTextEchoMode(QLineEdit::Password);
  // An accepted empty field returns an empty string, which differs from the nullopt of a cancelled
  // dialog.
  if (input.exec() != QDialog::Accepted) return std::nullopt;
  return input.textValue().toStdString();
}

qob::CreateVolumeButton AskCreateVolume(QWidget* parent, const std::string& volumeName) {
  QMessageBox box(
      QMessageBox::Question, Q(qob::LoadText(qob::TXT_NEXT_VOLUME)),
      Q(qob::Text(qob::TXT_CREATE_NEXT_VOLUME, {QFileInfo(Q(volumeName)).fileName().toStdString()})),
      QMessageBox::Yes | QMessageBox::No, parent);
  box.setObjectName("createVolumeDialog");
  QPushButton* all = box.addButton(Q(qob::LoadText(qob::TXT_CREATE_ALL_BUTTON)), QMessageBox::YesRole);
  all->setObjectName("createAllButton");
  box.setEscapeButton(QMessageBox::No);
  box.exec();
  // The "create all" button is matched by pointer. Otherwise only the standard Yes gives Yes, so
  // closing the box gives No.
  if (box.clickedButton() == all) return qob::CreateVolumeButton::CreateAll;
  return box.standardButton(box.clickedButton()) == QMessageBox::Yes ? qob::CreateVolumeButton::Yes
                                                                     : qob::CreateVolumeButton::No;
}

bool AskInsertNextVolume(QWidget* parent, const std::string& volumeName) {
  return Ask(parent, "insertNextVolumeDialog", QMessageBox::Warning, Q(qob::LoadText(qob::TXT_NEXT_VOLUME)),
             Q(qob::Text(qob::TXT_CANNOT_FIND_NEXT_VOLUME, {volumeName})),
             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Ok;
}

bool AskDiskFull(QWidget* parent) {
  return Ask(parent, "diskFullDialog", QMessageBox::Warning, Q(qob::LoadText(qob::TXT_DISK_FULL)),
             Q(qob::LoadText(qob::TXT_DISK_FULL_INSERT_NEXT)), QMessageBox::Ok | QMessageBox::Cancel,
             QMessageBox::Cancel) == QMessageBox::Ok;
}

bool AskCannotCreateRetry(QWidget* parent, const std::string& name) {
  return Ask(parent, "cannotCreateDialog", QMessageBox::Critical, Q(qob::LoadText(qob::TXT_ERROR)),
             Q(qob::Text(qob::TXT_CANNOT_CREATE, {name})), QMessageBox::Retry | QMessageBox::Cancel,
             QMessageBox::Cancel) == QMessageBox::Retry;
}

qob::SuspiciousButton AskSuspiciousEntry(QWidget* parent, const std::string& name) {
  switch (Ask(parent, "suspiciousEntryDialog", QMessageBox::Warning,
              Q(qob::LoadText(qob::TXT_SUSPICIOUS_ENTRY)), Q(qob::Text(qob::TXT_SUSPICIOUS_QUESTION, {name})),
              QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll, QMessageBox::No)) {
    case QMessageBox::Yes:
      return qob::SuspiciousButton::Yes;
    case QMessageBox::YesToAll:
      return qob::SuspiciousButton::All;
    default:
      return qob::SuspiciousButton::No;
  }
}

bool AskYesNo(QWidget* parent, const std::string& text) {
  return Ask(parent, "yesNoDialog", QMessageBox::Question, Caption(), Q(text),
             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

std::optional<int> AskArchiveType(QWidget* parent, const std::string& name) {
  QMessageBox box(QMessageBox::Question, Q(qob::LoadText(qob::TXT_REPAIR)),
                  Q(qob::Text(qob::TXT_ARCHIVE_IS, {QFileInfo(Q(name)).fileName().toStdString()})),
                  QMessageBox::Cancel, parent);
  box.setObjectName("archiveTypeDialog");
  QPushButton* qobButton =
      box.addButton(Q(qob::LoadText(qob::TXT_QOB_ARCHIVE_BUTTON)), QMessageBox::AcceptRole);
  QPushButton* zipButton =
      box.addButton(Q(qob::LoadText(qob::TXT_ZIP_ARCHIVE_BUTTON)), QMessageBox::AcceptRole);
  qobButton->setObjectName("qobButton");
  zipButton->setObjectName("zipButton");
  // The QOB button is the default, so Enter picks it. Both format buttons are matched by pointer,
  // and anything else, Escape included, gives nullopt.
  box.setDefaultButton(qobButton);
  box.setEscapeButton(QMessageBox::Cancel);
  box.exec();
  if (box.clickedButton() == qobButton) return qob::FMT_QOB;
  if (box.clickedButton() == zipButton) return qob::FMT_ZIP;
  return std::nullopt;
}

}  // namespace ambrix
