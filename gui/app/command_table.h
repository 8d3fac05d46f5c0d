#pragma once
// Every command of the main window in one table: its id (menus, toolbar, keys and the
// dispatch share the ids), its text, its key, where it sits in the menus, in which mode
// of the file list it is enabled, and which bit of the archive type's supported
// operations it needs. Several ids that do the same (a menu item and its toolbar button)
// are rows of their own, so that each reaches the dispatch as itself.

#include <QKeyCombination>
#include <span>

namespace ambrix {

enum class MenuPlace { None, File, Commands, Options, Help, ListOnly };

// The file-list mode in which a command is enabled.
enum class CommandMode { Any, Folder, Archive };

struct CommandRow {
  int Id;
  int TextId;  // the numbered text of its menu item; 0: no menu text of its own
  int Key;     // a key combination (QKeyCombination::toCombined()); 0 for none
  MenuPlace Menu;
  CommandMode Mode = CommandMode::Any;
  unsigned SupportBit = 0;  // the archive type must support this operation (archive mode)
  bool SeparatorBefore = false;
};

// Commands with ids in these ranges ask whether to stop the running operation when they
// come while the window is busy; every other command is ignored then.
bool AsksToStopWhileBusy(int id);

// The rows, in menu order.
std::span<const CommandRow> CommandTable();
const CommandRow* FindCommand(int id);

// Ids of the command families that have no row each.
inline constexpr int HISTORY_FIRST_ID = 1000;  // up to 16 recent archives
inline constexpr int HISTORY_COUNT = 16;
inline constexpr int FAVORITE_FIRST_ID = 1100;  // Ctrl+1 ... Ctrl+0 for the first ten
inline constexpr int FAVORITE_KEYED_COUNT = 10;
inline constexpr int FAVORITE_COUNT = 1024;

// Command ids used by name elsewhere.
enum CommandId : int {
  CMD_CHANGE_DRIVE = 101,
  CMD_BROWSE_FOLDER = 102,
  CMD_PASSWORD = 103,
  CMD_SELECT_ALL = 104,
  CMD_SELECT_GROUP = 105,
  CMD_DESELECT_GROUP = 106,
  CMD_INVERT_SELECTION = 107,
  CMD_EXIT = 108,
  CMD_ADD = 110,
  CMD_REPAIR = 111,
  CMD_ESTIMATE = 112,
  CMD_NEW_FOLDER = 113,
  CMD_GROUP_EXTRACT = 114,
  CMD_GROUP_TEST = 115,
  CMD_VIEW = 116,
  CMD_DELETE = 117,
  CMD_EXTRACT = 118,
  CMD_EXTRACT_TO = 119,
  CMD_TEST = 120,
  CMD_COMMENT = 121,
  CMD_PROTECT = 122,
  CMD_LOCK = 123,
  CMD_SFX = 124,
  CMD_INFO = 125,
  CMD_CLEAR_HISTORY = 127,
  CMD_ADD_FAVORITE = 128,
  CMD_ORGANIZE_FAVORITES = 129,
  CMD_SETTINGS = 130,
  CMD_VIEW_LOG = 131,
  CMD_CLEAR_LOG = 132,
  CMD_HELP_TOPICS = 140,
  CMD_HOME_PAGE = 141,
  CMD_ABOUT = 142,
  CMD_UP = 150,
  CMD_OPEN_FOCUSED = 151,
  CMD_ROOT = 152,
  CMD_VIEW_FOCUSED = 153,
  CMD_LIST_STYLE = 154,
  CMD_DETAILS_STYLE = 155,
  CMD_LARGE_BUTTONS = 156,
  CMD_BUTTON_TEXTS = 157,
  CMD_SORT_NAME = 160,
  CMD_SORT_SIZE = 161,
  CMD_SORT_PACKED = 162,
  CMD_SORT_TYPE = 163,
  CMD_SORT_TIME = 164,
  CMD_SORT_ORIGINAL = 165,
  // The toolbar's buttons.
  CMD_TB_ADD = 200,
  CMD_TB_VIEW = 201,
  CMD_TB_DELETE = 202,
  CMD_TB_REPAIR = 203,
  CMD_TB_ESTIMATE = 204,
  CMD_TB_GROUP_EXTRACT = 205,
  CMD_TB_GROUP_TEST = 206,
  CMD_DELETE_PERMANENTLY = 207,
  CMD_TB_EXTRACT = 210,
  CMD_TB_EXTRACT_TO = 211,
  CMD_TB_TEST = 212,
  CMD_TB_ARC_VIEW = 213,
  CMD_TB_ARC_DELETE = 214,
  CMD_TB_COMMENT = 215,
  CMD_TB_PROTECT = 216,
  CMD_TB_LOCK = 217,
  CMD_TB_SFX = 218,
  CMD_TB_INFO = 219,
  CMD_TB_UP = 230,
};

// The sort key that a "Sort by" id stands for.
int SortKeyForCommand(int id);

}  // namespace ambrix
