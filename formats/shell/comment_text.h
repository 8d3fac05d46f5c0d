#pragma once
// Archive comments shown in the window have CR LF line ends.

#include <string>
#include <string_view>

namespace qob {

// The text with a CR put before every LF that does not already follow one.
std::string WithCrLfLineEnds(std::string_view text);

}  // namespace qob
