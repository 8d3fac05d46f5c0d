#pragma once
// The window program's own texts from 1700 on (resources/texts/en.txt): the archive name
// of an add, favorites, viewing from an archive, the status bar's parts and the address
// box's archive line. Only the window program uses them, so they live apart from
// text_ids.h, which nearly every file of the core includes.

namespace qob {

enum WindowTextId : int {
  TXT_ARCHIVE_NAME_TITLE = 1700,
  TXT_ARCHIVE_NAME_LABEL = 1701,
  TXT_ADD_FAVORITE_TITLE = 1702,
  TXT_ADD_FAVORITE_LABEL = 1703,
  TXT_ORGANIZE_FAVORITES_TITLE = 1704,
  TXT_FAVORITES_ADD_BUTTON = 1705,
  TXT_FAVORITES_EDIT_BUTTON = 1706,
  TXT_FAVORITES_DELETE_BUTTON = 1707,
  TXT_FAVORITES_UP_BUTTON = 1708,
  TXT_FAVORITES_DOWN_BUTTON = 1709,
  TXT_CANNOT_MAKE_VIEW_FOLDER = 1710,
  TXT_PASSWORD_SET_TIP = 1711,
  TXT_FREE_SPACE = 1712,
  TXT_ARCHIVE_LINE = 1714,
  TXT_KIND_SOLID = 1715,
  TXT_KIND_VOLUME = 1716,
  TXT_KIND_ARCHIVE = 1717,
  TXT_DEFAULT_PASSWORD_TITLE = 1718,
};

}  // namespace qob
