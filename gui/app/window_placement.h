#pragma once
// The main window's placement, kept in the settings as a 44-byte record: the record's
// length, flags, the show state (1 normal, 2 minimised, 3 maximised), two unused points
// and the normal frame's left, top, right and bottom, each a little-endian 32-bit word.

#include <QRect>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

class QWidget;

namespace qob {
class SettingsStore;
}

namespace ambrix {

inline constexpr std::size_t PLACEMENT_RECORD_SIZE = 44;

enum class ShowState : std::int32_t { Normal = 1, Minimised = 2, Maximised = 3 };

struct Placement {
  ShowState State = ShowState::Normal;
  QRect Normal;
};

std::array<std::uint8_t, PLACEMENT_RECORD_SIZE> EncodePlacement(const Placement& placement);
// Nothing for a record of another length or with a frame of no size.
std::optional<Placement> DecodePlacement(std::span<const std::uint8_t> record);

void SavePlacement(const QWidget& window, const qob::SettingsStore& settings);
// Shows the window where it was: a minimised window comes back normal; when another
// instance runs, only the size is taken and the window system places it. Without a
// stored record the window is shown normally.
void RestorePlacement(QWidget& window, const qob::SettingsStore& settings, bool otherInstance);

}  // namespace ambrix
