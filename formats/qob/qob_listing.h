#pragma once
// QobFormat: the listing reader of QOB archives. It finds the signature (also behind a
// self-extracting module, and in the older 1.x layout), then walks the block headers with
// plain reads of its own and reports each file entry, without the checks and the
// decoding of the full archive reader: a list must show what can be shown.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/interfaces/arc_format.h"

namespace qob {

class QobFormat : public ArcFormat {
 public:
  QobFormat() = default;
  ~QobFormat() override;
  QobFormat(const QobFormat&) = delete;
  QobFormat& operator=(const QobFormat&) = delete;

  bool Open(const std::string& fileName, std::span<const std::uint8_t> firstBytes) override;
  void Close(ArchiveInfo& info) override;
  ReadResult ReadItem(ListItem& item, ItemDetails& details) override;
  bool IsVolume() const override;
  std::string_view GetTypeName() const override { return "QOB"; }

 private:
  // How a read of a fixed number of bytes at a position went.
  enum class Got { All, Nothing, Part, Failed };
  // Reads count bytes at position; read, when given, receives how many arrived.
  Got ReadAt(std::int64_t position, std::uint8_t* buffer, std::size_t count,
             std::size_t* read = nullptr) const;
  ReadResult ReadCurrentItem(ListItem& item, ItemDetails& details);
  ReadResult ReadOldItem(ListItem& item, ItemDetails& details);
  void CloseHandle();

  int Handle = -1;
  std::int64_t StartOffset = 0;  // where the signature lies; above 0 behind an SFX module
  bool OldFormat = false;
  std::uint32_t ArchiveFlags = 0;
  std::int64_t Position = 0;  // of the next header to read
  std::int64_t FileSize = 0;
};

// The host system names of the current format, by code; empty for codes without one.
std::string_view HostName(std::uint8_t hostCode);

}  // namespace qob
