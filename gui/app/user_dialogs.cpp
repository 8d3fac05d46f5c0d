/*
 * Implements each UserDialogs question with a modal Qt dialog parented to Owner, so every box
 * belongs to the window that made the WidgetDialogs. Questions return std::optional: nothing
 * stands for a cancel, and for the free-text and mask questions also for an answer that is blank
 * after trimming. The password question instead returns whatever was accepted, empty included.
 * Texts come from the resource table through the local Text helper, and the archive-name and
 * favorite questions share AskLine.
 */
#include "gui/app/user_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <algorithm>

#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "gui/widgets/favorites_dialog.h"

namespace ambrix {

namespace {
// Converts a resource text, with its arguments filled in by qob::Text, to a QString; args defaults
// to none.
QString Text(int id, const std::vector<qob::TextArg>& args = {}) {
  return QString::fromStdString(qob::Text(id, args));
}
// Local names for the resource ids used here; each value is the qob id itself, so passing one to
// Text is the same as passing the qob constant.
enum TextNumber {
  TEXT_FILE_MASK = qob::TXT_FILE_MASK,
  TEXT_ABOUT_TITLE = qob::TXT_ABOUT_TITLE,
  TEXT_ABOUT = qob::TXT_ABOUT_TEXT,
  TEXT_ARCHIVE_NAME_TITLE = qob::TXT_ARCHIVE_NAME_TITLE,
  TEXT_ARCHIVE_NAME_LABEL = qob::TXT_ARCHIVE_NAME_LABEL,
  TEXT_ADD_FAVORITE_TITLE = qob::TXT_ADD_FAVORITE_TITLE,
  TEXT_ADD_FAVORITE_LABEL = qob::TXT_ADD_FAVORITE_LABEL,
  TEXT_DEFAULT_PASSWORD = qob::TXT_DEFAULT_PASSWORD_TITLE,
  TEXT_ENTER_PASSWORD = qob::TXT_ENTER_PASSWORD
};

// A line of text in a small dialog wide enough for a path; nothing when cancelled or empty.
std::optional<QString> AskLine(QWidget* owner, const QString& title, const QString& label,
                               const QString& text) {
  QInputDialog dialog(owner);
  dialog.setWindowTitle(title);
  dialog.setLabelText(label);
  dialog.setTextValue(text);
  // Widens the dialog to at least 520 pixels so a long path fits, keeping its hinted height; a
  // hint already wider than 520 is kept.
  dialog.resize(std::max(dialog.sizeHint().width(), 520), dialog.sizeHint().height());
  // A cancel and an accepted blank answer are treated alike: "   " accepted gives nothing, while "
  // a.zip " gives "a.zip".
  if (dialog.exec() != QDialog::Accepted || dialog.textValue().trimmed().isEmpty()) return std::nullopt;
  return dialog.textValue().trimmed();
}
}  // namespace

bool WidgetDialogs::AskYesNo(const QString& title, const QString& text) {
  // Only the Yes button counts as yes; No, Escape or closing the box give false.
  return QMessageBox::question(Owner, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void WidgetDialogs::ShowNote(const QString& title, const QString& text) {
  QMessageBox::information(Owner, title, text);
}

void WidgetDialogs::ShowError(const QString& title, const QString& text) {
  QMessageBox::critical(Owner, title, text);
}

std::optional<QString> WidgetDialogs::ChooseFolder(const QString& title, const QString& start) {
  // getExistingDirectory returns an empty string on cancel, which is turned into nothing.
  const QString folder = QFileDialog::getExistingDirectory(Owner, title, start);
  if (folder.isEmpty()) return std::nullopt;
  return folder;
}

std::optional<QString> WidgetDialogs::AskMask(const QString& title, const QStringList& history) {
  bool ok = false;
  // An editable combo box filled from history with its first entry preselected, so the user may
  // pick a past mask or type a new one; an empty history leaves only typing.
  const QString mask = QInputDialog::getItem(Owner, title, Text(TEXT_FILE_MASK), history, 0, true, &ok);
  if (!ok || mask.trimmed().isEmpty()) return std::nullopt;
  return mask.trimmed();
}

std::optional<QString> WidgetDialogs::ChoosePlace(const QStringList& places, const QPoint& at) {
  QMenu menu(Owner);
  // Each action stores its place as data, and the result is read from that data rather than from
  // the action's text.
  for (const QString& place : places) menu.addAction(place)->setData(place);
  const QAction* chosen = menu.exec(at);
  // exec returns null when the menu is dismissed without a choice.
  if (chosen == nullptr) return std::nullopt;
  return chosen->data().toString();
}

void WidgetDialogs::ShowAbout() {
  QMessageBox box(Owner);
  box.setWindowTitle(Text(TEXT_ABOUT_TITLE));
  // The application's window icon at 48 by 48 pixels is the box's picture.
  box.setIconPixmap(QApplication::windowIcon().pixmap(48, 48));
  // The about text gets the application version as its one argument.
  box.setText(Text(TEXT_ABOUT, {QApplication::applicationVersion().toStdString()}));
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

std::optional<QString> WidgetDialogs::AskArchiveName(const QString& proposed) {
  return AskLine(Owner, Text(TEXT_ARCHIVE_NAME_TITLE), Text(TEXT_ARCHIVE_NAME_LABEL), proposed);
}

std::optional<QString> WidgetDialogs::AskDefaultPassword() {
  bool ok = false;
  const QString password = QInputDialog::getText(
      Owner, Text(TEXT_DEFAULT_PASSWORD), Text(TEXT_ENTER_PASSWORD), QLineEdit::Password, QString(), &ok);
  // Unlike the other text questions the answer is neither trimmed nor checked: an accepted empty
  // field comes back as an empty string.
  if (!ok) return std::nullopt;
  return password;
}

std::optional<QString> WidgetDialogs::AskFavorite(const QString& proposed) {
  return AskLine(Owner, Text(TEXT_ADD_FAVORITE_TITLE), Text(TEXT_ADD_FAVORITE_LABEL), proposed);
}

std::optional<QStringList> WidgetDialogs::OrganizeFavorites(const QStringList& favorites,
                                                            const QString& currentFolder) {
  // The organizer is given the current folder for its Add; the edited list is returned only when
  // the dialog is accepted.
  OrganizeFavoritesDialog dialog(favorites, currentFolder, Owner);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Entries();
}

}  // namespace ambrix
