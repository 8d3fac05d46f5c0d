#pragma once
// The dialogs an operation asks through WindowUi, shown on the window's thread over the
// command window. Each returns the button as the core's UserInterface names it, so that
// a dialog can be replaced by a richer one without touching the worker side. The
// dialogs carry object names ("overwriteDialog", ...) by which tests find them.

#include <QWidget>
#include <optional>
#include <string>

#include "core/operation/user_interface.h"

namespace ambrix {

// Yes, No, Yes to All, No to All, Rename (then the new name) and Cancel. A Rename whose
// name dialog is cancelled is the Cancel answer.
qob::OverwriteReply AskOverwrite(QWidget* parent, const qob::OverwriteQuestion& question);
std::optional<std::string> AskPassword(QWidget* parent, const std::string& name);
qob::CreateVolumeButton AskCreateVolume(QWidget* parent, const std::string& volumeName);
bool AskInsertNextVolume(QWidget* parent, const std::string& volumeName);
bool AskDiskFull(QWidget* parent);
bool AskCannotCreateRetry(QWidget* parent, const std::string& name);
qob::SuspiciousButton AskSuspiciousEntry(QWidget* parent, const std::string& name);
bool AskYesNo(QWidget* parent, const std::string& text);

// The repair's question for an archive it does not recognise: "The archive %s is" a
// QOB archive (the default) or a ZIP archive. FMT_QOB or FMT_ZIP, or nothing for Cancel.
std::optional<int> AskArchiveType(QWidget* parent, const std::string& name);

}  // namespace ambrix
