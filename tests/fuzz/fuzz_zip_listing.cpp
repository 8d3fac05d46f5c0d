// Arbitrary bytes as a ZIP archive: the ZIP listing reader lists it through the shell,
// the engine's reading side tests every entry through libzip, as "qob t" does, and the
// -FF rebuild's scan checks every local header it finds. All must end without a crash, a hang, or a read
// outside a buffer, whatever the headers claim (sizes, counts, offsets, Zip64 records, extra fields, names).

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/operation/user_interface.h"
#include "core/settings/settings_store.h"
#include "formats/interfaces/command_host.h"
#include "formats/shell/archive_shell.h"
#include "formats/zip/zip_command.h"
#include "formats/zip/zip_local_scan.h"
#include "tests/fuzz/memory_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static qob::fuzz::MemoryInputFile input("fuzz_zip_listing");
  const std::string& path = input.Fill(data, size);

  static qob::SilentUserInterface ui;
  static const qob::SettingsStore settings("/nonexistent/ambrix-fuzz.ini");
  qob::CommandHost host(ui, settings);
  qob::ArchiveShell shell(host);
  shell.OpenArchive(path, false);

  // A test writes nothing; a password is given so that encrypted entries are read too.
  qob::ExtractRequest request;
  request.Archive = path;
  request.Format = qob::FMT_ZIP;
  request.Items = {qob::ItemNamed("*")};
  request.Test = true;
  request.Password = "fuzz";
  qob::ZipCommand(host).Extract(request);

  qob::ByteSource source;
  if (source.Open(path)) qob::ScanZipLocalHeaders(source);
  return 0;
}
