/*
 * Derives archive paths. ProposedArchiveName suggests a .qob path in a folder from the chosen
 * names, and ArchiveTargetOf turns a typed name into an absolute path plus a flag that is false
 * only for a .zip suffix.
 */
#include "gui/app/archive_name.h"

#include <QDir>
#include <QFileInfo>

namespace ambrix {

namespace {

QString WithoutCapitals(const QString& name) {
  // An all-capital name is lowered, so "NOTES" becomes "notes"; a mixed one like "MyNotes" is kept
  // as it is.
  return name == name.toUpper() ? name.toLower() : name;
}

}  // namespace

QString ProposedArchiveName(const QStringList& chosenNames, bool singleIsFolder, const QString& folder) {
  QString name;
  if (chosenNames.size() == 1) {
    const QFileInfo chosen(chosenNames.front());
    // "notes.tar.gz" loses only ".gz": the archive keeps what the name says of its content.
    name = singleIsFolder ? chosen.fileName() : chosen.completeBaseName();
    if (name.isEmpty()) name = chosen.fileName();
  } else {
    name = QDir(folder).dirName();
  }
  // The root folder has no name to give.
  if (name.isEmpty()) name = QStringLiteral("archive");
  return QDir(folder).filePath(WithoutCapitals(name) + QStringLiteral(".qob"));
}

ArchiveTarget ArchiveTargetOf(const QString& typed, const QString& folder) {
  QString name = typed.trimmed();
  if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"')) name = name.mid(1, name.size() - 2);
  if (name.isEmpty()) return {};
  if (name.startsWith(QStringLiteral("~/"))) name = QDir::homePath() + name.mid(1);
  // A name without a suffix gets ".qob", so "report." becomes "report.qob". "x.ZIP" keeps its
  // suffix and gives the flag false.
  if (QFileInfo(name).suffix().isEmpty()) {
    if (name.endsWith('.')) name.chop(1);
    name += QStringLiteral(".qob");
  }
  const QString path = QDir::cleanPath(QDir(folder).absoluteFilePath(name));
  return {path, QFileInfo(path).suffix().compare(QStringLiteral("zip"), Qt::CaseInsensitive) != 0};
}

}  // namespace ambrix
