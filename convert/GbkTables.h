// The two tables that the code page 936 kernels of every instruction set read, built once.
// Internal: for convert/ only.
#pragma once

#include <cstdint>
#include <cstring>

namespace BinHexTools::gbk {

using Byte = unsigned char;

// The four hex digits of the character that starts at a byte, indexed by that byte and the
// next as a little-endian word, first | second << 8, so that a 16-bit load of the text (x86
// is little-endian) is the index. A lead byte with a trail after it gives the pair's unit;
// any other first byte gives its own unit, whatever follows. Every entry is a character's
// digits, so that a kernel never tests what it loads.
const std::uint32_t* CharHex();

inline unsigned CharIndex(const Byte* p) {
    std::uint16_t word;
    std::memcpy(&word, p, 2);
    return word;
}

// The bytes of each unit in memory order, as a little-endian word: a pair as
// trail << 8 | lead, a single byte XX (and '?' for a unit that code page 936 has no bytes
// for) as XX << 8. The first byte in memory is zero exactly for a single byte, since no lead
// byte is zero: that is how a decoder tells the two apart after the load. One more entry
// follows FFFF's, so that a 4-byte load at any unit's entry stays inside the table.
const std::uint16_t* UnitBytes();

// The same for a strict reader, with kNotExact for each unit whose bytes do not read back as
// itself (cp936::ExactUnitToBytes): no unit's bytes begin with FF, which is never a lead.
const std::uint16_t* ExactUnitBytes();
inline constexpr std::uint16_t kNotExact = 0x00FF;

inline bool IsSingle(std::uint16_t bytes) {
    return (bytes & 0xFF) == 0;
}

}  // namespace BinHexTools::gbk
