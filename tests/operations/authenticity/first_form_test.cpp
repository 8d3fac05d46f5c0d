// The first form of the block, which the program only reads: test-made blocks appended
// to an archive, as an older writer would have left them.

#include "operations/authenticity/first_form.h"

#include "archive/format/qob_format.h"
#include "codec/checksum/crc32.h"
#include "core/bytes/little_endian.h"
#include "operations/authenticity/authenticity_check.h"
#include "tests/operations/authenticity/authenticity_fixture.h"
#include "tests/support/v15_encoder.h"

namespace qob::test {
namespace {

// The four shapes of first-form data the tests write: stored as it is, stored but cut to 12 bytes,
// packed with the version-15 encoder, or packed and then cut to half its length.
enum class Data { STORED, STORED_TOO_SHORT, PACKED, PACKED_CUT_SHORT };

// One row of the table: the cipher version written into the block, the data's shape, whether the
// stored archive checksum is spoiled, and how many broken-block reports testing should give.
struct FirstFormCase {
  const char* Name;
  std::uint8_t Version;
  Data Form;
  bool WrongCrc;
  int Reports;  // broken-block messages expected
};

// Takes the fixture's folders, keys and helpers, and one FirstFormCase per instantiated test.
class FirstForm : public AuthenticityTest, public ::testing::WithParamInterface<FirstFormCase> {
 protected:
  // Appends a first-form block over the archive's bytes so far and points the archive
  // header at it with the first-form flag.
  void AppendFirstForm(const std::string& archive, std::uint8_t version, Data form, bool wrongCrc) {
    std::string bytes = ReadFile(archive);
    const std::int64_t position = static_cast<std::int64_t>(bytes.size());

    // The archive header with the block's position, its checksum made again.
    std::vector<std::uint8_t> header(bytes.begin() + MARKER_SIZE,
                                     bytes.begin() + MARKER_SIZE + ARCHIVE_HEADER_SIZE);
    // The 16-bit field at offset 3 keeps its other bits and gains MHD_AUTH; the block's position
    // goes in 32 bits at offset 9, so the test archive must stay under 4 GiB.
    StoreLE16(header.data() + 3, LoadLE16(header.data() + 3) | MHD_AUTH);
    StoreLE16(header.data() + 7, 0);
    StoreLE32(header.data() + 9, static_cast<std::uint32_t>(position));
    // The edited header gets its checksum made again, so the header still matches its own checksum
    // before the block is reached.
    StoreHeaderChecksum(header, ARCHIVE_HEADER_SIZE);
    bytes.replace(MARKER_SIZE, ARCHIVE_HEADER_SIZE, std::string(header.begin(), header.end()));

    FirstFormRecord record;
    record.DateText = "15.06.2001 12:30";
    // The checksum covers the archive as it now stands, edited header included but without the
    // block. A spoiled case flips its lowest bit, so it can never match.
    record.ArchiveCrc = Crc32(bytes.data(), bytes.size()) ^ (wrongCrc ? 1u : 0u);
    record.ArchiveName = "ARC.QOB";
    record.Creator = "Early Creator";
    const auto plain = EncodeFirstFormRecord(record);
    AuthOldBlock block;
    block.UnpVer = UNPACK_VERSION_15;
    block.Method = form == Data::STORED || form == Data::STORED_TOO_SHORT ? METHOD_STORE : METHOD_NORMAL;
    block.AuthVersion = version;
    block.Data.assign(plain.begin(), plain.end());
    // Cutting happens before enciphering, so the reader sees a well-enciphered block whose data is
    // too short; the case expects it to be ignored, not reported.
    if (form == Data::STORED_TOO_SHORT) block.Data.resize(12);
    if (form == Data::PACKED || form == Data::PACKED_CUT_SHORT) {
      Version15Encoder encoder;
      encoder.StartFile(false);
      encoder.Encode(plain);
      block.Data = encoder.FinishFile();
      // The packed stream is halved after encoding, so unpacking runs out before the record ends.
      if (form == Data::PACKED_CUT_SHORT) block.Data.resize(block.Data.size() / 2);
    }
    // Enciphering comes after packing, so for packed cases the cipher covers the packed bytes.
    EncipherFirstFormData(block.Data, version);
    const std::vector<std::uint8_t> encoded = *EncodeAuthOldBlock(block);
    WriteFile(archive, bytes + std::string(encoded.begin(), encoded.end()));
  }
};

TEST_P(FirstForm, IsReadAndCheckedAgainstTheArchiveCrc) {
  ASSERT_EQ(Add(Arc(), false), 0);
  AppendFirstForm(Arc(), GetParam().Version, GetParam().Form, GetParam().WrongCrc);

  // Any expected report turns the exit code into EXIT_WARNING; with none it stays 0.
  EXPECT_EQ(TestArchives({Arc()}), GetParam().Reports ? EXIT_WARNING : 0);
  EXPECT_EQ(BrokenReports(), GetParam().Reports);

  AuthenticityReport report;
  // Version 21 and the 12-byte data are not read at all: 20 reads and reports, 21 is ignored, so
  // both lie on either side of MAX_FIRST_FORM_VERSION.
  const bool known =
      GetParam().Version <= MAX_FIRST_FORM_VERSION && GetParam().Form != Data::STORED_TOO_SHORT;
  EXPECT_EQ(TestArchiveAuthenticity(Op, Arc(), report), known);
  if (!known) return;
  EXPECT_TRUE(report.FirstForm);
  EXPECT_EQ(report.Broken, GetParam().Reports > 0);
  // A cut-short packed block is found and called broken, but its fields are not compared.
  if (GetParam().Form == Data::PACKED_CUT_SHORT) return;  // nothing could be read from it
  EXPECT_EQ(report.ArchiveName, "ARC.QOB");
  EXPECT_EQ(report.Creator, "Early Creator");
  EXPECT_EQ(report.DateText, "15.06.2001 12:30");
}

// Each test is named by its case's Name, for example
// FirstForm.IsReadAndCheckedAgainstTheArchiveCrc/Cases.PackedCutShort.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstForm,
    ::testing::Values(FirstFormCase{"StreamCipher", 0, Data::STORED, false, 0},
                      FirstFormCase{"BlockCipher", 1, Data::STORED, false, 0},
                      FirstFormCase{"StreamCipherWrongCrc", 0, Data::STORED, true, 1},
                      FirstFormCase{"BlockCipherWrongCrc", 20, Data::STORED, true, 1},
                      FirstFormCase{"UnknownVersionIgnored", 21, Data::STORED, true, 0},
                      FirstFormCase{"UnknownSizeIgnored", 0, Data::STORED_TOO_SHORT, true, 0},
                      FirstFormCase{"PackedStreamCipher", 0, Data::PACKED, false, 0},
                      FirstFormCase{"PackedBlockCipher", 2, Data::PACKED, false, 0},
                      FirstFormCase{"PackedWrongCrc", 0, Data::PACKED, true, 1},
                      FirstFormCase{"PackedCutShort", 0, Data::PACKED_CUT_SHORT, false, 1}),
    [](const ::testing::TestParamInfo<FirstFormCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace qob::test
