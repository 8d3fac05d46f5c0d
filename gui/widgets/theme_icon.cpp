/*
 * Looks up icons by theme name with a Qt style icon as fallback, and picks an installed icon theme
 * when no theme, or only hicolor, is active.
 */
#include "gui/widgets/theme_icon.h"

#include <QApplication>
#include <QDir>

namespace ambrix {

QIcon ThemeIcon(const QStringList& names, QStyle::StandardPixmap fallback) {
  for (const QString& name : names)
    if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
  return QApplication::style()->standardIcon(fallback);
}

void ChooseIconTheme() {
  // A theme that is already set and is not hicolor is kept, so hicolor alone counts as no theme.
  if (!QIcon::themeName().isEmpty() && QIcon::themeName() != QStringLiteral("hicolor")) return;
  for (const QString& theme :
       {QStringLiteral("Adwaita"), QStringLiteral("breeze"), QStringLiteral("oxygen")}) {
    for (const QString& base : QIcon::themeSearchPaths()) {
      if (QDir(base + '/' + theme).exists()) {
        QIcon::setThemeName(theme);
        return;
      }
    }
  }
}

}  // namespace ambrix
