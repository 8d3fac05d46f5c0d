/*
 * Writes compressed streams bit by bit for tests. Code lengths become canonical codes, and tables
 * go out in a run-length form that is itself coded with a Huffman code built from its items'
 * counts. Commands turn lengths and distances into slots plus extra bits. PutBits packs everything
 * most significant bit first into Data, and Bits counts the bits used. PutLzTables and
 * PutAudioTables write a table set and install the Code sets that every later symbol call codes
 * with, so tables must come before the symbols that use them. Previous keeps the lengths sent last
 * as the base for delta coding.
 */
#include "tests/support/stream_writer.h"

#include <algorithm>
#include <queue>
#include <stdexcept>
#include <string>

namespace qob::test {

using namespace stream;

// Each length's first code is the first code of the length before, plus that length's count,
// shifted left once. For lengths {2,1,3,3}: next[1]=0, next[2]=2, next[3]=6, so the codes are 10,
// 0, 110 and 111.
std::vector<std::uint32_t> CanonicalCodes(const std::vector<std::uint8_t>& lengths) {
  std::array<std::uint32_t, 16> perLength{};
  for (std::uint8_t length : lengths) ++perLength[length & 15];
  // Length-0 symbols are counted above but must take no code space, so their count is dropped
  // before the first codes are worked out.
  perLength[0] = 0;
  std::array<std::uint32_t, 16> next{};
  std::uint32_t code = 0;
  for (int length = 1; length <= 15; ++length) {
    code = (code + perLength[length - 1]) << 1;
    next[length] = code;
  }
  std::vector<std::uint32_t> codes(lengths.size());
  for (std::size_t i = 0; i < lengths.size(); ++i)
    if (lengths[i] != 0) codes[i] = next[lengths[i] & 15]++;
  return codes;
}

// Builds the tree with a min-heap of (weight, node) pairs, so equal weights are taken by the lower
// node number first; the depths read back through parent links are the code lengths.
std::vector<std::uint8_t> HuffmanLengths(const std::vector<std::uint32_t>& counts, int maxLength) {
  std::vector<std::uint8_t> lengths(counts.size());
  std::vector<std::uint64_t> weights(counts.begin(), counts.end());
  const auto used = std::count_if(weights.begin(), weights.end(), [](std::uint64_t w) { return w > 0; });
  if (used == 0) return lengths;
  // A lone symbol would be the root with depth 0, so it is given length 1 by hand.
  if (used == 1) {
    lengths[std::find_if(weights.begin(), weights.end(), [](std::uint64_t w) { return w > 0; }) -
            weights.begin()] = 1;
    return lengths;
  }
  for (;;) {
    // Nodes 0..n-1 are the symbols, internal nodes follow; parent links give the depths.
    const std::size_t n = weights.size();
    // There are n leaves and at most n-1 internal nodes, so 2n entries hold every node number.
    std::vector<std::size_t> parent(2 * n, 0);
    using Entry = std::pair<std::uint64_t, std::size_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
    for (std::size_t i = 0; i < n; ++i)
      if (weights[i] > 0) heap.push({weights[i], i});
    std::size_t next = n;
    while (heap.size() > 1) {
      const Entry a = heap.top();
      heap.pop();
      const Entry b = heap.top();
      heap.pop();
      // Weights 1,1,2,4 merge as 1+1, then 2+2, then 4+4, which gives lengths 3,3,2,1.
      parent[a.second] = parent[b.second] = next;
      heap.push({a.first + b.first, next++});
    }
    // The last node made joins the final two entries, so it is the root.
    const std::size_t root = next - 1;
    int longest = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (weights[i] == 0) continue;
      int depth = 0;
      for (std::size_t node = i; node != root; node = parent[node]) ++depth;
      lengths[i] = static_cast<std::uint8_t>(depth);
      longest = std::max(longest, depth);
    }
    if (longest <= maxLength) return lengths;
    // When the tree is too deep, w/2+1 narrows the gaps between weights while keeping every used
    // weight above zero, and the tree is built again. For example, 1000 and 1 become 501 and 1.
    for (auto& w : weights)
      if (w > 0) w = w / 2 + 1;
  }
}

std::vector<std::uint8_t> FlatLzLengths() {
  // The 374 lengths are laid out as main, distance, repeat-length, the same slices that
  // PutLzTables cuts.
  std::vector<std::uint8_t> lengths(LZ_TABLE_SIZE, 9);
  std::fill_n(lengths.begin() + MAIN_SYMBOLS, DISTANCE_SYMBOLS, 6);
  std::fill_n(lengths.begin() + MAIN_SYMBOLS + DISTANCE_SYMBOLS, REPEAT_SYMBOLS, 5);
  return lengths;
}

std::vector<std::uint8_t> FlatAudioLengths(int channels) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(channels) * AUDIO_SYMBOLS, 9);
}

StreamWriter::StreamWriter() = default;

void StreamWriter::PutBits(std::uint32_t value, int count) {
  // Only the low count bits of value are taken, top bit first. A fresh zero byte starts at each
  // byte boundary, so PutBits(5, 3) into an empty stream gives 0xA0.
  for (int bit = count - 1; bit >= 0; --bit) {
    if (Bits % 8 == 0) Data.push_back(0);
    if ((value >> bit) & 1) Data.back() |= static_cast<std::uint8_t>(0x80 >> (Bits % 8));
    ++Bits;
  }
}

void StreamWriter::AlignToByte() {
  // Skips the rest of the last byte. Those bits stay zero because PutBits only ORs ones in, and on
  // a byte boundary nothing changes.
  Bits = Data.size() * 8;
}

std::vector<std::uint8_t> StreamWriter::Bytes() const {
  return Data;
}

StreamWriter::Code StreamWriter::MakeCode(std::vector<std::uint8_t> lengths) {
  Code code;
  // The codes are computed from the lengths before the lengths are moved into the Code.
  code.Codes = CanonicalCodes(lengths);
  code.Lengths = std::move(lengths);
  return code;
}

void StreamWriter::PutCode(const Code& code, int symbol) {
  // A symbol outside the table or with length 0 has no code, so this throws rather than writing
  // nothing.
  if (symbol < 0 || static_cast<std::size_t>(symbol) >= code.Lengths.size() || code.Lengths[symbol] == 0)
    throw std::invalid_argument("symbol " + std::to_string(symbol) + " has no code in the tables in force");
  PutBits(code.Codes[symbol], code.Lengths[symbol]);
}

void StreamWriter::PutLzTables(const std::vector<std::uint8_t>& lengths, bool delta) {
  if (lengths.size() != static_cast<std::size_t>(LZ_TABLE_SIZE))
    throw std::invalid_argument("LZ tables need 374 lengths");
  // The lengths go out first. The three slices then become the codes used by PutMainSymbol,
  // PutDistanceSlot and PutRepeatSlot.
  PutTables(false, 1, lengths, delta);
  Main = MakeCode({lengths.begin(), lengths.begin() + MAIN_SYMBOLS});
  Distance = MakeCode({lengths.begin() + MAIN_SYMBOLS, lengths.begin() + MAIN_SYMBOLS + DISTANCE_SYMBOLS});
  RepeatLength = MakeCode({lengths.begin() + MAIN_SYMBOLS + DISTANCE_SYMBOLS, lengths.end()});
}

void StreamWriter::PutAudioTables(int channels, const std::vector<std::uint8_t>& lengths, bool delta) {
  if (channels < 1 || channels > MAX_AUDIO_CHANNELS ||
      lengths.size() != static_cast<std::size_t>(channels) * AUDIO_SYMBOLS)
    throw std::invalid_argument("audio tables need 1..4 channels of 257 lengths");
  PutTables(true, channels, lengths, delta);
  // Channels from channels up to MAX_AUDIO_CHANNELS keep the codes they had.
  for (int c = 0; c < channels; ++c)
    Audio[c] = MakeCode({lengths.begin() + c * AUDIO_SYMBOLS, lengths.begin() + (c + 1) * AUDIO_SYMBOLS});
}

void StreamWriter::PutTables(bool audio, int channels, const std::vector<std::uint8_t>& lengths, bool delta) {
  // The header is the audio bit and the delta bit, plus, for audio, two bits of channels-1.
  PutBits(audio ? 1 : 0, 1);
  PutBits(delta ? 1 : 0, 1);
  if (audio) PutBits(static_cast<std::uint32_t>(channels - 1), 2);
  // A fresh set is coded against zeros, so each difference is the length itself.
  if (!delta) Previous.fill(0);

  // Run-length form: zero runs (17, 18), repeats of the length before (16), otherwise
  // the difference to the previous length.
  struct Item {
    int Symbol;
    std::uint32_t Extra;
    int ExtraBits;
  };
  std::vector<Item> items;
  const std::size_t size = lengths.size();
  for (std::size_t i = 0; i < size;) {
    const std::uint8_t length = lengths[i];
    if (length > 15) throw std::invalid_argument("code lengths are at most 15");
    // Runs of three or more zeros are tried first. Symbol 17 carries 3..10 zeros as run-3 in 3
    // bits, and 18 carries 11..138 as run-11 in 7 bits, so ten zeros give 17 with extra 7.
    if (i + 2 < size && length == 0 && lengths[i + 1] == 0 && lengths[i + 2] == 0) {
      std::uint32_t more = 0;
      while (more < 135 && i + 3 + more < size && lengths[i + 3 + more] == 0) ++more;
      items.push_back(more > 7 ? Item{18, more - 8, 7} : Item{17, more, 3});
      i += 3 + more;
    } else if (i > 0 && i + 2 < size && length == lengths[i - 1] && lengths[i + 1] == length &&
               lengths[i + 2] == length) {
      std::uint32_t more = 0;
      while (more < 3 && i + 3 + more < size && lengths[i + 3 + more] == length) ++more;
      items.push_back({16, more, 2});
      i += 3 + more;
    } else {
      // Only this item is a difference to Previous, taken modulo 16: 6 after 9 gives (6-9)&15 =
      // 13. The zero-run and repeat items are chosen from the new lengths alone.
      items.push_back({(length - Previous[i]) & 15, 0, 0});
      ++i;
    }
  }
  std::vector<std::uint32_t> counts(BITLENGTH_SYMBOLS);
  for (const Item& item : items) ++counts[item.Symbol];
  const Code bitLengthCode = MakeCode(HuffmanLengths(counts, 15));
  // The item code is limited to 15 bits, so each of its lengths fits the 4 bits sent before the
  // items.
  for (std::uint8_t length : bitLengthCode.Lengths) PutBits(length, 4);
  for (const Item& item : items) {
    PutCode(bitLengthCode, item.Symbol);
    PutBits(item.Extra, item.ExtraBits);
  }
  // Previous is one array for LZ and audio sets alike. The next delta set is coded against
  // whatever was sent last, and positions past this set's size keep older values.
  std::copy(lengths.begin(), lengths.end(), Previous.begin());
}

void StreamWriter::PutMainSymbol(int symbol) {
  PutCode(Main, symbol);
}
void StreamWriter::PutDistanceSlot(int slot) {
  PutCode(Distance, slot);
}
void StreamWriter::PutRepeatSlot(int slot) {
  PutCode(RepeatLength, slot);
}

void StreamWriter::PutAudioSymbol(int channel, int symbol) {
  // The bound is the array size, not the channels last sent. A channel without tables has no
  // lengths, so PutCode throws.
  if (channel < 0 || channel >= MAX_AUDIO_CHANNELS) throw std::invalid_argument("audio channel out of range");
  PutCode(Audio[channel], symbol);
}

namespace {

// The slot whose base is the largest not above value.
template <typename Bases>
int SlotOf(const Bases& bases, std::uint32_t value) {
  // A linear scan, so the bases must ascend. Bases {0,1,2,4} with value 3 give slot 2.
  int slot = 0;
  while (slot + 1 < static_cast<int>(bases.size()) && bases[slot + 1] <= value) ++slot;
  return slot;
}

}  // namespace

void StreamWriter::PutLongMatch(std::uint32_t length, std::uint32_t distance) {
  // Each far-distance threshold passed raises the shortest length by one, and the bonus is taken
  // off before the length code is formed.
  const std::uint32_t bonus = (distance >= LONGER_FROM_1) + (distance >= LONGER_FROM_2);
  // The length is checked against 3+bonus before the subtraction, so the unsigned length code
  // cannot wrap.
  if (distance < 1 || distance > WINDOW_SIZE || length < 3 + bonus || length - 3 - bonus > 255)
    throw std::invalid_argument("no long match has this length and distance");
  const std::uint32_t lengthCode = length - 3 - bonus;
  const int slot = SlotOf(LENGTH_BASE, lengthCode);
  PutMainSymbol(SYM_LONG_FIRST + slot);
  PutBits(lengthCode - LENGTH_BASE[slot], LENGTH_BITS[slot]);
  // Distances are sent less one, as a slot plus extra bits.
  const int distanceSlot = SlotOf(DISTANCE_BASE, distance - 1);
  PutDistanceSlot(distanceSlot);
  PutBits(distance - 1 - DISTANCE_BASE[distanceSlot], DISTANCE_BITS[distanceSlot]);
}

void StreamWriter::PutShortMatch(std::uint32_t distance) {
  if (distance < 1 || distance > 256) throw std::invalid_argument("short matches reach 1..256 bytes back");
  // A short match is always 2 bytes, so only the distance is coded: a main symbol per slot plus
  // extra bits.
  const int k = SlotOf(SHORT_BASE, distance - 1);
  PutMainSymbol(SYM_SHORT_FIRST + k);
  PutBits(distance - 1 - SHORT_BASE[k], SHORT_BITS[k]);
}

void StreamWriter::PutHistoryMatch(int age, std::uint32_t length, std::uint32_t distance) {
  // The distance is not written; it only sets the bonus, which has one more threshold here than
  // long matches have. The main symbol names the age, and the length goes through the
  // repeat-length table.
  const std::uint32_t bonus =
      (distance >= HISTORY_LONGER_FROM) + (distance >= LONGER_FROM_1) + (distance >= LONGER_FROM_2);
  if (age < 0 || age > 3 || length < 2 + bonus || length - 2 - bonus > 255)
    throw std::invalid_argument("no history match has this age and length");
  const std::uint32_t lengthCode = length - 2 - bonus;
  const int slot = SlotOf(LENGTH_BASE, lengthCode);
  PutMainSymbol(SYM_HISTORY_FIRST + age);
  PutRepeatSlot(slot);
  PutBits(lengthCode - LENGTH_BASE[slot], LENGTH_BITS[slot]);
}

}  // namespace qob::test
