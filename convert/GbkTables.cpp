#include "GbkTables.h"

#include "Hex.h"
#include "platform/codepage/Cp936.h"

namespace BinHexTools::gbk {
namespace cp936 = platform::cp936;
namespace {

struct CharHexTable {
    std::uint32_t digits[0x10000] = {};
    CharHexTable() {
        for (unsigned first = 0; first < 256; ++first) {
            for (unsigned second = 0; second < 256; ++second) {
                const bool pair = cp936::IsLead(Byte(first)) && cp936::IsTrail(Byte(second));
                const char16_t unit = pair ? cp936::PairToUnit(Byte(first), Byte(second))
                                           : cp936::SingleByteToUnit(Byte(first));
                digits[first | second << 8] = HexDigitsOf(unit);
            }
        }
    }
};

struct UnitBytesTable {
    std::uint16_t bytes[0x10000] = {};
    UnitBytesTable() {
        for (unsigned unit = 0; unit < 0x10000; ++unit) {
            const std::uint16_t v = cp936::kUnitToBytes[unit];
            bytes[unit] = v == cp936::kUnmapped ? std::uint16_t(cp936::kDefaultChar << 8)
                          : v < 0x100           ? std::uint16_t(v << 8)
                                                : __builtin_bswap16(v);
        }
    }
};

}  // namespace

const std::uint32_t* CharHex() {
    static const CharHexTable table;
    return table.digits;
}

const std::uint16_t* UnitBytes() {
    static const UnitBytesTable table;
    return table.bytes;
}

}  // namespace BinHexTools::gbk
