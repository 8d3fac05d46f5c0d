#include "operations/add/early_jobs.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <queue>

namespace qob {

namespace {

// Opening, naming and writing a file costs about as much as packing this many bytes.
constexpr std::int64_t FILE_COST = 4096;
// Each simulation walks the whole list: a list of a million files is weighed in a
// fraction of a second.
constexpr int MOST_SIMULATIONS = 32;

struct Schedule {
  std::int64_t End = 0;   // when the last job ends
  std::size_t Last = 0;   // the item whose job ends last
};

// The pool's order of work, in units of bytes packed: the early items first (as given),
// then the others in the list's order, each taken by the worker free first.
Schedule Simulate(const std::vector<std::int64_t>& sizes, const std::vector<std::size_t>& early,
                  const std::vector<bool>& isEarly, int threads) {
  std::priority_queue<std::int64_t, std::vector<std::int64_t>, std::greater<>> freeAt;
  for (int i = 0; i < threads; ++i) freeAt.push(0);
  Schedule schedule;
  const auto run = [&](std::size_t item) {
    const std::int64_t end = freeAt.top() + sizes[item] + FILE_COST;
    freeAt.pop();
    freeAt.push(end);
    if (end >= schedule.End) schedule = {end, item};
  };
  for (const std::size_t item : early) run(item);
  for (std::size_t item = 0; item < sizes.size(); ++item)
    if (sizes[item] >= 0 && !isEarly[item]) run(item);
  return schedule;
}

void SortLargestFirst(std::vector<std::size_t>& items, const std::vector<std::int64_t>& sizes) {
  std::sort(items.begin(), items.end(),
            [&sizes](std::size_t a, std::size_t b) { return sizes[a] != sizes[b] ? sizes[a] > sizes[b] : a < b; });
}

}  // namespace

std::vector<std::size_t> ItemsToStartEarly(const std::vector<std::int64_t>& sizes, int threads,
                                           const EarlyJobRules& rules) {
  std::vector<std::size_t> early;
  if (threads < 2) return early;
  // The files that would hold the writer up: larger, shared among the workers, than the
  // next jobs that may run beside them.
  std::vector<std::size_t> candidates;
  std::deque<std::int64_t> next;  // the sizes of the next jobs after the item, at most Beside
  std::int64_t nextBytes = 0;
  for (std::size_t i = sizes.size(); i-- > 0;) {
    const std::int64_t size = sizes[i];
    if (size < 0) continue;
    if (size >= rules.Least && size * threads > nextBytes) candidates.push_back(i);
    next.push_front(size);
    nextBytes += size;
    if (next.size() > rules.Beside) {
      nextBytes -= next.back();
      next.pop_back();
    }
  }
  SortLargestFirst(candidates, sizes);
  std::int64_t earlyBytes = 0;
  for (const std::size_t item : candidates) {
    if (early.size() >= rules.Most) break;
    if (earlyBytes + sizes[item] > rules.Budget) continue;
    early.push_back(item);
    earlyBytes += sizes[item];
  }

  // Then, while the job that would end the add is large enough and starting it early
  // makes the add end sooner, it starts early too: a list that ends with a few large
  // files would otherwise end on one worker. Moving one file may only make the file
  // before it the last, so up to one move per worker is tried before giving up.
  std::vector<bool> isEarly(sizes.size(), false);
  for (const std::size_t item : early) isEarly[item] = true;
  Schedule now = Simulate(sizes, early, isEarly, threads);
  int simulations = 1;
  // Every job takes some time: a list without jobs ends at once, with no last job.
  for (bool improved = now.End > 0; improved;) {
    improved = false;
    std::vector<std::size_t> tried = early;
    std::vector<bool> triedEarly = isEarly;
    std::int64_t triedBytes = earlyBytes;
    Schedule then = now;
    for (int move = 0; move < threads && tried.size() < rules.Most && simulations < MOST_SIMULATIONS; ++move) {
      if (triedEarly[then.Last] || sizes[then.Last] < rules.Least || triedBytes + sizes[then.Last] > rules.Budget)
        break;
      triedEarly[then.Last] = true;
      triedBytes += sizes[then.Last];
      tried.push_back(then.Last);
      SortLargestFirst(tried, sizes);
      then = Simulate(sizes, tried, triedEarly, threads);
      ++simulations;
      if (then.End < now.End) {
        early = tried;
        isEarly = triedEarly;
        earlyBytes = triedBytes;
        now = then;
        improved = true;
        break;
      }
    }
  }
  return early;
}

}  // namespace qob
