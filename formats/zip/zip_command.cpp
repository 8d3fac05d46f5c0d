/*
 * Each ZipCommand action runs through RunQobOperation with two lambdas: one fills the command data
 * from the request through the QOB switch setters, and the other runs the matching ZIP engine
 * function on the operation. Extract, Add and Delete return success without starting an operation
 * when no items were given. ReadZipComment finds the end record directly in the file's tail.
 */
#include "formats/zip/zip_command.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "core/bytes/little_endian.h"
#include "core/file/file_system.h"
#include "formats/interfaces/byte_source.h"
#include "formats/qob/qob_operation_frame.h"
#include "formats/qob/qob_switches.h"
#include "formats/zip/zip_archive_handle.h"
#include "formats/zip/zip_extraction.h"
#include "formats/zip/zip_records.h"
#include "formats/zip/zip_repair.h"
#include "formats/zip/zip_sfx.h"
#include "formats/zip/zip_update.h"
#include "operations/add/sfx_module.h"

namespace qob {

namespace {

// The end record and the longest comment behind it.
constexpr std::int64_t COMMENT_SEARCH_BYTES = 33024;

}  // namespace

int ZipCommand::Extract(const ExtractRequest& request) {
  if (request.Items.empty()) return EXIT_SUCCESS_CODE;
  return RunQobOperation(
      Host, [&](CommandData& command) { SetExtractSwitches(request, command); },
      [](Operation& op) { ExtractZipArchive(op); });
}

int ZipCommand::Add(const AddRequest& request) {
  if (request.Items.empty()) return EXIT_SUCCESS_CODE;
  return RunQobOperation(
      Host, [&](CommandData& command) { SetAddSwitches(request, command); },
      [](Operation& op) { AddToZipArchive(op); });
}

int ZipCommand::Delete(const DeleteRequest& request) {
  if (request.Items.empty()) return EXIT_SUCCESS_CODE;
  return RunQobOperation(
      Host, [&](CommandData& command) { SetDeleteSwitches(request, command); },
      [](Operation& op) { DeleteFromZipArchive(op); });
}

int ZipCommand::Repair(const RepairRequest& request) {
  return RunQobOperation(
      Host, [&](CommandData& command) { SetRepairSwitches(request, command); },
      [](Operation& op) { RepairZipArchive(op); });
}

unsigned ZipCommand::GetSupportedOps(const ArchiveInfo&) const {
  return OP_TEST | OP_DELETE | OP_COMMENT | OP_SFX;
}

int ZipCommand::ConvertToSfx(const SfxRequest& request) {
  if (request.DeletePlainArchive) {
    ZipListing listing;
    // An archive whose ZIP data starts past byte 0 already has a module in front, so it is left
    // untouched and the call counts as a success.
    if (ListZipArchive(request.Archive, listing) && listing.DataOffset > 0) return EXIT_SUCCESS_CODE;
  }
  bool made = false;
  const int code = RunQobOperation(
      Host, [&](CommandData& command) { SetSfxSwitches(request, command); },
      [&](Operation& op) { made = ConvertZipToSfx(op); });
  // The plain archive is deleted only when the conversion made its file, the frame succeeded, and
  // the self-extracting name is a different file; otherwise the result itself could be deleted.
  if (made && code == EXIT_SUCCESS_CODE && request.DeletePlainArchive &&
      !IsSameFile(request.Archive, SfxArchiveName(request.Archive)))
    ::unlink(request.Archive.c_str());
  return code;
}

std::string ZipCommand::GetComment(const std::string& archiveName) {
  return ReadZipComment(archiveName);
}

int ZipCommand::SetComment(const MaintainRequest& request) {
  return RunQobOperation(
      Host, [&](CommandData& command) { SetCommentSwitches(request, command); },
      [](Operation& op) { SetZipComment(op); });
}

std::string ReadZipComment(const std::string& archiveName) {
  ByteSource source;
  if (!source.Open(archiveName)) return {};
  // At most the last COMMENT_SEARCH_BYTES are read; a shorter file is read from byte 0.
  const std::int64_t start = std::max<std::int64_t>(0, source.Size() - COMMENT_SEARCH_BYTES);
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(source.Size() - start));
  std::size_t got = 0;
  if (source.ReadAt(start, tail, &got) == ByteSource::Got::Failed) return {};
  tail.resize(got);
  // The scan runs backward from the last offset where a whole end record fits, so the record
  // nearest the end is found first. A tail shorter than ZIP_END_SIZE has no candidates and gives
  // an empty string.
  for (std::size_t i = tail.size() >= ZIP_END_SIZE ? tail.size() - ZIP_END_SIZE + 1 : 0; i-- > 0;) {
    if (LoadLE32(tail.data() + i) != ZIP_END_SIGNATURE) continue;
    const std::uint16_t length = LoadLE16(tail.data() + i + 20);
    if (length == 0) continue;
    const std::size_t from = i + ZIP_END_SIZE;
    // The count is cut to the bytes present after the record, so a truncated file gives whatever
    // part of the comment it holds.
    const std::size_t count = std::min<std::size_t>(length, tail.size() - from);
    return std::string(reinterpret_cast<const char*>(tail.data() + from), count);
  }
  return {};
}

}  // namespace qob
