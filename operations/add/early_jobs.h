#pragma once
// Which files of a parallel add start before all others. Workers take the files in the
// list's order, and the writer writes them in that order, so a large file holds the add
// up twice: while the writer waits for it, the other workers may run only so many jobs
// ahead before they stop for lack of room (the pool's cap on jobs in flight), and at the
// end of the list it runs alone while the others have nothing left. A file of at least
// `least` bytes (AddPipeline::EarlyJobLeast) starts early when, shared among the
// workers, it is larger than the next jobs that may run beside it (up to the cap, fewer
// at the end of the list), or when it would end the add and starting it early makes the
// add end sooner (the pool's order simulated with each job as long as its size). The
// writer holds the early files' packed bytes until their turn; the archive does not
// change.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qob {

// sizes: per item of the work list, the bytes its job packs, or a negative value for an
// item that is not a job; beside: how many jobs may run beside one (the pool's cap on
// jobs in flight). The early items' indexes, at most `most` of them (the largest), the
// largest first, so that they are started in that order.
std::vector<std::size_t> ItemsToStartEarly(const std::vector<std::int64_t>& sizes, int threads,
                                           std::size_t beside, std::int64_t least, std::size_t most);

}  // namespace qob
