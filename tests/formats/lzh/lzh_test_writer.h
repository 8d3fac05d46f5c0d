#pragma once
// Writes small LHA archives for the tests, since the LHA tool installed here only
// reads them: stored entries ("-lh0-") and folder entries ("-lhd-") with headers of
// level 0, 1 or 2, in the layout the tool reads, so that it can test and extract them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qob::test {

struct LzhEntry {
  std::string Name;    // for levels 1 and 2: the name part; the folder goes in Folder
  std::string Folder;  // "a/b" or empty; written as an extended header (levels 1, 2)
  std::string Data;
  int Level = 0;
  bool IsFolder = false;
  std::uint32_t DosTime = 0x5A2B6000;  // 2025-01-11 12:00:00 local
  std::int64_t UnixTime = 1736553600;  // 2025-01-11 00:00:00 UTC
};

inline std::uint16_t LzhCrc16(std::string_view data) {
  std::uint16_t crc = 0;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

namespace lzh_detail {

inline void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

inline void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// An extended header without the size of the next one, which the caller appends.
inline std::string Extended(std::uint8_t type, std::string_view data) {
  return static_cast<char>(type) + std::string(data);
}

inline std::string FolderBytes(std::string folder) {
  for (char& c : folder)
    if (c == '/') c = static_cast<char>(0xFF);
  return folder + static_cast<char>(0xFF);
}

// Chains extended headers: each followed by the size of the next, the last by 0.
inline std::string Chain(const std::vector<std::string>& headers) {
  std::string out;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    out += headers[i];
    Put16(out, i + 1 < headers.size() ? headers[i + 1].size() + 2 : 0);
  }
  return out;
}

}  // namespace lzh_detail

inline std::string LzhEntryBytes(const LzhEntry& entry) {
  using namespace lzh_detail;
  const std::string method = entry.IsFolder ? "-lhd-" : "-lh0-";
  const std::string data = entry.IsFolder ? std::string() : entry.Data;
  const std::uint16_t crc = LzhCrc16(data);
  std::string out;
  if (entry.Level == 0) {
    const std::string name = entry.Folder.empty() ? entry.Name : entry.Folder + "\\" + entry.Name;
    std::string body = method;
    Put32(body, data.size());
    Put32(body, data.size());
    Put32(body, entry.DosTime);
    body += static_cast<char>(0x20);
    body += static_cast<char>(0);
    body += static_cast<char>(name.size());
    body += name;
    Put16(body, crc);
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    out += static_cast<char>(body.size());
    out += static_cast<char>(sum & 0xFF);
    return out + body + data;
  }
  std::vector<std::string> extended;
  if (!entry.Folder.empty()) extended.push_back(Extended(2, FolderBytes(entry.Folder)));
  if (entry.Level == 1) {
    const std::string chain = Chain(extended);
    std::string body = method;
    Put32(body, data.size() + chain.size());
    Put32(body, data.size());
    Put32(body, entry.DosTime);
    body += static_cast<char>(0x20);
    body += static_cast<char>(1);
    body += static_cast<char>(entry.Name.size());
    body += entry.Name;
    Put16(body, crc);
    body += 'U';
    Put16(body, extended.empty() ? 0 : extended.front().size() + 2);
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    out += static_cast<char>(body.size());
    out += static_cast<char>(sum & 0xFF);
    return out + body + chain + data;
  }
  // Level 2: the name in its own extended header, and the header's CRC in the common one.
  extended.insert(extended.begin(), Extended(1, entry.Name));
  extended.insert(extended.begin(), Extended(0, std::string(2, '\0')));
  std::string chain = Chain(extended);
  std::string header;
  Put16(header, 0);  // total size, set below
  header += method;
  Put32(header, data.size());
  Put32(header, data.size());
  Put32(header, static_cast<std::uint32_t>(entry.UnixTime));
  header += static_cast<char>(0x20);
  header += static_cast<char>(2);
  Put16(header, crc);
  header += 'U';
  Put16(header, extended.front().size() + 2);
  header += chain;
  header[0] = static_cast<char>(header.size() & 0xFF);
  header[1] = static_cast<char>(header.size() >> 8);
  const std::uint16_t headerCrc = LzhCrc16(header);
  const std::size_t crcAt = 26 + 1;  // the common header's data, after its type byte
  header[crcAt] = static_cast<char>(headerCrc & 0xFF);
  header[crcAt + 1] = static_cast<char>(headerCrc >> 8);
  return header + data;
}

// The entries and the closing zero byte.
inline std::string LzhArchive(const std::vector<LzhEntry>& entries) {
  std::string out;
  for (const LzhEntry& entry : entries) out += LzhEntryBytes(entry);
  return out + '\0';
}

}  // namespace qob::test
