// qob_packtool: the compressor and decoder on real files, for the comparison with other
// compressors until the console archiver exists. It writes a plain container of its own
// (not a QOB archive): per file its name, sizes, CRC and packed data.
//
//   qob_packtool c [-m 1..5] [-d KB] [-a off|auto|force] [-s] <output> <file or folder>
//       compresses every file of the folder (sorted, recursively) on its own, or with -s
//       as one solid group; a single file gives one stream.
//   qob_packtool t <container>
//       decodes everything and checks the CRCs, writing nothing.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/checksum/crc32.h"
#include "codec/pack/pack.h"
#include "codec/unpack/unpack.h"

namespace {

namespace fs = std::filesystem;
using qob::AudioOption;

// Test rejects any file that does not begin with these four bytes.
constexpr char MAGIC[4] = {'Q', 'P', 'T', '1'};

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Throws with the path and the errno text, so callers never get a null file.
FilePtr Open(const fs::path& path, const char* mode) {
  FilePtr f(std::fopen(path.c_str(), mode));
  if (!f) throw std::runtime_error(path.string() + ": " + std::strerror(errno));
  return f;
}

// Writes the lowest byte first: v = 0x1234 with bytes = 2 gives 0x34 then 0x12.
void PutLe(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Throws on a short read, so a truncated container ends the test with an error instead of
// returning garbage. bytes must not exceed 8.
std::uint64_t GetLe(std::FILE* f, int bytes) {
  std::uint8_t b[8];
  if (std::fread(b, 1, static_cast<std::size_t>(bytes), f) != static_cast<std::size_t>(bytes))
    throw std::runtime_error("container is cut short");
  std::uint64_t v = 0;
  // Builds the value from the last byte read down to the first, undoing PutLe.
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}

struct Entry {
  std::string Name;
  std::uint64_t Size = 0;
  // The CRC is kept running from CRC32_START while the source is read. Only its complement is
  // stored in the header.
  std::uint32_t Crc = qob::CRC32_START;
  bool Solid = false;
  // The container offset where this entry's header starts, so FinishFile can come back and fill it
  // in.
  long HeaderAt = 0;
};

// Layout: 2-byte name length, the name, 8-byte unpacked size, 8-byte packed size, 4-byte CRC,
// 1-byte solid flag. That is 23 fixed bytes plus the name, and the size does not depend on the
// packed value.
std::vector<std::uint8_t> EntryHeader(const Entry& entry, std::uint64_t packed) {
  std::vector<std::uint8_t> head;
  head.reserve(entry.Name.size() + 23);
  PutLe(head, entry.Name.size(), 2);
  for (const char c : entry.Name) head.push_back(static_cast<std::uint8_t>(c));
  PutLe(head, entry.Size, 8);
  PutLe(head, packed, 8);
  PutLe(head, ~entry.Crc, 4);
  head.push_back(entry.Solid ? 1 : 0);
  return head;
}

// Reads the file being compressed and writes packed bytes straight to the container. Like
// the add operation's header queue, it writes each entry's header when the coded data
// reaches the file, and fills in its packed size and CRC when the file's data ends.
class ToolIO : public qob::PackIO, public qob::PackHeaderQueue {
public:
  explicit ToolIO(std::FILE* out) : Out(out) {}

  std::FILE* Source = nullptr;
  // StartFile and FinishFile work on the front entry, while ReadSource adds to the CRC of the back
  // entry, the file most recently queued.
  std::deque<Entry> Pending;  // queued, the one being read last

  std::uint32_t ReadSource(std::uint8_t* buffer, std::uint32_t count) override {
    const std::size_t n = std::fread(buffer, 1, count, Source);
    Pending.back().Crc = qob::Crc32Update(Pending.back().Crc, buffer, n);
    return static_cast<std::uint32_t>(n);
  }
  void WritePacked(const std::uint8_t* data, std::size_t count) override {
    if (std::fwrite(data, 1, count, Out) != count) throw std::runtime_error("write failed");
  }
  // Writes the header with a packed size of 0 as a placeholder. It is the same length as the final
  // header, so the packed data can follow it directly.
  void StartFile() override {
    Entry& entry = Pending.front();
    entry.HeaderAt = std::ftell(Out);
    const auto head = EntryHeader(entry, 0);
    std::fwrite(head.data(), 1, head.size(), Out);
  }
  void FinishFile() override {
    const Entry& entry = Pending.front();
    const long end = std::ftell(Out);
    const auto head = EntryHeader(entry, 0);
    // Example: a header at offset 4 with a 5-character name is 28 bytes long. If the data ends at
    // 1032, the packed size is 1032 - 4 - 28 = 1000.
    const auto packed = static_cast<std::uint64_t>(end - entry.HeaderAt - static_cast<long>(head.size()));
    // Overwrites the placeholder in place, then seeks back to the end so the next packed bytes
    // append.
    std::fseek(Out, entry.HeaderAt, SEEK_SET);
    const auto final = EntryHeader(entry, packed);
    std::fwrite(final.data(), 1, final.size(), Out);
    std::fseek(Out, end, SEEK_SET);
    // Popping the front lets the next StartFile take the following queued entry.
    Pending.pop_front();
  }
  void BlockEncoded() override {}

private:
  std::FILE* Out;
};

int Compress(int argc, char** argv) {
  int method = 3;
  std::uint32_t dictionaryKb = 1024;
  AudioOption audio = AudioOption::Off;
  bool solid = false;
  int i = 2;
  // Options run up to the first argument without a dash. An option that needs a value but is last
  // on the line falls through to "unknown option".
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string option = argv[i];
    if (option == "-s") {
      solid = true;
    } else if (i + 1 < argc && option == "-m") {
      method = std::stoi(argv[++i]);
    } else if (i + 1 < argc && option == "-d") {
      dictionaryKb = static_cast<std::uint32_t>(std::stoul(argv[++i]));
    } else if (i + 1 < argc && option == "-a") {
      const std::string mode = argv[++i];
      // Any mode other than auto or force turns audio off.
      audio = mode == "auto" ? AudioOption::Auto : mode == "force" ? AudioOption::Forced : AudioOption::Off;
    } else {
      throw std::runtime_error("unknown option " + option);
    }
  }
  if (argc - i != 2) throw std::runtime_error("usage: qob_packtool c [options] <output> <file or folder>");
  const fs::path output = argv[i], input = argv[i + 1];

  std::vector<fs::path> files;
  const bool folder = fs::is_directory(input);
  if (folder) {
    for (const auto& e : fs::recursive_directory_iterator(input)) {
      if (e.is_regular_file()) files.push_back(e.path());
    }
    // Only regular files are taken, and sorting fixes their order independently of directory
    // listing order.
    std::sort(files.begin(), files.end());
  } else {
    files.push_back(input);
  }

  FilePtr out = Open(output, "wb");
  std::fwrite(MAGIC, 1, 4, out.get());
  ToolIO io(out.get());
  // The dictionary is given in KB on the command line and in bytes to Pack.
  qob::Pack pack(dictionaryKb * 1024, io);
  pack.SetHeaderQueue(&io);
  pack.SetAudioOption(audio);
  bool first = true;
  for (const fs::path& path : files) {
    FilePtr source = Open(path, "rb");
    io.Source = source.get();
    // With -s every file after the first continues the previous solid stream.
    const bool continues = solid && !first;
    // The entry must be queued before CompressFile, because ReadSource updates Pending.back(). A
    // single file is named relative to its parent, which leaves just its file name.
    io.Pending.push_back({fs::relative(path, folder ? input : input.parent_path()).string(),
                          static_cast<std::uint64_t>(fs::file_size(path)), qob::CRC32_START, continues, 0});
    pack.CompressFile(continues, method - 1);
    // Without -s each file's stream is ended on its own. The flush after the loop ends the last
    // stream.
    if (!solid) pack.Flush();
    first = false;
  }
  pack.Flush();
  // Buffered bytes that fail to reach the file are reported here rather than being lost silently
  // when FilePtr closes it.
  if (std::fflush(out.get()) != 0) throw std::runtime_error(output.string() + ": write failed");
  return 0;
}

// Hands one entry's packed bytes to the decoder straight from the container and
// checksums what comes out.
class TestIO : public qob::UnpackIO {
public:
  std::FILE* Container = nullptr;
  // Limits reads to this entry's packed bytes, so the decoder never reads into the next header.
  std::uint64_t PackedLeft = 0;
  std::uint32_t Crc = qob::CRC32_START;

  int ReadPacked(std::uint8_t* buffer, int count) override {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(PackedLeft, static_cast<std::uint64_t>(count)));
    const std::size_t n = std::fread(buffer, 1, want, Container);
    PackedLeft -= n;
    return static_cast<int>(n);
  }
  void WriteUnpacked(const std::uint8_t* data, std::size_t count) override { Crc = qob::Crc32Update(Crc, data, count); }
};

int Test(int argc, char** argv) {
  if (argc != 3) throw std::runtime_error("usage: qob_packtool t <container>");
  FilePtr in = Open(argv[2], "rb");
  char magic[4];
  if (std::fread(magic, 1, 4, in.get()) != 4 || std::memcmp(magic, MAGIC, 4) != 0)
    throw std::runtime_error(std::string(argv[2]) + ": not a packtool container");
  TestIO io;
  io.Container = in.get();
  qob::Unpack unpack(&io);
  unpack.AttachWindow(nullptr);
  int bad = 0, files = 0;
  // Peeks one byte to detect the end of the container and pushes it back for the header read.
  for (int c; (c = std::fgetc(in.get())) != EOF;) {
    std::ungetc(c, in.get());
    const auto nameLength = static_cast<std::size_t>(GetLe(in.get(), 2));
    std::string name(nameLength, '\0');
    if (std::fread(name.data(), 1, nameLength, in.get()) != nameLength) throw std::runtime_error("container is cut short");
    const std::uint64_t size = GetLe(in.get(), 8);
    const std::uint64_t packed = GetLe(in.get(), 8);
    const auto crc = static_cast<std::uint32_t>(GetLe(in.get(), 4));
    const bool solid = GetLe(in.get(), 1) != 0;
    const long dataStart = std::ftell(in.get());
    io.PackedLeft = packed;
    io.Crc = qob::CRC32_START;
    unpack.SetUnpackedSize(static_cast<std::int64_t>(size));
    unpack.Decode(true, solid);
    // Seeks to the end of the entry's packed data whatever the decoder consumed, so the next
    // header is read from its true start.
    std::fseek(in.get(), dataStart + static_cast<long>(packed), SEEK_SET);
    ++files;
    // The header holds the complemented CRC, so the running value is complemented before
    // comparing.
    if (~io.Crc != crc) {
      std::fprintf(stderr, "%s: CRC failed\n", name.c_str());
      ++bad;
    }
  }
  std::printf("%d files tested, %d bad\n", files, bad);
  // Exits 3 if any entry failed its CRC.
  return bad == 0 ? 0 : 3;
}

}  // namespace

// Exit codes: 7 for a usage error, 2 for any thrown error such as a bad path, a failed write or a
// truncated container.
int main(int argc, char** argv) {
  try {
    if (argc >= 2 && std::strcmp(argv[1], "c") == 0) return Compress(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "t") == 0) return Test(argc, argv);
    std::fprintf(stderr, "usage: qob_packtool c [-m 1..5] [-d KB] [-a off|auto|force] [-s] <output> <input>\n"
                         "       qob_packtool t <container>\n");
    return 7;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qob_packtool: %s\n", e.what());
    return 2;
  }
}
