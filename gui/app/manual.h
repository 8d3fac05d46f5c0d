#pragma once
// The HTML manual stands in for the help file: a help topic is a page and an anchor in
// it, opened in the user's browser.

#include <QString>
#include <QUrl>

namespace ambrix {

// Help topics by the numbers the program's parts use.
inline constexpr int HELP_CONTENTS = 0;
inline constexpr int HELP_MAIN_WINDOW = 1;
inline constexpr int HELP_ADDING = 2;
inline constexpr int HELP_EXTRACTING = 3;
// The command window's topics (275, 277) are gui/command's (program_services.h).

// The manual's folder: beside the program (the build copies it there), then the
// installed data folder (qob::FindShippedFile). Empty when there is none.
QString ManualFolder();

// The page and anchor of a topic; an invalid URL when the manual is missing.
QUrl ManualUrl(int topic);

}  // namespace ambrix
