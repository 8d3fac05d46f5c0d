// The files a parallel add starts ahead of the list's order: those large enough that,
// started in their turn, they would keep the writer waiting while the other workers run
// out of jobs they may start, or end the add on one worker.

#include "operations/add/early_jobs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qob::test {
namespace {

constexpr std::int64_t MB = std::int64_t{1} << 20;
constexpr std::int64_t KB = std::int64_t{1} << 10;
constexpr std::int64_t NOT_A_JOB = -1;

struct EarlyCase {
  std::string Name;
  std::vector<std::int64_t> Sizes;
  int Threads;
  std::size_t Beside;
  std::size_t Most;
  std::vector<std::size_t> Early;  // largest first
  std::int64_t Budget = 1024 * MB;
};

TEST(EarlyJobs, TheLargeFilesThatWouldHoldTheAddUpStartFirst) {
  std::vector<EarlyCase> cases = {
      {"one thread waits for nobody", {10 * KB, 20 * MB}, 1, 8, 32, {}},
      {"a large file last ends the add alone", {10 * KB, 12 * KB, 20 * MB}, 2, 8, 32, {2}},
      {"of equal files at the end, one per worker", {8 * MB, 8 * MB, 8 * MB, 8 * MB}, 2, 8, 32, {2, 3}},
      {"three workers, three of them", {8 * MB, 8 * MB, 8 * MB, 8 * MB}, 3, 8, 32, {1, 2, 3}},
      {"a smaller file than the least never", {10 * KB, 900 * KB}, 2, 8, 32, {}},
      // The jobs that may run beside a large file in the middle hold less than it: the
      // writer would wait for it with the others out of room.
      {"a large file before few small ones", {5 * MB, 100 * KB, 100 * KB, 100 * KB, 30 * MB}, 2, 2, 32, {4, 0}},
      {"enough work beside it", {5 * MB, 6 * MB, 6 * MB, 6 * MB, 6 * MB, 6 * MB}, 2, 2, 32, {4, 5}},
      // Items that are not jobs (folders, copied entries) neither count nor start.
      {"items that are no jobs", {20 * MB, NOT_A_JOB, NOT_A_JOB, 2 * MB, NOT_A_JOB}, 2, 1, 32, {0, 3}},
      {"no jobs at all", {NOT_A_JOB, NOT_A_JOB}, 2, 67, 32, {}},
      {"an empty list", {}, 2, 67, 32, {}},
      {"no more than the most, the largest kept", {3 * MB, 9 * MB, 5 * MB}, 8, 8, 2, {1, 2}},
      // Their packed bytes wait on the disk: a file beyond the budget's room stays in
      // its turn, a smaller one that fits still moves.
      {"no more bytes than the budget", {3 * MB, 9 * MB, 5 * MB}, 8, 8, 32, {1, 0}, 12 * MB},
      {"a file larger than the budget", {40 * MB, 100 * KB, 100 * KB}, 2, 67, 32, {}, 32 * MB},
  };
  // A list that ends with large files of growing sizes: beside the two last ones, the
  // ones before them would still end the add on one worker.
  std::vector<std::int64_t> endsLarge(40, 50 * KB);
  endsLarge.insert(endsLarge.end(), {2 * MB, 3 * MB, 4 * MB, 5 * MB});
  cases.push_back({"the files that would end the add", endsLarge, 2, 67, 32, {43, 42, 41, 40}});
  // Equal files end as soon whatever their order: only one per worker moves.
  cases.push_back({"equal files, no more than one per worker", std::vector<std::int64_t>(8, 8 * MB), 2, 67, 32,
                   {6, 7}});
  for (const EarlyCase& c : cases) {
    const auto early = ItemsToStartEarly(
        c.Sizes, c.Threads, {.Beside = c.Beside, .Least = 1 * MB, .Most = c.Most, .Budget = c.Budget});
    EXPECT_EQ(early, c.Early) << c.Name;
  }
}

}  // namespace
}  // namespace qob::test
