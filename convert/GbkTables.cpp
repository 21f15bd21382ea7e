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

// In memory order from the bytes as cp936 gives them, a single byte as 0x00XX, a pair as
// lead * 256 + trail.
std::uint16_t InMemoryOrder(std::uint16_t v) {
    return v < 0x100 ? std::uint16_t(v << 8) : __builtin_bswap16(v);
}

struct UnitBytesTable {
    std::uint16_t bytes[0x10001] = {};  // one past the last unit, for 4-byte loads
    explicit UnitBytesTable(bool exact) {
        const std::uint16_t* from = exact ? cp936::ExactUnitToBytes() : cp936::kUnitToBytes;
        const std::uint16_t missing = exact ? kNotExact : std::uint16_t(cp936::kDefaultChar << 8);
        for (unsigned unit = 0; unit < 0x10000; ++unit) {
            const std::uint16_t v = from[unit];
            bytes[unit] = v == cp936::kUnmapped ? missing : InMemoryOrder(v);
        }
    }
};

}  // namespace

const std::uint32_t* CharHex() {
    static const CharHexTable table;
    return table.digits;
}

const std::uint16_t* UnitBytes() {
    static const UnitBytesTable table(false);
    return table.bytes;
}

const std::uint16_t* ExactUnitBytes() {
    static const UnitBytesTable table(true);
    return table.bytes;
}

}  // namespace BinHexTools::gbk
