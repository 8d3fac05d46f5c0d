#include "gui/app/manual.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ambrix {

namespace {

struct Topic {
  int Number;
  const char* Page;
  const char* Anchor;
};

constexpr Topic TOPICS[] = {
    {HELP_CONTENTS, "index.html", ""},
    {HELP_MAIN_WINDOW, "main-window.html", ""},
    {HELP_ADDING, "adding.html", ""},
    {HELP_EXTRACTING, "extracting.html", ""},
    {275, "main-window.html", "command-window"},  // the command window's Help button
    {277, "main-window.html", "command-window"},  // F1 in the command window
};

}  // namespace

QString ManualFolder() {
  const QString program = QCoreApplication::applicationDirPath();
  QStringList candidates{program + QStringLiteral("/manual"),
                         program + QStringLiteral("/../share/ambrix/manual")};
#ifdef AMBRIX_SOURCE_MANUAL
  candidates.append(QStringLiteral(AMBRIX_SOURCE_MANUAL));
#endif
  for (const QString& folder : candidates)
    if (QFileInfo::exists(folder + QStringLiteral("/index.html"))) return QDir::cleanPath(folder);
  return {};
}

QUrl ManualUrl(int topic) {
  const QString folder = ManualFolder();
  if (folder.isEmpty()) return {};
  for (const Topic& entry : TOPICS) {
    if (entry.Number != topic) continue;
    QUrl url = QUrl::fromLocalFile(folder + '/' + QLatin1String(entry.Page));
    if (*entry.Anchor != '\0') url.setFragment(QLatin1String(entry.Anchor));
    return url;
  }
  return QUrl::fromLocalFile(folder + QStringLiteral("/index.html"));
}

}  // namespace ambrix
