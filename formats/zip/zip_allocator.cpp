#include "formats/zip/zip_allocator.h"

#include <malloc.h>

#include <mutex>

namespace qob {

namespace {

// Blocks below this come from the heap (a deflate state's parts are far smaller); up to
// this much freed memory at the heap's top is kept for reuse.
constexpr int MMAP_THRESHOLD = 4 << 20;
constexpr int TRIM_THRESHOLD = 32 << 20;

}  // namespace

void KeepFreedMemoryForNextEntries() {
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, MMAP_THRESHOLD);
    mallopt(M_TRIM_THRESHOLD, TRIM_THRESHOLD);
  });
}

}  // namespace qob
