#pragma once
// The name of the archive that an add goes to, until the add dialog with its options
// comes: the name proposed for the chosen items, and the name the user typed made a
// full path with the archive type's extension.

#include <QString>
#include <QStringList>

namespace ambrix {

struct ArchiveTarget {
  QString Path;     // absolute
  bool Qob = true;  // false: ZIP
};

// The proposal: with exactly one chosen item its name, without its extension unless it
// is a folder; otherwise the last component of the folder; "archive" at the root. A
// name without lower-case letters is lowered. The QOB extension is added, and the
// name is placed in the folder.
QString ProposedArchiveName(const QStringList& chosenNames, bool singleIsFolder, const QString& folder);

// The typed text made a target: one pair of surrounding quotes removed, a name without
// an extension gets ".qob", a relative name is taken in folder. ".zip" means ZIP.
// Empty when the text names nothing.
ArchiveTarget ArchiveTargetOf(const QString& typed, const QString& folder);

}  // namespace ambrix
