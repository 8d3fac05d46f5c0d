/*
 * Feeds a link's target text to libzip as an entry's data through a callback source whose stat
 * reports the given time as the modification time. MakeLinkSource builds the state and hands it to
 * zip_source_function; libzip then drives HandleLink with open, read, stat and close. The state
 * points at the caller's string, keeps the read position, and deletes itself on ZIP_SOURCE_FREE.
 */
#include "formats/zip/zip_link_source.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace qob {

namespace {

struct LinkSource {
  const std::string* Target = nullptr;
  time_t Modified = 0;
  std::size_t Position = 0;
  zip_error_t Error{};
};

zip_int64_t HandleLink(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto& source = *static_cast<LinkSource*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      source.Position = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      // Reads are clamped to what remains, so the end of the target gives 0, the end of data: a
      // 10-byte target read with length 4096 returns 10, then 0.
      const std::size_t count =
          std::min<std::size_t>(static_cast<std::size_t>(length), source.Target->size() - source.Position);
      std::memcpy(data, source.Target->data() + source.Position, count);
      source.Position += count;
      return static_cast<zip_int64_t>(count);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      // Yields null, with Error set, when the buffer is too small for a zip_stat_t.
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source.Error);
      if (!st) return -1;
      zip_stat_init(st);
      st->size = source.Target->size();
      st->mtime = source.Modified;
      st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&source.Error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&source.Error);
      delete &source;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      // Commands outside this list reach the default case.
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
    default:
      zip_error_set(&source.Error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

zip_source_t* MakeLinkSource(zip_t* archive, const std::string& target, std::int64_t modified) {
  auto state = std::make_unique<LinkSource>();
  state->Target = &target;
  state->Modified = static_cast<time_t>(modified);
  zip_error_init(&state->Error);
  zip_source_t* source = zip_source_function(archive, HandleLink, state.get());
  if (source) {
    state.release();  // freed by ZIP_SOURCE_FREE
  } else {
    // The unique_ptr still owns the state and frees it on return; only its error needs finishing.
    zip_error_fini(&state->Error);
  }
  return source;
}

}  // namespace qob
