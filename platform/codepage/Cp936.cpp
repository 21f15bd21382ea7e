#include "Cp936.h"

namespace BinHexTools::platform::cp936 {
namespace {

struct ExactTable {
    std::uint16_t bytes[0x10000];
    ExactTable() {
        for (unsigned unit = 0; unit < 0x10000; ++unit) {
            const std::uint16_t v = kUnitToBytes[unit];
            const char16_t back = v == kUnmapped ? 0
                                  : v < 0x100    ? SingleByteToUnit(static_cast<unsigned char>(v))
                                                 : PairToUnit(v >> 8, v & 0xFF);
            bytes[unit] = v != kUnmapped && back == unit ? v : kUnmapped;
        }
    }
};

}  // namespace

const std::uint16_t* ExactUnitToBytes() {
    static const ExactTable table;
    return table.bytes;
}

}  // namespace BinHexTools::platform::cp936
