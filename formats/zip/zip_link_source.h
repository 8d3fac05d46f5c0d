#pragma once
// A link's entry data for libzip: the target text, with the link's own time in the
// source's stat. libzip's traditional cipher takes its check byte from that time (the
// entry has a data descriptor), and a plain memory source would give the time it was
// made: the entry's header, which carries the link's time, would then not agree with it
// and unzip would refuse the right password.

#include <zip.h>

#include <cstdint>
#include <string>

namespace qob {

// A source over target (which must outlive it: libzip reads it in zip_close), owned by
// libzip as any source given to zip_file_add; null when libzip cannot make one.
zip_source_t* MakeLinkSource(zip_t* archive, const std::string& target, std::int64_t modified);

}  // namespace qob
