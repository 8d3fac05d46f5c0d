#pragma once
// What the window program's operations share with the rest of the program, on the
// window's thread: the settings they read, the beep, the clipboard and the manual.

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "core/settings/settings_store.h"

namespace ambrix {

// Help topics of the command window: its Help button and F1.
inline constexpr int HELP_COMMAND_WINDOW = 275;
inline constexpr int HELP_COMMAND_WINDOW_KEY = 277;

// The settings the operations, the beep and the log read. The main window names its
// store at start-up (it must outlive every operation); until then the user's settings
// file is read.
void UseProgramSettings(const qob::SettingsStore& settings);
const qob::SettingsStore& ProgramSettings();

// Where the diagnostic list logs its rows when General/Log is set; none for no log.
// The user's log file until the program names another.
void UseLogPath(std::optional<std::string> path);
const std::optional<std::string>& LogPath();

// A beep as General/Sound allows it, at most one every five seconds: kind 0 for the end
// of a long operation and for prompts, 1 for a diagnostic row.
void Sound(int kind);

// Puts text on the clipboard; an empty text leaves the clipboard as it is.
void CopyToClipboard(const QString& text);

// The main window opens the manual at a topic; without a handler Help does nothing.
void UseHelpHandler(std::function<void(int topic)> handler);
void ShowHelp(int topic);

}  // namespace ambrix
