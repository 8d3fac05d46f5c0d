#pragma once
// The Windows attribute bits that archives store, mapped onto Linux: read-only is an
// owner without write permission, hidden is a name that begins with ".", folder is a
// directory. Linux keeps no archive bit: every regular file reports it and clearing it
// changes nothing. System and volume-label bits never occur here.

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace qob {

enum FileAttribute : std::uint32_t {
  FILE_ATTR_READONLY = 0x01,
  FILE_ATTR_HIDDEN = 0x02,
  FILE_ATTR_SYSTEM = 0x04,
  FILE_ATTR_VOLUME_LABEL = 0x08,
  FILE_ATTR_FOLDER = 0x10,
  FILE_ATTR_ARCHIVE = 0x20,
};

// What GetFileAttr returns when the name cannot be looked up (errno tells why).
inline constexpr std::uint32_t INVALID_FILE_ATTR = 0xFFFFFFFF;

// The attributes of the entry that st describes; path is its name, with or without
// folders (only the last part decides whether it is hidden).
std::uint32_t AttributesFromStat(const struct stat& st, const std::string& path);

// The attributes of a path; symbolic links are followed.
std::uint32_t GetFileAttr(const std::string& name);

// Applies the read-only bit of attr to a file: set removes every write permission,
// clear gives the owner write permission back. The other bits cannot be set on Linux
// and are ignored. Folders keep their permissions: a read-only folder of a Windows
// archive must not stop its own files from being extracted into it.
bool SetFileAttr(const std::string& name, std::uint32_t attr);

// The host system of entries stored on Unix (the archive format's HOST_UNIX): their
// attributes field holds the file's whole st_mode, type bits and all.
inline constexpr std::uint8_t UNIX_ENTRY_HOST = 3;

// The process's file mode creation mask.
mode_t ProcessUmask();

// The permissions an extracted file or folder gets. An entry stored on Unix carries its
// mode: the permission bits less the umask, and never setuid, setgid or sticky, which
// an archive must not be able to hand out. Other entries carry Windows attributes:
// `current` (what creation gave: 0666 or 0777 less the umask) loses every write bit when
// read-only and gives the owner write permission back otherwise; a folder keeps
// `current`, so that a read-only folder of a Windows archive cannot stop its own files
// from being extracted into it.
mode_t EntryPermissions(std::uint8_t hostOS, std::uint32_t attr, mode_t current, bool folder);
// The same with the umask read once by the caller: reading it costs a file open and read,
// which an extraction of thousands of files does not repeat for each of them.
mode_t EntryPermissions(std::uint8_t hostOS, std::uint32_t attr, mode_t current, bool folder, mode_t umask);

}  // namespace qob
