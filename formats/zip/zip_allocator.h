#pragma once
// libzip makes a new deflate state (about half a megabyte with its window and hash
// chains) for every entry it compresses and frees it after the entry. With glibc's
// default, moving thresholds, the freed memory at the top of the heap goes back to the
// system after each entry and the next entry faults it in again: a few system calls and
// over a hundred page faults for every file, which made adding many small files to a
// ZIP archive three times slower than the data's compression. Fixed thresholds keep the
// memory for the next entry. They are set once for the process (they only decide when
// freed memory is returned) before the first ZIP archive is written.

namespace qob {

void KeepFreedMemoryForNextEntries();

}  // namespace qob
