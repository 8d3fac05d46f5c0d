#pragma once
// Which files of a parallel add start before all others. Workers take the files in the
// list's order, and the writer writes them in that order, so a large file holds the add
// up twice: while the writer waits for it, the other workers may run only so many jobs
// ahead before they stop for lack of room (the pool's cap on jobs in flight), and at the
// end of the list it runs alone while the others have nothing left. A file of at least
// `Least` bytes (AddPipeline::EarlyJobLeast) starts early when, shared among the
// workers, it is larger than the next jobs that may run beside it (up to the cap, fewer
// at the end of the list), or when it would end the add and starting it early makes the
// add end sooner (the pool's order simulated with each job as long as its size). The
// writer holds the early files' packed bytes until their turn; the archive does not
// change.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qob {

struct EarlyJobRules {
  std::size_t Beside = 0;   // how many jobs may run beside one (the pool's cap on jobs in flight)
  std::int64_t Least = 0;   // smaller files never start early
  std::size_t Most = 0;     // the most files that start early
  // The most bytes the early files hold together: their packed bytes wait for their turn
  // in temporary files, which must not take the disk the archive needs.
  std::int64_t Budget = 0;
};

// sizes: per item of the work list, the bytes its job packs, or a negative value for an
// item that is not a job. The early items' indexes, the largest first, so that they are
// started in that order; where the rules' room runs out, the largest that fit.
std::vector<std::size_t> ItemsToStartEarly(const std::vector<std::int64_t>& sizes, int threads,
                                           const EarlyJobRules& rules);

}  // namespace qob
