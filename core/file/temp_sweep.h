#pragma once
// The sweep of stale temporary entries: files viewed, run or dragged out of archives
// live in "Qob..." folders of the system's temporary folder, and a program that ended
// early can leave them behind. The front end runs the sweep once at start-up (on a
// worker thread) and once more when it ends.

#include <atomic>
#include <ctime>
#include <string>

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

}  // namespace qob
