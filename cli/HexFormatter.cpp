#include "HexFormatter.h"

namespace gbhex {

void HexFormatter::Append(std::string_view hex, std::string& out) {
    for (std::size_t i = 0; i + 4 <= hex.size(); i += 4) {
        const std::string_view group = hex.substr(i, 4);
        // D800 to DBFF: the library writes a high surrogate only with its low half after it.
        const char b0 = group[highByte_], b1 = group[highByte_ + 1];
        const bool high = b0 == 'D' && b1 >= '8' && b1 <= 'B';
        // A line ends after every N units, never between the halves of a pair: a pair that
        // would end a line goes to the next, unless it starts the line.
        const std::size_t n = format_.unitsPerLine;
        if (n != 0 && !inPair_ && units_ != 0 && (units_ >= n || (high && units_ + 2 > n))) {
            out += '\n';
            units_ = 0;
        }
        if (units_ != 0) out += format_.separator;
        out += format_.prefix;
        const std::size_t at = out.size();
        out += group;
        if (format_.lower) {
            for (std::size_t k = at; k < out.size(); ++k) {
                if (out[k] >= 'A' && out[k] <= 'F') out[k] = static_cast<char>(out[k] - 'A' + 'a');
            }
        }
        ++units_;
        inPair_ = high;
    }
}

}  // namespace gbhex
