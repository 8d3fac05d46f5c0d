// Method 5's parse. Over a window of positions, every choice the match finder offers at
// each position (the literal, the chain's matches at every length, the four history
// distances and the repeat) is priced by the code lengths of the block coder's last
// tables; the cheapest path through the window is found forward, traced back, and its
// commands are coded. Each node keeps the distance history of the path that reaches it,
// so that history and repeat commands are priced as the decoder will read them.

#include <algorithm>
#include <limits>

#include "codec/pack/match_hash.h"
#include "codec/pack/pack.h"
#include "codec/pack/pack_commands.h"
#include "codec/pack/pack_constants.h"
#include "codec/pack/parse_prices.h"

namespace qob {

using namespace pack;

namespace {

constexpr std::uint32_t NO_PRICE = std::numeric_limits<std::uint32_t>::max();
// A match this long is taken where it is found, and the window ends with it: the choices
// around it change its price by a few bits only, and a run of such matches would
// otherwise cost the pricing of every length at every position.
constexpr std::uint32_t NICE_LENGTH = 128;
// Past a match this long the positions it covers are not searched: the rest of the
// match is what a search there would find.
constexpr std::uint32_t SKIP_LENGTH = 32;

// Symbols the last tables left without a code: they get one if used, a long one.
constexpr std::uint32_t UNSEEN_MAIN = 13;
constexpr std::uint32_t UNSEEN_OTHER = 9;

std::uint32_t BitsOf(const std::uint8_t* lengths, int symbol, std::uint32_t unseen) {
  return lengths[symbol] != 0 ? lengths[symbol] : unseen;
}

// Code lengths for a stream's first block, before any tables were made.
std::array<std::uint8_t, stream::LZ_TABLE_SIZE> EstimatedLengths() {
  std::array<std::uint8_t, stream::LZ_TABLE_SIZE> lengths{};
  std::fill_n(lengths.begin(), 256, 8);
  lengths[stream::SYM_REPEAT_LAST] = 7;
  for (int k = 0; k < 4; ++k) lengths[stream::SYM_HISTORY_FIRST + k] = static_cast<std::uint8_t>(6 + k / 2);
  for (int s = 0; s < 8; ++s) lengths[stream::SYM_SHORT_FIRST + s] = 7;
  for (int s = 0; s < 28; ++s) lengths[stream::SYM_LONG_FIRST + s] = static_cast<std::uint8_t>(6 + s / 6);
  std::fill_n(lengths.begin() + stream::MAIN_SYMBOLS, stream::DISTANCE_SYMBOLS, 5);
  for (int s = 0; s < 28; ++s)
    lengths[stream::MAIN_SYMBOLS + stream::DISTANCE_SYMBOLS + s] = static_cast<std::uint8_t>(3 + s / 4);
  return lengths;
}

std::uint32_t ExtraLength(std::uint32_t distance) {
  return (distance > 8191) + (distance > 0x3FFFF);
}
std::uint32_t HistoryExtraLength(std::uint32_t distance) {
  return (distance > 256) + ExtraLength(distance);
}

}  // namespace

void ParsePrices::Update(const std::uint8_t* lengths) {
  static const auto estimate = EstimatedLengths();
  if (lengths == nullptr) lengths = estimate.data();
  const std::uint8_t* main = lengths;
  const std::uint8_t* distance = lengths + stream::MAIN_SYMBOLS;
  const std::uint8_t* history = distance + stream::DISTANCE_SYMBOLS;
  for (int b = 0; b < 256; ++b) Literal[b] = BitsOf(main, b, UNSEEN_MAIN);
  for (int v = 0; v < 256; ++v) {
    const int slot = SHORT_SLOT[v];
    Short[v] = BitsOf(main, stream::SYM_SHORT_FIRST + slot, UNSEEN_MAIN) + stream::SHORT_BITS[slot];
  }
  for (int code = 0; code < 256; ++code) {
    const int slot = LENGTH_SLOT[code];
    LongLength[code] = BitsOf(main, stream::SYM_LONG_FIRST + slot, UNSEEN_MAIN) + stream::LENGTH_BITS[slot];
    HistoryLength[code] = BitsOf(history, slot, UNSEEN_OTHER) + stream::LENGTH_BITS[slot];
  }
  for (int slot = 0; slot < stream::DISTANCE_SYMBOLS; ++slot)
    Distance[slot] = BitsOf(distance, slot, UNSEEN_OTHER) + stream::DISTANCE_BITS[slot];
  for (int k = 0; k < 4; ++k) History[k] = BitsOf(main, stream::SYM_HISTORY_FIRST + k, UNSEEN_MAIN);
  Repeat = BitsOf(main, stream::SYM_REPEAT_LAST, UNSEEN_MAIN);
}

void Pack::RefreshPrices() {
  if (Coder.TablesVersion() == PricesVersion) return;
  PricesVersion = Coder.TablesVersion();
  // Audio tables say nothing of LZ commands: the prices of the last LZ block stay.
  if (Coder.LastTablesAudio()) return;
  const auto& lengths = Coder.LastCodeLengths();
  const bool none =
      std::all_of(lengths.begin(), lengths.begin() + 256, [](std::uint8_t l) { return l == 0; });
  Prices.Update(none ? nullptr : lengths.data());
}

bool Pack::ReachesData(std::uint32_t distance, std::uint32_t at) const {
  return distance != 0 && distance <= MaxDistance && (Wrapped || distance <= at);
}

std::uint32_t Pack::CodeParsedWindow(std::uint32_t p) {
  if (Nodes == nullptr) {
    Nodes = std::make_unique<ParseNode[]>(PARSE_WINDOW + MAX_MATCH + 1);
    Steps = std::make_unique<std::uint32_t[]>(PARSE_WINDOW + MAX_MATCH + 1);
  }
  RefreshPrices();
  // Every position of the window keeps a match's reach read ahead of it, as the coder
  // one position at a time does.
  const std::uint32_t keep = LastRead == 0 ? 0 : KEEP_AHEAD;
  const std::uint32_t size = std::min(PARSE_WINDOW, Ahead - keep);
  ParseNode* nodes = Nodes.get();

  ParseNode& first = nodes[0];
  first.Price = 0;
  first.Distance = 0;
  first.Length = 0;
  for (std::uint32_t k = 0; k < 4; ++k) first.Recent[k] = History[(HistoryIndex - 1 - k) & 3];
  first.LastDistance = LastDistance;
  first.LastLength = LastLength;
  for (std::uint32_t j = 1; j <= size; ++j) nodes[j].Price = NO_PRICE;

  auto relax = [nodes](std::uint32_t j, std::uint32_t price, std::uint32_t length, std::uint32_t distance) {
    ParseNode& node = nodes[j];
    if (price < node.Price) {
      node.Price = price;
      node.Length = length;
      node.Distance = distance;
    }
  };

  std::uint32_t end = size;
  Match carried{0, 0};
  for (std::uint32_t i = 0; i < size; ++i) {
    ParseNode& node = nodes[i];
    if (i > 0) {
      const ParseNode& from = nodes[i - node.Length];
      if (node.Distance == 0) {
        node.Recent = from.Recent;
        node.LastDistance = from.LastDistance;
        node.LastLength = from.LastLength;
      } else {
        node.Recent = {node.Distance, from.Recent[0], from.Recent[1], from.Recent[2]};
        node.LastDistance = node.Distance;
        node.LastLength = node.Length;
      }
    }
    const std::uint32_t q = (p + i) & Mask;
    const std::uint32_t maxLength = std::min(Ahead - i, MAX_MATCH);
    MaxLength = maxLength;
    if (carried.Length > SKIP_LENGTH) {
      // Inside a long match the search would find its rest again: the position is only
      // entered, and the match goes on from it.
      InsertPosition(q);
      FoundCount = 0;
      AddFound(carried.Length - 1, carried.Distance);
    } else {
      CollectMatches(q);
    }
    carried = FoundCount > 0 ? Found[FoundCount - 1] : Match{0, 0};

    std::array<std::uint32_t, 4> historyLength{};
    Match longest = FoundCount > 0 ? Found[FoundCount - 1] : Match{0, 0};
    for (std::uint32_t k = 0; k < 4; ++k) {
      const std::uint32_t h = node.Recent[k];
      if (!ReachesData(h, q)) continue;
      if (std::find(node.Recent.begin(), node.Recent.begin() + k, h) != node.Recent.begin() + k) continue;
      historyLength[k] = MatchLength((q - h) & Mask, q, maxLength);
      if (historyLength[k] >= longest.Length) longest = {historyLength[k], h};
    }

    if (longest.Length >= NICE_LENGTH) {
      end = i + longest.Length;
      nodes[end].Length = longest.Length;
      nodes[end].Distance = longest.Distance;
      InsertRange((q + 1) & Mask, longest.Length - 1);
      break;
    }

    const std::uint32_t base = node.Price;
    const std::uint32_t room = std::min(maxLength, size - i);
    relax(i + 1, base + Prices.Literal[Window[q]], 1, 0);

    for (std::uint32_t k = 0; k < 4; ++k) {
      const std::uint32_t h = node.Recent[k];
      const std::uint32_t extra = HistoryExtraLength(h);
      const std::uint32_t top = std::min(historyLength[k], room);
      const std::uint32_t symbol = base + Prices.History[k];
      for (std::uint32_t length = 2 + extra; length <= top; ++length) {
        std::uint32_t price = symbol + Prices.HistoryLength[length - 2 - extra];
        if (h == node.LastDistance && length == node.LastLength) price = base + Prices.Repeat;
        relax(i + length, price, length, h);
      }
    }

    std::uint32_t shorter = 1;
    for (std::uint32_t c = 0; c < FoundCount; ++c) {
      const Match found = Found[c];
      const std::uint32_t d = found.Distance;
      const std::uint32_t top = std::min(found.Length, room);
      std::uint32_t length = shorter + 1;
      shorter = found.Length;
      if (length == 2 && top >= 2) {
        if (d <= 256) relax(i + 2, base + Prices.Short[d - 1], 2, d);
        ++length;
      }
      const std::uint32_t extra = ExtraLength(d);
      length = std::max(length, 3 + extra);
      const std::uint32_t distancePrice = base + Prices.Distance[DistanceSlot(d - 1)];
      for (; length <= top; ++length)
        relax(i + length, distancePrice + Prices.LongLength[length - 3 - extra], length, d);
    }
  }

  std::uint32_t count = 0;
  for (std::uint32_t at = end; at > 0; at -= nodes[at].Length) Steps[count++] = at;
  while (count > 0) {
    const ParseNode& node = nodes[Steps[--count]];
    const std::uint32_t q = (p + Steps[count] - node.Length) & Mask;
    if (node.Distance == 0) {
      Coder.PutCommand(CMD_LITERAL, Window[q]);
      Coder.EncodeBlockIfFull();
    } else {
      PutParsedMatch(node.Length, node.Distance);
    }
  }
  return end;
}

// Codes a match the parse chose in its cheapest form under the history as it stands.
void Pack::PutParsedMatch(std::uint32_t length, std::uint32_t distance) {
  int number = -1;
  std::uint32_t historyPrice = NO_PRICE;
  const std::uint32_t historyExtra = HistoryExtraLength(distance);
  if (length >= 2 + historyExtra) {
    for (std::uint32_t k = 0; k < 4; ++k) {
      if (History[(HistoryIndex - 1 - k) & 3] != distance) continue;
      const std::uint32_t price = Prices.History[k] + Prices.HistoryLength[length - 2 - historyExtra];
      if (price < historyPrice) {
        historyPrice = price;
        number = static_cast<int>(k);
      }
    }
    if (number >= 0 && distance == LastDistance && length == LastLength) historyPrice = Prices.Repeat;
  }
  std::uint32_t plainPrice = NO_PRICE;
  if (length == 2) {
    if (distance <= 256) plainPrice = Prices.Short[distance - 1];
  } else if (length >= 3 + ExtraLength(distance)) {
    plainPrice =
        Prices.LongLength[length - 3 - ExtraLength(distance)] + Prices.Distance[DistanceSlot(distance - 1)];
  }
  PutMatch(length, distance, number >= 0 && historyPrice <= plainPrice ? number : -1);
}

}  // namespace qob
