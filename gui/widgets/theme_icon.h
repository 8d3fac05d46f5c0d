#pragma once
// Icons come from the desktop's theme; where the theme has none of the names, Qt's own
// style icon stands in, so that no button is ever blank.

#include <QIcon>
#include <QStringList>
#include <QStyle>

namespace ambrix {

// The first of the theme's names that the theme has, else the style's icon.
QIcon ThemeIcon(const QStringList& names, QStyle::StandardPixmap fallback);

// Without a desktop session Qt knows no theme: use an installed freedesktop theme then.
void ChooseIconTheme();

}  // namespace ambrix
