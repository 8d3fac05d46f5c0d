/*
 * Holds program-wide services in file-local state used from the window's thread: a borrowed
 * settings pointer, plus a log path, a help handler and one beep limiter, each a function-local
 * static made on first use and shared by every caller.
 */
#include "gui/command/program_services.h"

#include <QApplication>
#include <QClipboard>

#include "core/log/log_writer.h"
#include "core/log/sound_limiter.h"

namespace ambrix {

namespace {

// Borrowed, not owned; it stays null until UseProgramSettings names a store.
const qob::SettingsStore* NamedSettings = nullptr;

std::optional<std::string>& LogPathSlot() {
  static std::optional<std::string> path = qob::LogWriter::DefaultPath();
  return path;
}

std::function<void(int)>& HelpHandler() {
  static std::function<void(int)> handler;
  return handler;
}

}  // namespace

void UseProgramSettings(const qob::SettingsStore& settings) {
  NamedSettings = &settings;
}

const qob::SettingsStore& ProgramSettings() {
  if (NamedSettings) return *NamedSettings;
  // Read only while no store has been named; once one is, the named store wins on every later
  // call.
  static const qob::SettingsStore userSettings(qob::SettingsStore::DefaultPath());
  return userSettings;
}

void UseLogPath(std::optional<std::string> path) {
  LogPathSlot() = std::move(path);
}

const std::optional<std::string>& LogPath() {
  return LogPathSlot();
}

// The kind is not read, so every kind goes through the same limiter.
void Sound(int) {
  // One limiter for the whole program: a row and an operation's end close together
  // beep once.
  static qob::SoundLimiter limiter;
  if (limiter.ShouldBeep(ProgramSettings())) QApplication::beep();
}

void CopyToClipboard(const QString& text) {
  if (text.isEmpty()) return;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

void UseHelpHandler(std::function<void(int topic)> handler) {
  HelpHandler() = std::move(handler);
}

void ShowHelp(int topic) {
  if (HelpHandler()) HelpHandler()(topic);
}

}  // namespace ambrix
