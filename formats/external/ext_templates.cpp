#include "formats/external/ext_templates.h"

#include "formats/interfaces/archive_types.h"

namespace qob {

namespace {

// Placeholders: %%a the archive, %%F entry names (as many as fit, each its own
// argument), %%f one entry name, %%L a list file of all names, %%P the password, %%W the
// temporary folder; modifiers after the letter (S: "/" between folders, M: a folder as
// folder/mask, *: the mask "*"). A group in braces disappears when what it holds has
// nothing to expand to, so "{-g%%P}" is there only with a password. A word whose names
// are all placed is left out, so a request without names lets the tool take everything.
//
// Extraction runs in a private folder and Ambrix moves the files into the destination
// itself (ext_command.cpp), so both extract templates may be the same command: the
// move drops the folders when the user asked for names only.
constexpr ExtTemplates CAB_TEMPLATES = {
    "CAB",
    "cabextract",
    "cabextract",
    {
        // cabextract takes one filter a run: %%f places one name a run.
        "cabextract -q {-F %%fS} %%a",
        "cabextract -q {-F %%fS} %%a",
        "cabextract -q -t {-F %%fS} %%a",
        "",
        "",
        "",
        "cabextract -q -p {-F %%fS} %%a",
    },
};

// -+ ignores the user's default switches (ARJ_SW), -y answers every question, -v
// follows a multi-volume set, -p1 matches names with their folders, "!" reads names
// from the list file.
constexpr ExtTemplates ARJ_TEMPLATES = {
    "ARJ",
    "arj",
    "arj",
    {
        "arj x -+ {-g%%P} -v -y -p1 %%a {!%%LSM*}",
        "arj e -+ {-g%%P} -v -y -p1 %%a {!%%LSM*}",
        "arj t -+ -y {-g%%P} -v -p1 %%a {!%%LSM*}",
        "arj d -+ -y {-w%%W} -p1 %%a {!%%LSM*}",
        "arj c -+ -y {-w%%W} -z%%f %%a",
        "arj y -+ -je -y %%a",
        // arj prints its banner and a line per file among the data: no clean print.
        "",
    },
};

// lha (lhasa) lists, tests, extracts and prints; it cannot delete, comment or make a
// self-extracting archive. "f" overwrites without asking, "q2" keeps it quiet.
constexpr ExtTemplates LZH_TEMPLATES = {
    "LZH",
    "lha",
    "lhasa",
    {
        "lha xfq2 %%a %%F32000S",
        "lha xfiq2 %%a %%F32000S",
        "lha tq2 %%a %%F32000S",
        "",
        "",
        "",
        "lha pq2 %%a %%F32000S",
    },
};

}  // namespace

const ExtTemplates* TemplatesFor(int format) {
  switch (format) {
    case FMT_CAB:
      return &CAB_TEMPLATES;
    case FMT_ARJ:
      return &ARJ_TEMPLATES;
    case FMT_LZH:
      return &LZH_TEMPLATES;
    default:
      return nullptr;
  }
}

}  // namespace qob
