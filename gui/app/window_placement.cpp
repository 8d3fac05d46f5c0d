/*
 * Converts a window's show state and normal frame to and from a fixed 44-byte settings record, and
 * saves or restores the main window through it. EncodePlacement and DecodePlacement work on the
 * record's eleven little-endian 32-bit words, addressed by the Word enum. SavePlacement reads the
 * window and writes the record; RestorePlacement reads it back and shows the window. A record that
 * is missing, of another length or with an empty frame leaves the window shown at its current
 * geometry.
 */
#include "gui/app/window_placement.h"

#include <QWidget>

#include "core/settings/settings_store.h"

namespace ambrix {

namespace {

void PutWord(std::uint8_t* at, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  // Low byte first: 0x01020304 gives the bytes 04 03 02 01; a negative value keeps its
  // two's-complement bits, so -1 gives four 0xFF bytes.
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

std::int32_t GetWord(const std::uint8_t* at) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(at[i]) << (8 * i);
  return static_cast<std::int32_t>(bits);
}

// Word positions in the record.
enum Word {
  LENGTH = 0,
  FLAGS = 1,
  SHOW = 2,
  MIN_X = 3,
  MIN_Y = 4,
  MAX_X = 5,
  MAX_Y = 6,
  LEFT = 7,
  TOP = 8,
  RIGHT = 9,
  BOTTOM = 10
};

}  // namespace

std::array<std::uint8_t, PLACEMENT_RECORD_SIZE> EncodePlacement(const Placement& placement) {
  std::array<std::uint8_t, PLACEMENT_RECORD_SIZE> record{};
  // Word n starts at byte 4*n, so BOTTOM (10) covers bytes 40 to 43, the record's end.
  const auto put = [&record](Word word, std::int32_t value) { PutWord(record.data() + 4 * word, value); };
  put(LENGTH, static_cast<std::int32_t>(PLACEMENT_RECORD_SIZE));
  // FLAGS is never written and stays 0 from the zero-initialised array.
  put(SHOW, static_cast<std::int32_t>(placement.State));
  // The four unused point coordinates are written as -1.
  for (const Word unused : {MIN_X, MIN_Y, MAX_X, MAX_Y}) put(unused, -1);
  put(LEFT, placement.Normal.left());
  put(TOP, placement.Normal.top());
  // The right and bottom edges lie outside the frame, as the record has always kept them.
  put(RIGHT, placement.Normal.left() + placement.Normal.width());
  // For example left 10 and width 800 give right 810; top 20 and height 600 give bottom 620.
  put(BOTTOM, placement.Normal.top() + placement.Normal.height());
  return record;
}

std::optional<Placement> DecodePlacement(std::span<const std::uint8_t> record) {
  if (record.size() != PLACEMENT_RECORD_SIZE) return std::nullopt;
  const auto get = [&record](Word word) { return GetWord(record.data() + 4 * word); };
  Placement placement;
  const std::int32_t show = get(SHOW);
  // Any show value other than 2 or 3, including 1 and unknown values, decodes as Normal.
  placement.State = show == 3 ? ShowState::Maximised : (show == 2 ? ShowState::Minimised : ShowState::Normal);
  const int left = get(LEFT);
  const int top = get(TOP);
  // Width and height come back by subtraction, the reverse of the encoding: right 810 minus left
  // 10 gives 800.
  const int width = get(RIGHT) - left;
  const int height = get(BOTTOM) - top;
  // A zero or negative size, as from an all-zero frame, rejects the whole record.
  if (width <= 0 || height <= 0) return std::nullopt;
  placement.Normal = QRect(left, top, width, height);
  return placement;
}

void SavePlacement(const QWidget& window, const qob::SettingsStore& settings) {
  Placement placement;
  if (window.isMaximized()) placement.State = ShowState::Maximised;
  // A window reported both maximised and minimised is saved as minimised, since this test comes
  // second.
  if (window.isMinimized()) placement.State = ShowState::Minimised;
  // The frame the window has when it is neither maximised nor minimised.
  const QRect normal = window.normalGeometry();
  // Falls back to the current geometry when the window has no valid normal geometry.
  placement.Normal = normal.isValid() ? normal : window.geometry();
  settings.WriteRecord(qob::SETTING_MAIN_WINDOW_PLACEMENT, EncodePlacement(placement));
}

void RestorePlacement(QWidget& window, const qob::SettingsStore& settings, bool otherInstance) {
  const std::optional<std::vector<std::uint8_t>> record =
      settings.ReadRecord(qob::SETTING_MAIN_WINDOW_PLACEMENT);
  const std::optional<Placement> placement = record ? DecodePlacement(*record) : std::nullopt;
  if (!placement) {
    window.show();
    return;
  }
  if (otherInstance)
    window.resize(placement->Normal.size());
  else
    window.setGeometry(placement->Normal);
  // A window stored minimised comes back in its normal state.
  if (placement->State == ShowState::Maximised)
    window.showMaximized();
  else
    window.showNormal();
}

}  // namespace ambrix
