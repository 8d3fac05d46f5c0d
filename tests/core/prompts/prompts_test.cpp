/*
 * Tests how an existing output file is handled: CreateOutputFile and CreateNewFile decide from the
 * overwrite mode or ask through AskOverwrite, whose answers are stored on the Operation for the
 * rest of the run. RecordingUi plays back queued replies and records each question and row.
 * Password and next-volume prompts are checked the same way.
 */
#include "core/prompts/prompts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace qob {
namespace {

class PromptsTest : public ::testing::Test {
 protected:
  std::string Existing(const std::string& name, const std::string& content = "old") {
    return dir.Write(name, content);
  }

  test::TempDir dir;
  test::RecordingUi ui;
  Operation op{ui};
};

TEST_F(PromptsTest, ModesDecideWithoutAsking) {
  std::string name = Existing("a.txt");
  {
    File file(op);
    SkipReason skipped;
    EXPECT_FALSE(CreateOutputFile(file, name, OVERWRITE_SKIP, skipped, 3, 0));
    EXPECT_EQ(skipped, SkipReason::Skipped);
    EXPECT_EQ(test::TempDir::Read(name), "old");
  }
  {
    File file(op);
    SkipReason skipped;
    // OVERWRITE_ALL replaces the existing file without asking.
    ASSERT_TRUE(CreateOutputFile(file, name, OVERWRITE_ALL, skipped, 3, 0));
    file.Write("new", 3);
    file.Close();
    EXPECT_EQ(test::TempDir::Read(name), "new");
  }
  EXPECT_TRUE(ui.OverwriteQuestions.empty());
  EXPECT_TRUE(ui.Rows.empty());
}

TEST_F(PromptsTest, AnswersOfTheReplaceDialog) {
  struct Case {
    OverwriteButton Button;
    bool Created;
    SkipReason Skipped;
    bool SetsOverwriteAll;
    bool SetsNoToAll;
    bool SetsUserBreak;
  };
  const Case cases[] = {
      {OverwriteButton::Yes, true, SkipReason::None, false, false, false},
      {OverwriteButton::No, false, SkipReason::Skipped, false, false, false},
      {OverwriteButton::YesToAll, true, SkipReason::None, true, false, false},
      {OverwriteButton::NoToAll, false, SkipReason::Skipped, false, true, false},
      {OverwriteButton::Cancel, false, SkipReason::Cancelled, false, false, true},
  };
  // Each case uses its own ui and operation, so an answer such as Yes to All cannot reach the next
  // case.
  for (const Case& c : cases) {
    test::RecordingUi caseUi;
    Operation caseOp(caseUi);
    // Written again for each case, so the file exists when CreateOutputFile is called.
    std::string name = Existing("b.txt");
    caseUi.OverwriteReplies.push_back({c.Button, ""});
    File file(caseOp);
    SkipReason skipped;
    // Cancel makes CreateOutputFile return false with Cancelled and set UserBreak rather than
    // throw.
    EXPECT_EQ(CreateOutputFile(file, name, OVERWRITE_ASK, skipped, 10, 0x58210000), c.Created);
    EXPECT_EQ(skipped, c.Skipped);
    EXPECT_EQ(caseOp.OverwriteMode() == OVERWRITE_ALL, c.SetsOverwriteAll);
    EXPECT_EQ(caseOp.Answers.NoToAll, c.SetsNoToAll);
    EXPECT_EQ(caseOp.UserBreak.load(), c.SetsUserBreak);
    ASSERT_EQ(caseUi.OverwriteQuestions.size(), 1u);
    EXPECT_TRUE(caseUi.OverwriteQuestions[0].Replace);
    // The fifth argument reaches the question as ArchivedSize.
    EXPECT_EQ(caseUi.OverwriteQuestions[0].ArchivedSize, 10);
    // Only a cancelled case may leave rows.
    EXPECT_TRUE(caseOp.UserBreak || caseUi.Rows.empty());
  }
}

TEST_F(PromptsTest, YesToAllHoldsForTheRestOfTheOperation) {
  std::string name = Existing("c.txt");
  ui.OverwriteReplies.push_back({OverwriteButton::YesToAll, ""});
  EXPECT_EQ(AskOverwrite(op, name), OverwriteAnswer::All);
  EXPECT_TRUE(op.Answers.YesToAll);
  std::string next = Existing("c2.txt");
  // The stored Yes to All answers the second file as Yes, without a question.
  EXPECT_EQ(AskOverwrite(op, next), OverwriteAnswer::Yes);
  EXPECT_EQ(ui.OverwriteQuestions.size(), 1u);
}

TEST_F(PromptsTest, WindowLevelAnswersSkipTheDialog) {
  std::string name = Existing("d.txt");
  op.Answers.NoToAll = true;
  // NoToAll answers No at once, without asking.
  EXPECT_EQ(AskOverwrite(op, name), OverwriteAnswer::No);
  op.Answers.AssumeYes = true;  // assume yes wins over no to all
  EXPECT_EQ(AskOverwrite(op, name), OverwriteAnswer::Yes);
  EXPECT_TRUE(ui.OverwriteQuestions.empty());
}

TEST_F(PromptsTest, RenameCreatesUnderTheNewNameAndAsksAgainWhenItExists) {
  std::string name = Existing("e.txt");
  std::string taken = Existing("taken.txt");
  // The first new name already exists, so the question comes back; the second name is free.
  ui.OverwriteReplies.push_back({OverwriteButton::Rename, taken});
  ui.OverwriteReplies.push_back({OverwriteButton::Rename, dir / "fresh.txt"});
  File file(op);
  SkipReason skipped;
  ASSERT_TRUE(CreateOutputFile(file, name, OVERWRITE_ASK, skipped, 1, 0));
  file.Close();
  // name is updated in place to the name finally created, and neither existing file is touched.
  EXPECT_EQ(name, dir / "fresh.txt");
  EXPECT_EQ(ui.OverwriteQuestions.size(), 2u);
  EXPECT_EQ(test::TempDir::Read(dir / "e.txt"), "old");
  EXPECT_EQ(test::TempDir::Read(taken), "old");
}

TEST_F(PromptsTest, ReadOnlyFileAnsweredYesIsReplacedAndMissingFoldersAreMade) {
  std::string name = Existing("ro.txt");
  // Read-only, yet a Yes still replaces it.
  ASSERT_EQ(chmod(name.c_str(), 0444), 0);
  ui.OverwriteReplies.push_back({OverwriteButton::Yes, ""});
  {
    File file(op);
    ASSERT_TRUE(CreateNewFile(file, name, OVERWRITE_ASK));
    file.Write("replaced", 8);
    file.Close();
  }
  EXPECT_EQ(test::TempDir::Read(name), "replaced");

  std::string nested = dir / "x/y/z.txt";
  File file(op);
  // Folders x and y do not exist yet; CreateNewFile makes them.
  ASSERT_TRUE(CreateNewFile(file, nested, OVERWRITE_ASK));
  file.Close();
  EXPECT_TRUE(std::filesystem::exists(nested));
}

TEST_F(PromptsTest, CancelOfTheNewFilePromptStopsTheOperation) {
  std::string name = Existing("f.txt");
  ui.OverwriteReplies.push_back({OverwriteButton::Cancel, ""});
  File file(op);
  try {
    // Unlike CreateOutputFile, CreateNewFile turns Cancel into a thrown stop with EXIT_USER_BREAK.
    CreateNewFile(file, name, OVERWRITE_ASK);
    FAIL() << "no stop";
  } catch (const OperationStopped& stop) {
    EXPECT_EQ(stop.ExitCode(), EXIT_USER_BREAK);
  }
}

TEST_F(PromptsTest, PasswordIsCutToTheLimitAndCancelGivesNone) {
  std::string password = "stale";
  ui.Passwords.push_back(std::string(200, 'p'));
  // A 200-character answer is cut to MAX_PASSWORD_LENGTH.
  EXPECT_TRUE(AskPassword(op, password, "secret.doc"));
  EXPECT_EQ(password.size(), MAX_PASSWORD_LENGTH);
  ui.Passwords.push_back(std::nullopt);
  // A cancelled prompt returns false and leaves the password empty.
  EXPECT_FALSE(AskPassword(op, password, "secret.doc"));
  EXPECT_TRUE(password.empty());
}

TEST_F(PromptsTest, NextVolumeCancelStops) {
  ui.InsertVolumeReplies.push_back(true);
  // The queued true lets the first call go on; the second, with no reply queued, stops with
  // EXIT_USER_BREAK.
  AskNextVolume(op, "arc.q00");
  EXPECT_THROW(AskNextVolume(op, "arc.q00"), OperationStopped);
  EXPECT_EQ(op.ExitCode, EXIT_USER_BREAK);
}

}  // namespace
}  // namespace qob
