// Writes the seed corpus of fuzz_archive: small valid archives of every kind the reader
// walks, made with the format's encoders. Usage: make_archive_seeds <folder>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "codec/checksum/crc32.h"
#include "tests/archive/reader/archive_builder.h"
#include "tests/support/old_archive_writer.h"
#include "tests/support/stream_writer.h"

namespace {

using namespace qob;
using test::ArchiveBuilder;

void Save(const std::string& folder, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::printf("%s: %zu bytes\n", name.c_str(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];

  Save(folder, "plain.qob", ArchiveBuilder().Start().File("a.txt", "hello").File("dir/b.txt", "world").Bytes);

  {  // A module in front, comments, a subblock and a recovery record.
    CommentBlock comment = MakeStoredComment("stored comment");
    CommentBlock fileComment = MakeStoredComment("file comment");
    Save(folder, "sfx_comment_blocks.qob",
         ArchiveBuilder()
             .Stub(64, 'M')
             .Start(MHD_SOLID | MHD_PROTECT, &comment)
             .File("a", "AAA", LHD_SOLID, 0x5A000000, &fileComment)
             .Subblock("sub")
             .Recovery()
             .File("b", "B")
             .Bytes);
  }
  {  // A compressed archive comment: one set of tables and literals.
    const std::string text = "packed comment";
    test::StreamWriter writer;
    writer.PutLzTables(test::FlatLzLengths());
    for (char c : text) writer.PutLiteral(static_cast<std::uint8_t>(c));
    CommentBlock packed;
    packed.UnpSize = static_cast<std::uint16_t>(text.size());
    packed.UnpVer = UNPACK_VERSION;
    packed.Method = METHOD_GOOD;
    packed.CommentCRC = static_cast<std::uint16_t>(Crc32(text) & 0xFFFF);
    packed.Data = writer.Bytes();
    Save(folder, "packed_comment.qob", ArchiveBuilder().Start(0, &packed).File("f", "x").Bytes);
  }
  Save(folder, "volume_part.qob",
       ArchiveBuilder().Start(MHD_VOLUME).File("big", "part", LHD_SPLIT_BEFORE | LHD_SPLIT_AFTER).Bytes);
  {  // The old layout with a stored comment.
    OldArchiveHeader main;
    main.Flags = MHD_COMMENT;
    const std::string text = "old comment";
    main.Comment.assign(text.begin(), text.end());
    OldFileHeader file;
    file.PackSize = file.UnpSize = 3;
    file.UnpVer = 2;
    file.Name = "OLD.TXT";
    file.NameSize = 7;
    Save(folder, "old_format.qob",
         ArchiveBuilder()
             .Append(*EncodeOldArchiveHeader(main))
             .Append(*EncodeOldFileHeader(file))
             .Text("abc")
             .Bytes);
  }
  {  // The old layout with a packed, enciphered comment and a packed solid pair: the
     // comment reaches the older decoder through the cipher.
    test::OldArchiveOptions options;
    options.Comment = "an old packed comment, an old packed comment";
    options.PackComment = true;
    options.Solid = true;
    Save(folder, "old_packed.qob",
         test::OldArchiveBytes({{.Name = "ONE.TXT", .Data = "one two three one two three", .Packed = true},
                                {.Name = "TWO.TXT", .Data = "three two one", .Packed = true}},
                               options));
  }
  return 0;
}
