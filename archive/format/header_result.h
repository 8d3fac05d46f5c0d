#pragma once
// What a header decoder found. Every decoder takes the bytes of one header, starting at
// the block, and never reads outside them.

namespace qob {

enum HeaderResult {
  HEADER_OK,
  // The span ends before the header does: read more (the header size is known once the
  // first 7 bytes are there) or, at the end of the file, the archive ends unexpectedly.
  HEADER_TOO_SHORT,
  // The fields contradict the layout (wrong type, sizes that do not add up, a missing
  // mark): the archive is broken at this point.
  HEADER_BROKEN,
  // The layout holds but the stored header checksum does not match.
  HEADER_BAD_CHECKSUM,
};

}  // namespace qob
