#pragma once
// Whole-file reads and replacements for small files that other programs may read at any
// moment: a replacement is written beside the file, flushed to the disk and renamed
// over it, so that a reader, a crash or a full disk finds the old file or the new one,
// never a mix.

#include <sys/types.h>

#include <string>

namespace qob {

enum class FileReadState { MISSING, LOADED, UNREADABLE };

struct WholeFile {
  FileReadState State = FileReadState::MISSING;
  std::string Content;
  mode_t Mode = 0;  // the permission bits, when loaded
};

// Reads the file. MISSING when it (or its folder) does not exist; UNREADABLE when it
// exists but cannot be read, is not a plain file, or is larger than maxBytes.
WholeFile ReadWholeFile(const std::string& path, std::size_t maxBytes);

// Writes content into a new file in the same folder, with the given permission bits,
// flushes it and renames it over path. On any failure the temporary file is removed,
// path is left as it was, and the result is false.
bool ReplaceFileAtomically(const std::string& path, const std::string& content, mode_t mode);

}  // namespace qob
