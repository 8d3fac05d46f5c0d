#pragma once
// What the archive shell tests share: a folder with a settings file of its own, a
// recording user interface, and stand-ins for the readers and command objects of the
// types that are not built yet.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "formats/qob/qob_command.h"
#include "formats/qob/qob_listing.h"
#include "formats/shell/archive_shell.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace qob::test {

// A reader that bids on files starting with its signature and lists nothing. One made
// to fail opens nothing whatever it bid, as a reader does whose header is cut off.
class SignatureReader : public ArcFormat {
 public:
  SignatureReader(std::string typeName, std::string signature, FormatBid bid = BID_SIGNATURE,
                  bool opens = true)
      : TypeName(std::move(typeName)), Signature(std::move(signature)), Offer(bid), Opens(opens) {}
  FormatBid Bid(std::span<const std::uint8_t> firstBytes) const override {
    return Matches(firstBytes) ? Offer : BID_NONE;
  }
  bool Open(const std::string&, std::span<const std::uint8_t> firstBytes) override {
    return Opens && Matches(firstBytes);
  }
  void Close(ArchiveInfo& info) override { info.TypeName = TypeName; }
  ReadResult ReadItem(ListItem&, ItemDetails&) override { return READ_END; }
  std::string_view GetTypeName() const override { return TypeName; }

 private:
  bool Matches(std::span<const std::uint8_t> firstBytes) const {
    return firstBytes.size() >= Signature.size() &&
           std::memcmp(firstBytes.data(), Signature.data(), Signature.size()) == 0;
  }

  std::string TypeName;
  std::string Signature;
  FormatBid Offer;
  bool Opens;
};

// A command object that keeps the requests it is handed.
class RecordingCommand : public ArcCommand {
 public:
  explicit RecordingCommand(CommandHost& host) : ArcCommand(host) {}
  int Extract(const ExtractRequest& request) override {
    Extracts.push_back(request);
    return EXIT_SUCCESS_CODE;
  }
  int Add(const AddRequest& request) override {
    Adds.push_back(request);
    return EXIT_SUCCESS_CODE;
  }
  int Delete(const DeleteRequest& request) override {
    Deletes.push_back(request);
    return EXIT_SUCCESS_CODE;
  }
  int SetComment(const MaintainRequest& request) override {
    Comments.push_back(request);
    return EXIT_SUCCESS_CODE;
  }
  int ConvertToSfx(const SfxRequest& request) override {
    Sfx.push_back(request);
    return EXIT_SUCCESS_CODE;
  }
  std::string GetComment(const std::string&) override { return Comment; }

  std::vector<ExtractRequest> Extracts;
  std::vector<AddRequest> Adds;
  std::vector<DeleteRequest> Deletes;
  std::vector<MaintainRequest> Comments;
  std::vector<SfxRequest> Sfx;
  std::string Comment;
};

inline constexpr const char* ZIP_SIGNATURE = "PK\x03\x04";

class ShellTest : public ::testing::Test {
 protected:
  // The QOB slot as built, a stand-in ZIP reader, and recording commands for QOB and ZIP.
  FormatSlots RecordingSlots() {
    FormatSlots slots;
    auto qob = std::make_unique<RecordingCommand>(Host);
    auto zip = std::make_unique<RecordingCommand>(Host);
    Qob = qob.get();
    Zip = zip.get();
    slots[FMT_QOB] = {std::make_unique<QobFormat>(), std::move(qob)};
    slots[FMT_ZIP] = {std::make_unique<SignatureReader>("ZIP", ZIP_SIGNATURE), std::move(zip)};
    return slots;
  }

  TempDir Dir;
  SettingsStore Settings{Dir / "ambrix.ini"};
  RecordingUi Ui;
  CommandHost Host{Ui, Settings};
  RecordingCommand* Qob = nullptr;
  RecordingCommand* Zip = nullptr;
};

}  // namespace qob::test
