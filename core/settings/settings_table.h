#pragma once
// Every value the program keeps in its settings file, with its section, name, type and
// default, in one table. Callers use the named keys below (settings.ReadNumber(
// SETTING_GENERAL_LOG)) and never repeat a name or a default: each key is looked up in
// the table when the program is compiled, so a key that is missing from the table, or
// has another type there, does not compile.
//
// Sections use "/" between their levels. The file's absence is the program's first run
// (SettingsStore::IsFirstRun).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qob {

enum class SettingType { TEXT, NUMBER, RECORD };

// One row of the table. Rows whose section or name is a pattern stand for a family of
// values: "%s" in a section is filled by the caller (the extension of Setup/%s), and the
// name "%d" stands for the values "0", "1", ... of a list (Count of them, 0 when the
// list has no fixed length).
struct SettingRow {
  std::string_view Section;
  std::string_view Name;
  SettingType Type = SettingType::NUMBER;
  std::uint32_t DefaultNumber = 0;
  std::string_view DefaultText;
  // Records: the length the window program's record has. Lists: the number of entries.
  std::size_t Size = 0;
};

// Typed keys: what callers pass to the store.
struct NumberSetting {
  std::string_view Section;
  std::string_view Name;
  std::uint32_t Default = 0;
};
struct TextSetting {
  std::string_view Section;
  std::string_view Name;
  std::string_view Default;
};
struct RecordSetting {
  std::string_view Section;
  std::string_view Name;
  std::size_t Length = 0;  // records have no default: a missing record reads as none
};

// Section names.
inline constexpr std::string_view SECTION_GENERAL = "General";
inline constexpr std::string_view SECTION_TOOLBAR = "General/Toolbar";
inline constexpr std::string_view SECTION_TOOLBAR_LAYOUT = "General/Toolbar/Layout";
inline constexpr std::string_view SECTION_INTERFACE = "Interface";
inline constexpr std::string_view SECTION_MAIN_WINDOW = "Interface/MainWin";
inline constexpr std::string_view SECTION_COMMENT_PANE = "Interface/Comment";
inline constexpr std::string_view SECTION_COMPRESSION = "Compression";
inline constexpr std::string_view SECTION_EXTRACTION = "Extraction";
inline constexpr std::string_view SECTION_PATHS = "Paths";
inline constexpr std::string_view SECTION_FILE_LIST = "FileList";
inline constexpr std::string_view SECTION_FILE_COLUMN_WIDTHS = "FileList/FileColumnWidths";
inline constexpr std::string_view SECTION_ARC_COLUMN_WIDTHS = "FileList/ArcColumnWidths";
inline constexpr std::string_view SECTION_VIEWER = "Viewer";
inline constexpr std::string_view SECTION_VIEWER_FONT = "Viewer/Font";
inline constexpr std::string_view SECTION_SETUP = "Setup";
inline constexpr std::string_view SECTION_SETUP_LINKS = "Setup/Links";
inline constexpr std::string_view SECTION_SETUP_EXTENSION = "Setup/%s";
inline constexpr std::string_view SECTION_ARC_HISTORY = "ArcHistory";
inline constexpr std::string_view SECTION_FAVORITES = "Favorites";
// An edit history's section is this prefix and the history's name.
inline constexpr std::string_view EDIT_HISTORY_PREFIX = "DialogEditHistory/";

// The names of the dialogs' edit histories (sections DialogEditHistory/<name>).
inline constexpr std::string_view HISTORY_ARC_NAME = "ArcName";
inline constexpr std::string_view HISTORY_VOLUME_SIZE = "VolSize";
inline constexpr std::string_view HISTORY_EXTRACT_PATH = "ExtrPath";
inline constexpr std::string_view HISTORY_SELECT_MASK = "SelMask";
inline constexpr std::string_view HISTORY_VIEWER_SEARCH = "ViewerSearch";
// An edit history and the list of recent archives hold the values "0" (the newest) to
// "15".
inline constexpr std::size_t HISTORY_LENGTH = 16;

// The previous owner of an extension's association, in section Setup/<extension> (the
// extension with its dot).
inline constexpr std::string_view SETUP_EXTENSION_TYPE = "Type";
inline constexpr std::string_view SETUP_EXTENSION_CONTENT = "Content";

std::string EditHistorySection(std::string_view historyName);

namespace settings_rows {

constexpr SettingRow Number(std::string_view section, std::string_view name, std::uint32_t defaultValue) {
  return {section, name, SettingType::NUMBER, defaultValue, {}, 0};
}
constexpr SettingRow Text(std::string_view section, std::string_view name,
                          std::string_view defaultText = {}) {
  return {section, name, SettingType::TEXT, 0, defaultText, 0};
}
constexpr SettingRow Record(std::string_view section, std::string_view name, std::size_t length) {
  return {section, name, SettingType::RECORD, 0, {}, length};
}
constexpr SettingRow TextList(std::string_view section, std::size_t count) {
  return {section, "%d", SettingType::TEXT, 0, {}, count};
}

// The public half of the project's certificate key (the private half is kept offline).
inline constexpr std::string_view PROJECT_VERIFICATION_KEY =
    "cf6630b3b1f68486e88a4a9587c759a8adda5c67396219564697c305c5630806";

// The viewer window's size when none is stored: 0 lets the window system choose.
inline constexpr std::uint32_t SYSTEM_DEFAULT_SIZE = 0;

}  // namespace settings_rows

// clang-format off: one row per line, as the table reads.
inline constexpr auto SETTINGS_TABLE = [] {
  using namespace settings_rows;
  return std::array{
      Text(SECTION_GENERAL, "LastFolder"),          // current folder when the main window closed
      Number(SECTION_GENERAL, "RestoreFolder", 1),  // start in LastFolder
      Number(SECTION_GENERAL, "ReuseWindow", 0),    // hand archives to a running instance
      Number(SECTION_GENERAL, "Priority", 1),       // 0 low, 1 normal, 2 high
      Number(SECTION_GENERAL, "Log", 0),            // write diagnostic messages to the log file
      Number(SECTION_GENERAL, "LimitLog", 0),       // limit the log file size
      Number(SECTION_GENERAL, "LogSize", 1000),     // log size limit in KB (the page stores at least 50)
      Number(SECTION_GENERAL, "Sound", 1),          // beeps at long operation ends and errors
      Number(SECTION_GENERAL, "ShowComment", 1),    // show the archive comment pane
      // Checks the certificates of authenticity blocks: the project's Ed25519 public key.
      Text(SECTION_GENERAL, "VerificationKey", PROJECT_VERIFICATION_KEY),
      Number(SECTION_TOOLBAR, "LargeButtons", 1),
      Number(SECTION_TOOLBAR, "ButtonsText", 1),    // texts under the toolbar buttons
      Record(SECTION_TOOLBAR_LAYOUT, "Band0", 56),  // position, size and style of each toolbar band
      Record(SECTION_TOOLBAR_LAYOUT, "Band1", 56), Record(SECTION_TOOLBAR_LAYOUT, "Band2", 56),
      Number(SECTION_INTERFACE, "ShowPassword", 0),  // show the default password in clear
      Record(SECTION_MAIN_WINDOW, "Placement", 44),  // main window placement
      Number(SECTION_COMMENT_PANE, "LeftBorder", 350),
      Number(SECTION_COMPRESSION, "UseQOB", 1),      // 1 QOB, 0 ZIP for new archives
      Number(SECTION_COMPRESSION, "Method", 3),      // 0 store ... 5 best
      Number(SECTION_COMPRESSION, "Dictionary", 2),  // 64 KB shifted left by the value
      Text(SECTION_COMPRESSION, "DefFolder"),        // default folder for new archives
      Number(SECTION_COMPRESSION, "Solid", 0),
      Number(SECTION_COMPRESSION, "AuthVer", 0),  // add authenticity verification
      Number(SECTION_COMPRESSION, "Multimedia", 0),
      Number(SECTION_COMPRESSION, "Recovery", 0),  // add a recovery record
      Number(SECTION_COMPRESSION, "OpenShared", 0),
      Number(SECTION_COMPRESSION, "VolumeRecovery", 1),     // always put a recovery record into volumes
      Number(SECTION_COMPRESSION, "VolumeIndependent", 1),  // independent solid volumes
      Text(SECTION_EXTRACTION, "DefFolder"),                // default folder for extracted files
      Number(SECTION_EXTRACTION, "UseDefFolder", 0),        // plain extraction goes to DefFolder
      // Proposal of the extract dialog: 0 archive name, 1 default folder, 2 last entered folder.
      Number(SECTION_EXTRACTION, "DialogFolder", 0),
      Number(SECTION_EXTRACTION, "TestMessage", 1),  // message after an error-free test
      // Folder for temporary archive files; empty: the settings page shows the system's.
      Text(SECTION_PATHS, "TempFolder"),
      Number(SECTION_PATHS, "TempRemovableOnly", 1),  // TempFolder only for archives on removable disks
      Text(SECTION_PATHS, "StartFolder"),             // start-up folder when RestoreFolder is 0
      Text(SECTION_PATHS, "CommentName"),             // file holding the default archive comment
      Number(SECTION_FILE_LIST, "Detailed", 1),       // report style (1) or list style (0)
      Number(SECTION_FILE_LIST, "FullRow", 1), Number(SECTION_FILE_LIST, "ShowGrid", 0),
      Number(SECTION_FILE_LIST, "SingleClick", 0),
      Number(SECTION_FILE_LIST, "Underline", 0),  // with single click: 0 none, 1 current item, 2 all
      Number(SECTION_FILE_LIST, "AllowUppercase", 0), Record(SECTION_FILE_LIST, "Font", 60),  // the list font
      Number(SECTION_FILE_LIST, "FontColor", 0),  // 0 keeps the system colour
      Number(SECTION_FILE_LIST, "FileSort", 0),   // sort key of folder mode
      Number(SECTION_FILE_LIST, "ArcSort", 0),    // sort key of archive mode
      Number(SECTION_FILE_COLUMN_WIDTHS, "0", 120), Number(SECTION_FILE_COLUMN_WIDTHS, "1", 80),
      Number(SECTION_FILE_COLUMN_WIDTHS, "2", 120), Number(SECTION_FILE_COLUMN_WIDTHS, "3", 85),
      Number(SECTION_ARC_COLUMN_WIDTHS, "0", 120), Number(SECTION_ARC_COLUMN_WIDTHS, "1", 80),
      Number(SECTION_ARC_COLUMN_WIDTHS, "2", 80), Number(SECTION_ARC_COLUMN_WIDTHS, "3", 120),
      Number(SECTION_ARC_COLUMN_WIDTHS, "4", 85),
      // What Enter runs on a file: 0 internal viewer, 1 external viewer, 2 associated program, 3 ask.
      Number(SECTION_VIEWER, "Type", 2),
      Number(SECTION_VIEWER, "DosCharSet", 0),  // default character set of the viewer
      Text(SECTION_VIEWER, "ExternalViewer"), Number(SECTION_VIEWER, "Width", SYSTEM_DEFAULT_SIZE),
      Number(SECTION_VIEWER, "Height", SYSTEM_DEFAULT_SIZE),
      Text(SECTION_VIEWER_FONT, "Name"),  // viewer font face
      Number(SECTION_VIEWER_FONT, "Height", 0), Number(SECTION_VIEWER_FONT, "Effects", 0),
      Number(SECTION_VIEWER_FONT, "CharSet", 0),
      Number(SECTION_SETUP, "ShellExt", 1),  // the file manager's actions are installed
      Number(SECTION_SETUP, "CascadedMenu", 0), Number(SECTION_SETUP, "MenuIcons", 1),
      Number(SECTION_SETUP_LINKS, "Desktop", 0), Number(SECTION_SETUP_LINKS, "StartMenu", 0),
      Number(SECTION_SETUP_LINKS, "Programs", 1),
      // The association an extension had before the program took it over.
      Text(SECTION_SETUP_EXTENSION, SETUP_EXTENSION_TYPE),
      Text(SECTION_SETUP_EXTENSION, SETUP_EXTENSION_CONTENT),
      TextList(SECTION_ARC_HISTORY, HISTORY_LENGTH),  // recently opened archives
      TextList(SECTION_FAVORITES, 0),
      TextList("DialogEditHistory/ArcName", HISTORY_LENGTH),   // archive names of the add dialog
      TextList("DialogEditHistory/VolSize", HISTORY_LENGTH),   // volume sizes of the add dialog
      TextList("DialogEditHistory/ExtrPath", HISTORY_LENGTH),  // destination folders of the extract dialog
      TextList("DialogEditHistory/SelMask", HISTORY_LENGTH),   // masks of the select and deselect dialogs
      TextList("DialogEditHistory/ViewerSearch", HISTORY_LENGTH),  // search texts of the viewer
  };
}();
// clang-format on

// The first row that repeats an earlier row's section and name, if any.
constexpr std::optional<std::size_t> FindDuplicateRow(std::span<const SettingRow> rows) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (rows[i].Section == rows[j].Section && rows[i].Name == rows[j].Name) return i;
  return std::nullopt;
}
static_assert(!FindDuplicateRow(SETTINGS_TABLE), "two rows of the settings table name the same value");

namespace settings_rows {

// The table's row for a key. A throw in a constant evaluation stops the compilation:
// that is how a key missing from the table, or of another type, is caught.
consteval const SettingRow& Lookup(std::string_view section, std::string_view name, SettingType type) {
  for (const SettingRow& row : SETTINGS_TABLE)
    if (row.Section == section && row.Name == name) {
      if (row.Type != type) throw "the settings table gives this value another type";
      return row;
    }
  throw "the value is not in the settings table";
}

consteval NumberSetting NumberKey(std::string_view section, std::string_view name) {
  return {section, name, Lookup(section, name, SettingType::NUMBER).DefaultNumber};
}
consteval TextSetting TextKey(std::string_view section, std::string_view name) {
  return {section, name, Lookup(section, name, SettingType::TEXT).DefaultText};
}
consteval RecordSetting RecordKey(std::string_view section, std::string_view name) {
  return {section, name, Lookup(section, name, SettingType::RECORD).Size};
}

}  // namespace settings_rows

inline constexpr TextSetting SETTING_GENERAL_LAST_FOLDER =
    settings_rows::TextKey(SECTION_GENERAL, "LastFolder");
inline constexpr NumberSetting SETTING_GENERAL_RESTORE_FOLDER =
    settings_rows::NumberKey(SECTION_GENERAL, "RestoreFolder");
inline constexpr NumberSetting SETTING_GENERAL_REUSE_WINDOW =
    settings_rows::NumberKey(SECTION_GENERAL, "ReuseWindow");
inline constexpr NumberSetting SETTING_GENERAL_PRIORITY =
    settings_rows::NumberKey(SECTION_GENERAL, "Priority");
inline constexpr NumberSetting SETTING_GENERAL_LOG = settings_rows::NumberKey(SECTION_GENERAL, "Log");
inline constexpr NumberSetting SETTING_GENERAL_LIMIT_LOG =
    settings_rows::NumberKey(SECTION_GENERAL, "LimitLog");
inline constexpr NumberSetting SETTING_GENERAL_LOG_SIZE =
    settings_rows::NumberKey(SECTION_GENERAL, "LogSize");
inline constexpr NumberSetting SETTING_GENERAL_SOUND = settings_rows::NumberKey(SECTION_GENERAL, "Sound");
inline constexpr NumberSetting SETTING_GENERAL_SHOW_COMMENT =
    settings_rows::NumberKey(SECTION_GENERAL, "ShowComment");
inline constexpr TextSetting SETTING_GENERAL_VERIFICATION_KEY =
    settings_rows::TextKey(SECTION_GENERAL, "VerificationKey");

inline constexpr NumberSetting SETTING_TOOLBAR_LARGE_BUTTONS =
    settings_rows::NumberKey(SECTION_TOOLBAR, "LargeButtons");
inline constexpr NumberSetting SETTING_TOOLBAR_BUTTONS_TEXT =
    settings_rows::NumberKey(SECTION_TOOLBAR, "ButtonsText");
inline constexpr std::array<RecordSetting, 3> SETTING_TOOLBAR_BANDS{
    settings_rows::RecordKey(SECTION_TOOLBAR_LAYOUT, "Band0"),
    settings_rows::RecordKey(SECTION_TOOLBAR_LAYOUT, "Band1"),
    settings_rows::RecordKey(SECTION_TOOLBAR_LAYOUT, "Band2"),
};

inline constexpr NumberSetting SETTING_INTERFACE_SHOW_PASSWORD =
    settings_rows::NumberKey(SECTION_INTERFACE, "ShowPassword");
inline constexpr RecordSetting SETTING_MAIN_WINDOW_PLACEMENT =
    settings_rows::RecordKey(SECTION_MAIN_WINDOW, "Placement");
inline constexpr NumberSetting SETTING_COMMENT_LEFT_BORDER =
    settings_rows::NumberKey(SECTION_COMMENT_PANE, "LeftBorder");

inline constexpr NumberSetting SETTING_COMPRESSION_USE_QOB =
    settings_rows::NumberKey(SECTION_COMPRESSION, "UseQOB");
inline constexpr NumberSetting SETTING_COMPRESSION_METHOD =
    settings_rows::NumberKey(SECTION_COMPRESSION, "Method");
inline constexpr NumberSetting SETTING_COMPRESSION_DICTIONARY =
    settings_rows::NumberKey(SECTION_COMPRESSION, "Dictionary");
inline constexpr TextSetting SETTING_COMPRESSION_DEF_FOLDER =
    settings_rows::TextKey(SECTION_COMPRESSION, "DefFolder");
inline constexpr NumberSetting SETTING_COMPRESSION_SOLID =
    settings_rows::NumberKey(SECTION_COMPRESSION, "Solid");
inline constexpr NumberSetting SETTING_COMPRESSION_AUTH_VER =
    settings_rows::NumberKey(SECTION_COMPRESSION, "AuthVer");
inline constexpr NumberSetting SETTING_COMPRESSION_MULTIMEDIA =
    settings_rows::NumberKey(SECTION_COMPRESSION, "Multimedia");
inline constexpr NumberSetting SETTING_COMPRESSION_RECOVERY =
    settings_rows::NumberKey(SECTION_COMPRESSION, "Recovery");
inline constexpr NumberSetting SETTING_COMPRESSION_OPEN_SHARED =
    settings_rows::NumberKey(SECTION_COMPRESSION, "OpenShared");
inline constexpr NumberSetting SETTING_COMPRESSION_VOLUME_RECOVERY =
    settings_rows::NumberKey(SECTION_COMPRESSION, "VolumeRecovery");
inline constexpr NumberSetting SETTING_COMPRESSION_VOLUME_INDEPENDENT =
    settings_rows::NumberKey(SECTION_COMPRESSION, "VolumeIndependent");

inline constexpr TextSetting SETTING_EXTRACTION_DEF_FOLDER =
    settings_rows::TextKey(SECTION_EXTRACTION, "DefFolder");
inline constexpr NumberSetting SETTING_EXTRACTION_USE_DEF_FOLDER =
    settings_rows::NumberKey(SECTION_EXTRACTION, "UseDefFolder");
inline constexpr NumberSetting SETTING_EXTRACTION_DIALOG_FOLDER =
    settings_rows::NumberKey(SECTION_EXTRACTION, "DialogFolder");
inline constexpr NumberSetting SETTING_EXTRACTION_TEST_MESSAGE =
    settings_rows::NumberKey(SECTION_EXTRACTION, "TestMessage");

inline constexpr TextSetting SETTING_PATHS_TEMP_FOLDER = settings_rows::TextKey(SECTION_PATHS, "TempFolder");
inline constexpr NumberSetting SETTING_PATHS_TEMP_REMOVABLE_ONLY =
    settings_rows::NumberKey(SECTION_PATHS, "TempRemovableOnly");
inline constexpr TextSetting SETTING_PATHS_START_FOLDER =
    settings_rows::TextKey(SECTION_PATHS, "StartFolder");
inline constexpr TextSetting SETTING_PATHS_COMMENT_NAME =
    settings_rows::TextKey(SECTION_PATHS, "CommentName");

inline constexpr NumberSetting SETTING_FILE_LIST_DETAILED =
    settings_rows::NumberKey(SECTION_FILE_LIST, "Detailed");
inline constexpr NumberSetting SETTING_FILE_LIST_FULL_ROW =
    settings_rows::NumberKey(SECTION_FILE_LIST, "FullRow");
inline constexpr NumberSetting SETTING_FILE_LIST_SHOW_GRID =
    settings_rows::NumberKey(SECTION_FILE_LIST, "ShowGrid");
inline constexpr NumberSetting SETTING_FILE_LIST_SINGLE_CLICK =
    settings_rows::NumberKey(SECTION_FILE_LIST, "SingleClick");
inline constexpr NumberSetting SETTING_FILE_LIST_UNDERLINE =
    settings_rows::NumberKey(SECTION_FILE_LIST, "Underline");
inline constexpr NumberSetting SETTING_FILE_LIST_ALLOW_UPPERCASE =
    settings_rows::NumberKey(SECTION_FILE_LIST, "AllowUppercase");
inline constexpr RecordSetting SETTING_FILE_LIST_FONT = settings_rows::RecordKey(SECTION_FILE_LIST, "Font");
inline constexpr NumberSetting SETTING_FILE_LIST_FONT_COLOR =
    settings_rows::NumberKey(SECTION_FILE_LIST, "FontColor");
inline constexpr NumberSetting SETTING_FILE_LIST_FILE_SORT =
    settings_rows::NumberKey(SECTION_FILE_LIST, "FileSort");
inline constexpr NumberSetting SETTING_FILE_LIST_ARC_SORT =
    settings_rows::NumberKey(SECTION_FILE_LIST, "ArcSort");
inline constexpr std::array<NumberSetting, 4> SETTING_FILE_COLUMN_WIDTHS{
    settings_rows::NumberKey(SECTION_FILE_COLUMN_WIDTHS, "0"),
    settings_rows::NumberKey(SECTION_FILE_COLUMN_WIDTHS, "1"),
    settings_rows::NumberKey(SECTION_FILE_COLUMN_WIDTHS, "2"),
    settings_rows::NumberKey(SECTION_FILE_COLUMN_WIDTHS, "3"),
};
inline constexpr std::array<NumberSetting, 5> SETTING_ARC_COLUMN_WIDTHS{
    settings_rows::NumberKey(SECTION_ARC_COLUMN_WIDTHS, "0"),
    settings_rows::NumberKey(SECTION_ARC_COLUMN_WIDTHS, "1"),
    settings_rows::NumberKey(SECTION_ARC_COLUMN_WIDTHS, "2"),
    settings_rows::NumberKey(SECTION_ARC_COLUMN_WIDTHS, "3"),
    settings_rows::NumberKey(SECTION_ARC_COLUMN_WIDTHS, "4"),
};

inline constexpr NumberSetting SETTING_VIEWER_TYPE = settings_rows::NumberKey(SECTION_VIEWER, "Type");
inline constexpr NumberSetting SETTING_VIEWER_DOS_CHAR_SET =
    settings_rows::NumberKey(SECTION_VIEWER, "DosCharSet");
inline constexpr TextSetting SETTING_VIEWER_EXTERNAL_VIEWER =
    settings_rows::TextKey(SECTION_VIEWER, "ExternalViewer");
inline constexpr NumberSetting SETTING_VIEWER_WIDTH = settings_rows::NumberKey(SECTION_VIEWER, "Width");
inline constexpr NumberSetting SETTING_VIEWER_HEIGHT = settings_rows::NumberKey(SECTION_VIEWER, "Height");
inline constexpr TextSetting SETTING_VIEWER_FONT_NAME = settings_rows::TextKey(SECTION_VIEWER_FONT, "Name");
inline constexpr NumberSetting SETTING_VIEWER_FONT_HEIGHT =
    settings_rows::NumberKey(SECTION_VIEWER_FONT, "Height");
inline constexpr NumberSetting SETTING_VIEWER_FONT_EFFECTS =
    settings_rows::NumberKey(SECTION_VIEWER_FONT, "Effects");
inline constexpr NumberSetting SETTING_VIEWER_FONT_CHAR_SET =
    settings_rows::NumberKey(SECTION_VIEWER_FONT, "CharSet");

inline constexpr NumberSetting SETTING_SETUP_SHELL_EXT = settings_rows::NumberKey(SECTION_SETUP, "ShellExt");
inline constexpr NumberSetting SETTING_SETUP_CASCADED_MENU =
    settings_rows::NumberKey(SECTION_SETUP, "CascadedMenu");
inline constexpr NumberSetting SETTING_SETUP_MENU_ICONS =
    settings_rows::NumberKey(SECTION_SETUP, "MenuIcons");
inline constexpr NumberSetting SETTING_LINKS_DESKTOP =
    settings_rows::NumberKey(SECTION_SETUP_LINKS, "Desktop");
inline constexpr NumberSetting SETTING_LINKS_START_MENU =
    settings_rows::NumberKey(SECTION_SETUP_LINKS, "StartMenu");
inline constexpr NumberSetting SETTING_LINKS_PROGRAMS =
    settings_rows::NumberKey(SECTION_SETUP_LINKS, "Programs");

}  // namespace qob
