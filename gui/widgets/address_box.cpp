#include "gui/widgets/address_box.h"

#include <QDir>
#include <QFileIconProvider>
#include <QLineEdit>
#include <QStorageInfo>

namespace ambrix {

AddressBox::AddressBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(40);
  // The whole width of its bar: an archive's line is longer than most paths.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(QStringLiteral("Address"));
  FillPlaces();
  connect(this, &QComboBox::activated, this, [this](int index) {
    if (Filling) return;
    const QString path = index > 0 ? itemData(index).toString() : currentText();
    // The archive's line is no path: Enter on what is shown stays where the list is.
    if (index <= 0 && path == Shown) return;
    if (!path.isEmpty()) emit PathChosen(path);
  });
}

QStringList AddressBox::Places() {
  QStringList places{QDir::homePath()};
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid() || !volume.isReady()) continue;
    const QByteArray type = volume.fileSystemType();
    // Kernel and runtime file systems are no places a user keeps files in.
    static const QList<QByteArray> pseudo{"proc",    "sysfs",   "tmpfs",    "devtmpfs",  "devpts",
                                          "cgroup",  "cgroup2", "overlay",  "squashfs",  "securityfs",
                                          "debugfs", "tracefs", "mqueue",   "pstore",    "bpf",
                                          "autofs",  "fusectl", "configfs", "hugetlbfs", "nsfs"};
    if (pseudo.contains(type) && volume.rootPath() != QStringLiteral("/")) continue;
    if (!places.contains(volume.rootPath())) places.append(volume.rootPath());
  }
  return places;
}

void AddressBox::FillPlaces() {
  Filling = true;
  clear();
  addItem(QString());  // the current place
  const QFileIconProvider icons;
  for (const QString& place : Places())
    addItem(icons.icon(place == QDir::homePath() ? QAbstractFileIconProvider::Folder
                                                 : QAbstractFileIconProvider::Drive),
            QDir::toNativeSeparators(place), place);
  Filling = false;
}

void AddressBox::ShowLocation(const QString& text, const QIcon& icon) {
  Filling = true;
  setItemText(0, text);
  setItemIcon(0, icon);
  setItemData(0, QString());
  Shown = text;
  setCurrentIndex(0);
  lineEdit()->setText(text);
  lineEdit()->setCursorPosition(0);
  Filling = false;
}

}  // namespace ambrix
