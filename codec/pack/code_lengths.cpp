#include "codec/pack/code_lengths.h"

#include <array>
#include <cassert>
#include <cstring>

#include "codec/common/stream_format.h"

namespace qob::pack {
namespace {

constexpr int MAX_SYMBOLS = stream::PREVIOUS_LENGTHS;
constexpr int MAX_LENGTH = stream::MAX_CODE_LENGTH;

// A min-heap on node weights, 1-based. A node moves down to its right child only when
// that child is strictly lighter than the left one, and stops as soon as it is not
// heavier than the child: this fixes the order of equal weights.
struct NodeHeap {
  std::array<int, MAX_SYMBOLS + 1> node{};
  int size = 0;
  const std::uint32_t* weight = nullptr;

  void SiftDown(int at) {
    const int moving = node[at];
    for (int child = 2 * at; child <= size; child = 2 * at) {
      if (child < size && weight[node[child + 1]] < weight[node[child]]) ++child;
      if (weight[moving] <= weight[node[child]]) break;
      node[at] = node[child];
      at = child;
    }
    node[at] = moving;
  }
};

}  // namespace

void BuildCodeLengths(const std::uint32_t* freq, int count, std::uint8_t* lengths) {
  assert(count > 0 && count <= MAX_SYMBOLS);
  // Leaves are the symbols, internal nodes follow them.
  std::array<std::uint32_t, 2 * MAX_SYMBOLS> weight{};
  std::array<int, 2 * MAX_SYMBOLS> parent{};
  std::memcpy(weight.data(), freq, sizeof(std::uint32_t) * static_cast<std::size_t>(count));
  std::memset(lengths, 0, static_cast<std::size_t>(count));

  int used = 0, only = -1;
  for (int s = 0; s < count; ++s) {
    if (weight[s] > 0) {
      ++used;
      only = s;
    }
  }
  if (used == 0) return;
  if (used == 1 && count > 1) weight[only == 0 ? 1 : 0] = 1;

  NodeHeap heap;
  heap.weight = weight.data();
  for (int s = 0; s < count; ++s) {
    if (weight[s] > 0) heap.node[++heap.size] = s;
  }
  if (heap.size < 2) return;
  for (int at = heap.size / 2; at >= 1; --at) heap.SiftDown(at);

  // Leaves in the order they leave the heap: the lightest first, so they get the longest
  // codes.
  std::array<int, MAX_SYMBOLS> leafOrder{};
  int leaves = 0;
  int next = count;
  while (heap.size > 1) {
    const int first = heap.node[1];
    heap.node[1] = heap.node[heap.size--];
    heap.SiftDown(1);
    const int second = heap.node[1];
    if (first < count) leafOrder[leaves++] = first;
    if (second < count) leafOrder[leaves++] = second;
    weight[next] = weight[first] + weight[second];
    parent[first] = parent[second] = next;
    heap.node[1] = next++;
    heap.SiftDown(1);
  }

  // Depths: every internal node is made after its children, so walking them from the
  // root (made last) downwards sees each parent before its children.
  std::array<int, 2 * MAX_SYMBOLS> depth{};
  const int root = next - 1;
  depth[root] = 0;
  for (int n = root - 1; n >= count; --n) depth[n] = depth[parent[n]] + 1;
  std::array<int, MAX_LENGTH + 2> perLength{};
  for (int i = 0; i < leaves; ++i) {
    const int d = depth[parent[leafOrder[i]]] + 1;
    ++perLength[d > MAX_LENGTH ? MAX_LENGTH : d];
  }

  // Leaves cut to 15 bits over-fill the code space: move leaves down from the deepest
  // shorter length until the code is complete again.
  std::uint32_t space = 0;
  for (int len = 1; len <= MAX_LENGTH; ++len) space += static_cast<std::uint32_t>(perLength[len]) << (MAX_LENGTH - len);
  while (space > (1u << MAX_LENGTH)) {
    --perLength[MAX_LENGTH];
    int len = MAX_LENGTH - 1;
    while (len > 0 && perLength[len] == 0) --len;
    assert(len > 0);
    --perLength[len];
    perLength[len + 1] += 2;
    --space;
  }

  int i = 0;
  for (int len = MAX_LENGTH; len >= 1; --len) {
    for (int k = 0; k < perLength[len]; ++k) lengths[leafOrder[i++]] = static_cast<std::uint8_t>(len);
  }
}

void BuildCanonicalCodes(const std::uint8_t* lengths, int count, std::uint16_t* codes) {
  std::array<int, MAX_LENGTH + 1> perLength{};
  for (int s = 0; s < count; ++s) ++perLength[lengths[s] & 15];
  perLength[0] = 0;
  std::array<std::uint32_t, MAX_LENGTH + 1> nextCode{};
  std::uint32_t code = 0;
  for (int len = 1; len <= MAX_LENGTH; ++len) {
    code = (code + static_cast<std::uint32_t>(perLength[len - 1])) << 1;
    nextCode[len] = code;
  }
  for (int s = 0; s < count; ++s) {
    const int len = lengths[s] & 15;
    codes[s] = len == 0 ? 0 : static_cast<std::uint16_t>(nextCode[len]++);
  }
}

}  // namespace qob::pack
