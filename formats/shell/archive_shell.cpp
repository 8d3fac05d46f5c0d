// Opening an archive and reading its item list.

#include "formats/shell/archive_shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <utility>

#include "core/file/file_attributes.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/text/case.h"

namespace qob {

namespace {

// The first bytes of a file, for the readers to recognise; nothing when the file cannot
// be opened for reading or is no regular file. A named pipe, a socket or a device is no
// archive: opening it without O_NONBLOCK, or reading it, could wait for ever.
std::optional<std::vector<std::uint8_t>> ReadFirstBytes(const std::string& fileName) {
  const int handle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (handle < 0) return std::nullopt;
  struct stat st;
  if (fstat(handle, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(handle);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(FORMAT_DETECT_BYTES);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(handle, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(handle);
  bytes.resize(done);
  return bytes;
}

// The text after the last "." of the name part; empty when there is none.
std::string_view Extension(std::string_view fileName) {
  const std::size_t slash = fileName.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

std::string FullPath(const std::string& fileName) {
  char full[PATH_MAX];
  return realpath(fileName.c_str(), full) ? std::string(full) : fileName;
}

// The first host name met, then a second, different one; never more.
void AddHost(std::string& hosts, const std::string& host) {
  if (host.empty()) return;
  if (hosts.empty()) {
    hosts = host;
  } else if (hosts != host && hosts.find(',') == std::string::npos) {
    hosts += ", " + host;
  }
}

}  // namespace

ArchiveShell::ArchiveShell(CommandHost& host) : ArchiveShell(host, MakeFormatSlots(host)) {}

ArchiveShell::ArchiveShell(CommandHost& host, FormatSlots slots) : Host(host), Slots(std::move(slots)) {}

std::vector<int> ArchiveShell::Bidders(const std::string& fileName,
                                       std::span<const std::uint8_t> firstBytes) const {
  struct Offer {
    int Index;
    FormatBid Bid;
    bool NamedByExtension;
  };
  // The extension is a hint only: it settles equal bids, and a .zip file that holds a QOB
  // archive is still found.
  const std::string_view extension = Extension(fileName);
  std::vector<Offer> offers;
  for (int index = 0; index < FORMAT_COUNT; ++index) {
    const ArcFormat* reader = Slots[index].Reader.get();
    if (!reader) continue;
    const FormatBid bid = reader->Bid(firstBytes);
    if (bid == BID_NONE) continue;
    const bool named = !extension.empty() && CompareNoCase(reader->GetTypeName(), extension) == 0;
    offers.push_back({index, bid, named});
  }
  // Stable: what the bid and the extension leave equal stays in the table's order.
  std::stable_sort(offers.begin(), offers.end(), [](const Offer& a, const Offer& b) {
    if (a.Bid != b.Bid) return a.Bid > b.Bid;
    return a.NamedByExtension && !b.NamedByExtension;
  });
  std::vector<int> order;
  order.reserve(offers.size());
  for (const Offer& offer : offers) order.push_back(offer.Index);
  return order;
}

int ArchiveShell::ChooseReader(const std::string& fileName, std::span<const std::uint8_t> firstBytes) {
  // A bidder whose Open fails after all (its header cut off) leaves the file to the next.
  for (const int index : Bidders(fileName, firstBytes)) {
    if (Slots[index].Reader->Open(fileName, firstBytes)) return index;
  }
  return FMT_NONE;
}

int ArchiveShell::DetectFormat(const std::string& fileName) {
  const std::optional<std::vector<std::uint8_t>> bytes = ReadFirstBytes(fileName);
  if (!bytes) return FMT_NONE;
  const int index = ChooseReader(fileName, *bytes);
  if (index != FMT_NONE) {
    ArchiveInfo scratch;
    Slots[index].Reader->Close(scratch);
  }
  return index;
}

OpenResult ArchiveShell::OpenArchive(const std::string& fileName, bool headerOnly) {
  const std::optional<std::vector<std::uint8_t>> bytes = ReadFirstBytes(fileName);
  if (!bytes) return OPEN_NOT_READABLE;
  const int index = ChooseReader(fileName, *bytes);
  if (index == FMT_NONE) return OPEN_UNKNOWN_TYPE;

  ArcFormat& reader = *Slots[index].Reader;
  ArchiveName = FullPath(fileName);
  Format = index;
  Info = ArchiveInfo();
  if (!headerOnly) ReadItemList(reader);
  reader.Close(Info);
  Info.Format = index;
  return OPEN_DONE;
}

void ArchiveShell::ReadItemList(ArcFormat& reader) {
  UserInterface& ui = Host.Ui();
  ItemList.clear();
  DetailsList.clear();
  Cursor = 0;
  Folder.clear();
  Truncated = false;
  while (!Host.BreakRequested()) {
    ListItem item;
    ItemDetails details;
    const ReadResult result = reader.ReadItem(item, details);
    if (result == READ_TRUNCATED || result == READ_BROKEN) {
      // A list that ends before the archive does is said to be incomplete; what was read
      // before stays listed and usable.
      ui.AddDiagnostic({ArchiveName, LoadText(TXT_UNEXPECTED_END), true});
      Truncated = true;
      break;
    }
    // A read the system refuses ends the list too.
    if (result != READ_OK) break;
    // A damaged header is said as the test command says it; its entry is still listed.
    if (details.HeaderBroken) {
      ui.AddDiagnostic({ArchiveName, Text(TXT_FILE_HEADER_BROKEN, {item.Name}), true});
      ++Info.BrokenHeaders;
    }

    ++Info.Entries;
    Info.Packed += item.PackedSize;
    Info.Unpacked += item.UnpackedSize;
    AddHost(Info.Hosts, details.Host);
    Info.Version = std::max(Info.Version, details.Version);
    Info.Dictionary = std::max(Info.Dictionary, details.Dictionary);
    if (details.Encrypted) {
      Info.Encrypted = true;
      item.Flags |= ITEM_ENCRYPTED;
    }
    if (details.ContinuedBefore) item.Flags |= ITEM_CONTINUED_BEFORE;
    if (details.ContinuedAfter) item.Flags |= ITEM_CONTINUED_AFTER;
    std::replace(item.Name.begin(), item.Name.end(), '/', '\\');
    if (!item.Name.empty() && item.Name.back() == '\\') {
      item.Name.pop_back();
      item.Attributes |= FILE_ATTR_FOLDER;
    }

    const std::size_t count = ItemList.size();
    if (count % LISTING_STATUS_INTERVAL == 0) ui.ShowStatus(Text(TXT_READING_ARCHIVE, {count}));
    ItemList.push_back(std::move(item));
    DetailsList.push_back(std::move(details));
  }
  ItemList.shrink_to_fit();
  DetailsList.shrink_to_fit();
  if (Info.Hosts.empty()) Info.Hosts = LoadText(TXT_HOST_UNKNOWN);
  ui.ShowStatus(std::string());
}

bool ArchiveShell::IsVolume() const {
  const ArcFormat* reader = Format >= 0 && Format < FORMAT_COUNT ? Slots[Format].Reader.get() : nullptr;
  return reader && reader->IsVolume();
}

unsigned ArchiveShell::GetSupportedOps() const {
  const ArcCommand* command = Format >= 0 && Format < FORMAT_COUNT ? Slots[Format].Command.get() : nullptr;
  return command ? command->GetSupportedOps(Info) : 0;
}

}  // namespace qob
