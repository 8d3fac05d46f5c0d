#include "core/prompts/answer_letters.h"

#include <gtest/gtest.h>

#include <string>

namespace qob {
namespace {

// Every letter the question shows in brackets is accepted and stands for its own button;
// what the question does not offer is asked again, and no answer cancels.
TEST(AnswerLettersTest, EachShownLetterStandsForItsButton) {
  struct Case {
    std::string Typed;
    OverwriteButton Button;
  };
  const Case cases[] = {
      {"y", OverwriteButton::Yes},     {" N", OverwriteButton::No},    {"\tall", OverwriteButton::YesToAll},
      {"l", OverwriteButton::NoToAll}, {"r", OverwriteButton::Rename}, {"Cancel", OverwriteButton::Cancel},
  };
  const std::string shown = kOverwriteChoices;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    const char letter = AnswerLetter(c.Typed, kOverwriteLetters);
    EXPECT_NE(shown.find(std::string("[") + letter + "]"), std::string::npos);
    const OverwriteReply reply = OverwriteReplyForLetter(letter, [] { return std::string("new.txt"); });
    EXPECT_EQ(reply.Button, c.Button);
    EXPECT_EQ(reply.NewName, c.Button == OverwriteButton::Rename ? "new.txt" : "");
  }
  for (const char* askAgain : {"", "  ", "q", "?y", "o"})
    EXPECT_EQ(AnswerLetter(askAgain, kOverwriteLetters), 0);
  EXPECT_EQ(OverwriteReplyForLetter(0, [] { return std::string(); }).Button, OverwriteButton::Cancel);
}

TEST(AnswerLettersTest, RenameWithoutANewNameCancels) {
  const OverwriteReply unanswered = OverwriteReplyForLetter('R', [] { return std::optional<std::string>(); });
  EXPECT_EQ(unanswered.Button, OverwriteButton::Cancel);
  // An empty name is still a rename: the question is asked again for the same file.
  const OverwriteReply empty = OverwriteReplyForLetter('R', [] { return std::optional<std::string>(""); });
  EXPECT_EQ(empty.Button, OverwriteButton::Rename);
  EXPECT_EQ(empty.NewName, "");
}

// The suspicious-entry question takes only the answers it shows; anything else, or no
// answer, leaves the entry out.
TEST(AnswerLettersTest, SuspiciousEntryLettersTakeOnlyWhatTheyShow) {
  struct Case {
    std::string Typed;
    SuspiciousButton Button;
  };
  const Case cases[] = {
      {"y", SuspiciousButton::Yes}, {"N", SuspiciousButton::No}, {" a", SuspiciousButton::All}};
  const std::string shown = kSuspiciousChoices;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    const char letter = AnswerLetter(c.Typed, kSuspiciousLetters);
    EXPECT_NE(shown.find(std::string("[") + letter + "]"), std::string::npos);
    EXPECT_EQ(SuspiciousButtonForLetter(letter), c.Button);
  }
  EXPECT_EQ(AnswerLetter("l", kSuspiciousLetters), 0);
  EXPECT_EQ(SuspiciousButtonForLetter(0), SuspiciousButton::No);
}

}  // namespace
}  // namespace qob
