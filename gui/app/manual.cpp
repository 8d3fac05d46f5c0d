/*
 * Maps help topic numbers to pages of the HTML manual and builds local file URLs for them, based
 * on the folder that holds the manual's index page.
 */
#include "gui/app/manual.h"

#include <QDir>
#include <QFileInfo>

#include "formats/interfaces/program_files.h"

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
  const std::string index = qob::FindShippedFile(qob::ShippedFile::Data, "manual/index.html");
  // The folder counts only when index.html really exists there; otherwise the result is empty,
  // which ManualUrl turns into an invalid URL.
  if (!QFileInfo::exists(QString::fromStdString(index))) return {};
  return QDir::cleanPath(QFileInfo(QString::fromStdString(index)).path());
}

QUrl ManualUrl(int topic) {
  const QString folder = ManualFolder();
  if (folder.isEmpty()) return {};
  // Entries with an empty anchor get no fragment: HELP_ADDING gives folder/adding.html. A topic
  // missing from the table falls through to the index page.
  for (const Topic& entry : TOPICS) {
    if (entry.Number != topic) continue;
    QUrl url = QUrl::fromLocalFile(folder + '/' + QLatin1String(entry.Page));
    if (*entry.Anchor != '\0') url.setFragment(QLatin1String(entry.Anchor));
    return url;
  }
  return QUrl::fromLocalFile(folder + QStringLiteral("/index.html"));
}

}  // namespace ambrix
