#pragma once
// The repair command's front end: a command window with a message list in which the
// repair tells what it finds, kept open after the end for reading.

#include <QString>
#include <QWidget>
#include <functional>

namespace ambrix {

// "Do you wish to repair %s" (Yes/No), asked before a repair started from the window.
bool ConfirmRepair(QWidget* parent, const QString& archive);

// Repairs archive into its own folder. The type comes from the archive itself, else from
// its extension, else from the user; only QOB and ZIP archives can be repaired. onDone
// gets the repaired archive found afterwards ("_reconst.qob", "_recover.qob" or
// "_reconst.zip" in that folder), or an empty text when there is none.
void RepairArchive(QWidget* parent, const QString& archive,
                   std::function<void(const QString& repaired)> onDone);

}  // namespace ambrix
