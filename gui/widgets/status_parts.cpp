/*
 * Builds the status bar's parts and the calls that update them. Two small tool buttons in front
 * pass their clicks on as DriveClicked and PasswordClicked, a stretching label shows the
 * selection, and a permanent label shows the total. The window sets the texts, the busy state, the
 * drive's tip and the password state through the Show methods, and the getters read back what is
 * shown.
 */
#include "gui/widgets/status_parts.h"

#include <QLabel>
#include <QLocale>
#include <QStorageInfo>
#include <QToolButton>

#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "gui/widgets/theme_icon.h"

namespace ambrix {

namespace {

// When busy, the drive part gets a working or refresh icon, otherwise a hard-disk icon; each comes
// from the given theme names, with a standard style icon as the fallback.
QIcon DriveIcon(bool busy) {
  return busy ? ThemeIcon({"process-working", "view-refresh"}, QStyle::SP_BrowserReload)
              : ThemeIcon({"drive-harddisk", "drive-harddisk-symbolic"}, QStyle::SP_DriveHDIcon);
}

QIcon PasswordIcon(bool set) {
  // A closed lock while a default password is set, an open one while none is.
  return set ? ThemeIcon({"dialog-password", "changes-prevent", "emblem-locked"}, QStyle::SP_VistaShield)
             : ThemeIcon({"changes-allow", "dialog-password"}, QStyle::SP_VistaShield);
}

// Makes a flat 16-pixel button that takes no focus and is named for screen readers.
QToolButton* SmallButton(QWidget* parent, const QString& name) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setIconSize(QSize(16, 16));
  button->setAccessibleName(name);
  button->setFocusPolicy(Qt::NoFocus);  // the status bar takes no keyboard focus
  return button;
}

}  // namespace

StatusParts::StatusParts(QWidget* parent) : QStatusBar(parent) {
  Drive = SmallButton(this, QStringLiteral("Drive"));
  Drive->setIcon(DriveIcon(false));
  connect(Drive, &QToolButton::clicked, this, &StatusParts::DriveClicked);
  Password = SmallButton(this, QStringLiteral("Password"));
  connect(Password, &QToolButton::clicked, this, &StatusParts::PasswordClicked);
  // Sets the open-lock icon and PasswordSet until the window reports the real state.
  ShowPasswordSet(false);
  Selection = new QLabel(this);
  Selection->setAccessibleName(QStringLiteral("Selection"));
  Total = new QLabel(this);
  Total->setAccessibleName(QStringLiteral("Total"));
  addWidget(Drive);
  addWidget(Password);
  // Selection takes the spare width; Total, as a permanent widget, sits at the right end.
  addWidget(Selection, 1);
  addPermanentWidget(Total);
}

void StatusParts::ShowTexts(const QString& selection, const QString& total) {
  Selection->setText(selection);
  Total->setText(total);
}

// An empty text ends the busy state. Any other text is shown as a temporary message, which may
// cover the normal widgets, while Total stays because it is permanent.
void StatusParts::ShowBusy(const QString& text) {
  Busy = !text.isEmpty();
  Drive->setIcon(DriveIcon(Busy));
  if (text.isEmpty())
    clearMessage();
  else
    showMessage(text);
}

void StatusParts::ShowDrive(const QString& folder) {
  const QStorageInfo volume(folder);
  // When the folder's file system cannot be queried, the tip is the folder path alone.
  if (!volume.isValid() || !volume.isReady()) {
    Drive->setToolTip(folder);
    return;
  }
  // The tip is the volume's root path, a colon, and then the free-space text filled with the free
  // and total sizes as locale-formatted data sizes.
  const QLocale locale;
  const std::string free = locale.formattedDataSize(volume.bytesAvailable()).toStdString();
  const std::string total = locale.formattedDataSize(volume.bytesTotal()).toStdString();
  Drive->setToolTip(volume.rootPath() + QStringLiteral(": ") +
                    QString::fromStdString(qob::Text(qob::TXT_FREE_SPACE, {free, total})));
}

void StatusParts::ShowPasswordSet(bool set) {
  PasswordSet = set;
  Password->setIcon(PasswordIcon(set));
  // There is no tip while no password is set.
  Password->setToolTip(set ? QString::fromStdString(qob::Text(qob::TXT_PASSWORD_SET_TIP)) : QString());
}

// The getters return what the labels and the tip show.
QString StatusParts::SelectionText() const {
  return Selection->text();
}
QString StatusParts::TotalText() const {
  return Total->text();
}
QString StatusParts::DriveTip() const {
  return Drive->toolTip();
}

}  // namespace ambrix
