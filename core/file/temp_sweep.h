#pragma once
// The sweep of stale temporary entries: files viewed, run or dragged out of archives
// live in "Qob..." folders of the system's temporary folder, and a program that ended
// early can leave them behind. The front end runs the sweep once at start-up (on a
// worker thread) and once more when it ends. Work files of rewrites, which live beside
// the archives, have a sweep of their own (below).

#include <atomic>
#include <ctime>
#include <string>
#include <vector>

namespace qob {

// An entry counts as old when it was last modified longer ago than this: about 72
// minutes, long enough that no running instance is still using it.
inline constexpr std::time_t STALE_TEMP_AGE_SECONDS = 4295;

// $TMPDIR, else /tmp.
std::string SystemTempFolder();

// Looks at the entries of the system's temporary folder whose names begin with "Qob"
// and that belong to the current user: empty folders are removed; in start-up mode an
// old folder that is not empty is removed with everything in it (links inside are
// removed, never followed); old files are deleted. Returns early once keepRunning is
// false.
void SweepStaleTempEntries(bool startupMode, const std::atomic<bool>& keepRunning);

// Work files: a rewrite writes the new archive into "__qob_" and six characters beside
// the old one. The file is locked (flock) for as long as the run that made it holds its
// descriptor, so a file of the pattern whose lock is free belongs to a run that was
// killed, and nothing will ever finish or remove it but the next run.
inline constexpr const char* WORK_FILE_TEMPLATE = "__qob_XXXXXX";

// Creates a work file from `name`, a path ending in WORK_FILE_TEMPLATE whose X's are
// replaced, and locks it. Returns the descriptor, or -1 with errno when the file cannot
// be made.
int CreateLockedWorkFile(std::string& name);

// Removes from `folder` (a path, with or without a final "/"; empty for the current
// folder) the work files that killed runs left: names of the work-file pattern, regular
// files of the current user, whose lock is free. Links are never followed. Returns the
// paths removed.
std::vector<std::string> SweepLeftoverWorkFiles(const std::string& folder);

}  // namespace qob
