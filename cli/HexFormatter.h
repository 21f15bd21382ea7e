// Encode's hex in the layout that --lower, --separator, --prefix and --units-per-line ask for.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Options.h"

namespace gbhex {

// Rewrites the library's hex (four upper-case digits a unit, whole groups) in a format,
// a piece at a time, knowing where each line of output starts.
class HexFormatter {
  public:
    HexFormatter(const HexFormat& format, bool littleEndian) noexcept
        : format_(format), highByte_(littleEndian ? 2 : 0) {}

    // A line of output starts: its first group has no separator before it.
    void StartLine() noexcept {
        units_ = 0;
        inPair_ = false;
    }

    // The most that Append writes for `hexBytes` of hex.
    std::size_t Most(std::size_t hexBytes) const noexcept {
        return hexBytes / 4 * (4 + format_.prefix.size() + format_.separator.size() + 1);
    }

    void Append(std::string_view hex, std::string& out);

  private:
    const HexFormat& format_;
    std::size_t highByte_;   // where a group's high byte is: 0 big-endian, 2 little-endian
    std::size_t units_ = 0;  // on the line so far
    bool inPair_ = false;    // the last group was a high surrogate
};

}  // namespace gbhex
