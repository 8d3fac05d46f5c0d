#include "operations/add/early_jobs.h"

#include <algorithm>
#include <deque>

namespace qob {

std::vector<std::size_t> ItemsToStartEarly(const std::vector<std::int64_t>& sizes, int threads,
                                           std::size_t beside, std::int64_t least, std::size_t most) {
  std::vector<std::size_t> early;
  if (threads < 2) return early;
  std::deque<std::int64_t> next;  // the sizes of the next jobs after the item, at most `beside`
  std::int64_t nextBytes = 0;
  for (std::size_t i = sizes.size(); i-- > 0;) {
    const std::int64_t size = sizes[i];
    if (size < 0) continue;
    if (size >= least && size * threads > nextBytes) early.push_back(i);
    next.push_front(size);
    nextBytes += size;
    if (next.size() > beside) {
      nextBytes -= next.back();
      next.pop_back();
    }
  }
  // Largest first; among files of one size, the list's order.
  std::sort(early.begin(), early.end(),
            [&sizes](std::size_t a, std::size_t b) { return sizes[a] != sizes[b] ? sizes[a] > sizes[b] : a < b; });
  if (early.size() > most) early.resize(most);
  return early;
}

}  // namespace qob
