#pragma once
// The outcome of an operation. The console archiver returns it as its exit status.

namespace qob {

enum ExitCode : int {
  EXIT_SUCCESS_CODE = 0,
  EXIT_WARNING = 1,       // unexpected end, unsupported method, nothing to extract, ...
  EXIT_FATAL = 2,         // read, close or seek failure; unrecognised archive; name too long
  EXIT_CRC = 3,           // an entry whose checksum failed
  EXIT_LOCKED = 4,        // the archive may not be changed (locked, old format, volume)
  EXIT_WRITE = 5,         // write failure, no room, an output that is a character device
  EXIT_OPEN = 6,          // a file that cannot be opened, the old archive not replaceable
  EXIT_USER_ERROR = 7,    // a request the archive cannot take
  EXIT_MEMORY = 8,        // a buffer that cannot grow
  EXIT_USER_BREAK = 255,  // the user stopped the operation
};

// The kinds of failure the error handler reports before it stops an operation.
enum class ErrorKind { Write, Read, Close, Memory, Seek, Refusal, Usage, None };

}  // namespace qob
