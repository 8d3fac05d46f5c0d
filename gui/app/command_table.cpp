/*
 * Keeps the main window's commands in one constant table, in menu order, and answers questions
 * about them by id: which ones ask to stop a running operation while the window is busy, which row
 * an id has, and which list sort key a "Sort by" id picks. The main window builds its actions,
 * menus and keys from CommandTable(), looks rows up with FindCommand(), and turns sort ids into
 * keys with SortKeyForCommand() before it falls back to its own switch.
 */
#include "gui/app/command_table.h"

#include <array>

#include "gui/filelist/list_order.h"

namespace ambrix {

namespace {

// Packs a key combination into the int that CommandRow::Key holds; being constexpr, it lets the
// whole table stay a compile-time constant.
constexpr int Keys(QKeyCombination combination) {
  return combination.toCombined();
}
constexpr int Ctrl(Qt::Key key) {
  return Keys(Qt::CTRL | key);
}
constexpr int Alt(Qt::Key key) {
  return Keys(Qt::ALT | key);
}
// With the keypad modifier the combination only matches the plus, minus and asterisk keys of the
// numeric keypad, not the main keyboard's.
constexpr int Pad(Qt::Key key) {
  return Keys(Qt::KeypadModifier | key);
}

using enum MenuPlace;
using enum CommandMode;

// Texts: 150 and 8xx are the list's own; 13xx the main window's.
constexpr std::array COMMANDS{
    // File
    CommandRow{CMD_CHANGE_DRIVE, 1306, Ctrl(Qt::Key_D), File},
    CommandRow{CMD_BROWSE_FOLDER, 1307, Ctrl(Qt::Key_T), File},
    CommandRow{CMD_PASSWORD, 1308, Ctrl(Qt::Key_P), File},
    CommandRow{CMD_SELECT_ALL, 1309, Ctrl(Qt::Key_A), File, Any, 0, true},
    CommandRow{CMD_SELECT_GROUP, 1310, Pad(Qt::Key_Plus), File},
    CommandRow{CMD_DESELECT_GROUP, 1311, Pad(Qt::Key_Minus), File},
    CommandRow{CMD_INVERT_SELECTION, 1312, Pad(Qt::Key_Asterisk), File},
    CommandRow{CMD_EXIT, 1313, 0, File, Any, 0, true},
    // Commands: the folder mode's, then the archive mode's.
    CommandRow{CMD_ADD, 811, Alt(Qt::Key_A), Commands, Folder},
    CommandRow{CMD_REPAIR, 1314, Alt(Qt::Key_R), Commands, Folder},
    CommandRow{CMD_ESTIMATE, 813, Alt(Qt::Key_S), Commands, Folder},
    CommandRow{CMD_GROUP_EXTRACT, 815, Alt(Qt::Key_E), Commands, Folder},
    CommandRow{CMD_GROUP_TEST, 816, Alt(Qt::Key_T), Commands, Folder},
    CommandRow{CMD_VIEW, 804, Alt(Qt::Key_V), Commands, Any, 0, true},
    CommandRow{CMD_DELETE, 805, Keys(QKeyCombination(Qt::Key_Delete)), Commands, Any, 0x02},
    CommandRow{CMD_EXTRACT, 1315, Alt(Qt::Key_E), Commands, Archive, 0, true},
    CommandRow{CMD_EXTRACT_TO, 802, Alt(Qt::Key_A), Commands, Archive},
    CommandRow{CMD_TEST, 1316, Alt(Qt::Key_T), Commands, Archive, 0x01},
    CommandRow{CMD_COMMENT, 806, Alt(Qt::Key_M), Commands, Archive, 0x04},
    CommandRow{CMD_PROTECT, 807, Alt(Qt::Key_P), Commands, Archive, 0x08},
    CommandRow{CMD_LOCK, 1317, Alt(Qt::Key_L), Commands, Archive, 0x10},
    CommandRow{CMD_SFX, 809, Alt(Qt::Key_S), Commands, Archive, 0x20},
    CommandRow{CMD_INFO, 810, Alt(Qt::Key_I), Commands, Archive},
    // History and favorites keep their lists of their own below these items.
    CommandRow{CMD_CLEAR_HISTORY, 1318, 0, None},
    CommandRow{CMD_ADD_FAVORITE, 1319, Ctrl(Qt::Key_F), None},
    CommandRow{CMD_ORGANIZE_FAVORITES, 1320, 0, None},
    // Options
    CommandRow{CMD_SETTINGS, 1321, Ctrl(Qt::Key_S), Options},
    CommandRow{CMD_VIEW_LOG, 1322, Ctrl(Qt::Key_L), Options, Any, 0, true},
    CommandRow{CMD_CLEAR_LOG, 1323, 0, Options},
    // Help
    CommandRow{CMD_HELP_TOPICS, 1324, Keys(QKeyCombination(Qt::Key_F1)), Help},
    CommandRow{CMD_HOME_PAGE, 1325, 0, Help},
    CommandRow{CMD_ABOUT, 1326, 0, Help, Any, 0, true},
    // Keys of the list and items of its context menu.
    CommandRow{CMD_UP, 150, Ctrl(Qt::Key_PageUp), None},
    CommandRow{CMD_OPEN_FOCUSED, 1328, Ctrl(Qt::Key_PageDown), None},
    CommandRow{CMD_ROOT, 1329, Ctrl(Qt::Key_Backslash), None},
    CommandRow{CMD_VIEW_FOCUSED, 804, 0, None},
    CommandRow{CMD_NEW_FOLDER, 814, 0, None},
    CommandRow{CMD_LIST_STYLE, 819, 0, None},
    CommandRow{CMD_DETAILS_STYLE, 820, 0, None},
    CommandRow{CMD_LARGE_BUTTONS, 930, 0, None},
    CommandRow{CMD_BUTTON_TEXTS, 931, 0, None},
    CommandRow{CMD_SORT_NAME, 824, 0, None},
    CommandRow{CMD_SORT_SIZE, 825, 0, None},
    CommandRow{CMD_SORT_PACKED, 826, 0, None, Archive},
    CommandRow{CMD_SORT_TYPE, 827, 0, None},
    CommandRow{CMD_SORT_TIME, 828, 0, None},
    CommandRow{CMD_SORT_ORIGINAL, 829, 0, None},
    CommandRow{CMD_DELETE_PERMANENTLY, 1330, Keys(Qt::SHIFT | Qt::Key_Delete), ListOnly, Folder},
    CommandRow{CMD_TB_UP, 150, Keys(QKeyCombination(Qt::Key_Backspace)), ListOnly},
    // The toolbar's buttons: texts 200 to 214.
    CommandRow{CMD_TB_ADD, 200, 0, None, Folder},
    CommandRow{CMD_TB_VIEW, 201, 0, None, Folder},
    CommandRow{CMD_TB_DELETE, 202, 0, None, Folder},
    CommandRow{CMD_TB_REPAIR, 203, 0, None, Folder},
    CommandRow{CMD_TB_ESTIMATE, 204, 0, None, Folder},
    CommandRow{CMD_TB_GROUP_EXTRACT, 207, 0, None, Folder},
    CommandRow{CMD_TB_GROUP_TEST, 206, 0, None, Folder},
    CommandRow{CMD_TB_EXTRACT, 207, 0, None, Archive},
    CommandRow{CMD_TB_EXTRACT_TO, 208, 0, None, Archive},
    CommandRow{CMD_TB_TEST, 209, 0, None, Archive, 0x01},
    CommandRow{CMD_TB_ARC_VIEW, 201, 0, None, Archive},
    CommandRow{CMD_TB_ARC_DELETE, 202, 0, None, Archive, 0x02},
    CommandRow{CMD_TB_COMMENT, 210, 0, None, Archive, 0x04},
    CommandRow{CMD_TB_PROTECT, 211, 0, None, Archive, 0x08},
    CommandRow{CMD_TB_LOCK, 212, 0, None, Archive, 0x10},
    CommandRow{CMD_TB_SFX, 213, 0, None, Archive, 0x20},
    CommandRow{CMD_TB_INFO, 214, 0, None, Archive},
};

}  // namespace

// Covers the File, Commands, Options and Help ids (101 to 142), the toolbar ids (200 to 219) and
// the toolbar's Up (230). The list's own keys and context items (150 to 165), history (1000 and
// up) and favorites (1100 and up) fall outside, so Dispatch drops them silently while busy. For
// example, Ctrl+PageUp (150) is ignored, but Backspace (230) asks. CMD_DELETE_PERMANENTLY is 207,
// so it falls in the toolbar range and asks too.
bool AsksToStopWhileBusy(int id) {
  return (id >= 101 && id <= 142) || (id >= 200 && id <= 219) || id == 230;
}

// The span views the static array, so it stays valid for the whole run.
std::span<const CommandRow> CommandTable() {
  return COMMANDS;
}

// A linear scan that returns the first row with the id. History and favorite ids have no rows, so
// they get nullptr, and callers such as NotAvailable fall back to the bare number.
const CommandRow* FindCommand(int id) {
  for (const CommandRow& row : COMMANDS)
    if (row.Id == id) return &row;
  return nullptr;
}

// Returns -1 for any id that is not a sort command; Dispatch tests for a key of 0 or more to tell
// the two apart.
int SortKeyForCommand(int id) {
  switch (id) {
    case CMD_SORT_NAME:
      return SORT_NAME;
    case CMD_SORT_SIZE:
      return SORT_SIZE;
    case CMD_SORT_PACKED:
      return SORT_PACKED;
    case CMD_SORT_TYPE:
      return SORT_TYPE;
    case CMD_SORT_TIME:
      return SORT_TIME;
    case CMD_SORT_ORIGINAL:
      return SORT_ORIGINAL;
    default:
      return -1;
  }
}

}  // namespace ambrix
