// Code page 936 as flat tables: one lookup per character in either direction.
#pragma once

#include <cstddef>
#include <cstdint>

namespace BinHexTools::platform::cp936 {

inline constexpr unsigned kFirstLead = 0x81;
inline constexpr unsigned kLastLead = 0xFE;

// Indexed by (lead - 0x81) * 256 + trail; zero where the trail byte is not one. Every lead
// and trail pair is in the table.
extern const std::uint16_t kPairToUnit[(kLastLead - kFirstLead + 1) * 256];

// Indexed by the unit: a single byte as 0x00XX, a pair as lead * 256 + trail, or kUnmapped.
// Pairs start at 0x8140, so the two forms never meet.
extern const std::uint16_t kUnitToBytes[0x10000];
inline constexpr std::uint16_t kUnmapped = 0xFFFF;  // FF is never a trail byte
inline constexpr char kDefaultChar = '?';

// kUnitToBytes without its best-fit entries: a unit's bytes where they read back as the same
// unit, else kUnmapped. A unit with kUnmapped here can only be replaced ('?' or a look-alike).
const std::uint16_t* ExactUnitToBytes();

inline bool IsLead(unsigned char b) {
    return b - kFirstLead <= kLastLead - kFirstLead;
}

// 40..7E or 80..FE.
inline bool IsTrail(unsigned char b) {
    return b - 0x40u <= 0xFE - 0x40 && b != 0x7F;
}

inline std::uint16_t PairToUnit(unsigned char lead, unsigned char trail) {
    return kPairToUnit[(lead - kFirstLead) * 256 + trail];
}

// A byte that stands alone: ASCII, the two single-byte extras, or a lead byte without its
// trail, which the platform shows as '?'.
inline char16_t SingleByteToUnit(unsigned char b) {
    if (b < 0x80) return b;
    if (b == 0x80) return 0x20AC;
    if (b == 0xFF) return 0xF8F5;
    return u'?';
}

// Decodes the character at p, with end > p. Returns the bytes it takes, 1 or 2. A lead
// byte that is not followed by a trail gives '?' on its own, and the next byte is
// converted by itself (the platform would drop it).
inline unsigned DecodeOne(const unsigned char* p, const unsigned char* end, char16_t& unit) {
    const unsigned char b = *p;
    if (b < 0x80) {  // the most likely case
        unit = b;
        return 1;
    }
    // The length comes from the bytes alone, not from the table, so that the next
    // character's position never waits for a table load.
    if (IsLead(b) && end - p >= 2 && IsTrail(p[1])) {
        unit = PairToUnit(b, p[1]);
        return 2;
    }
    unit = SingleByteToUnit(b);
    return 1;
}

// Writes the bytes of an entry of kUnitToBytes or ExactUnitToBytes() ('?' for kUnmapped)
// and returns the position after them: the one writer of a unit's bytes. Most units that are
// not ASCII make a pair, so that case is the predicted branch: a prediction, unlike a
// computed length, does not make the next write wait for this unit's table load.
inline char* PutEntryBytes(std::uint16_t v, char* o) {
    if (__builtin_expect(v >= 0x100 && v != kUnmapped, 1)) {
        o[0] = static_cast<char>(v >> 8);
        o[1] = static_cast<char>(v & 0xFF);
        return o + 2;
    }
    o[0] = v == kUnmapped ? kDefaultChar : static_cast<char>(v);
    return o + 1;
}

// The unit's bytes, a look-alike or '?' where it has none of its own.
inline char* PutBytes(char16_t unit, char* o) {
    return PutEntryBytes(kUnitToBytes[unit], o);
}

// Bytes for one unit: 1 or 2 written to out; '?' for a unit with no counterpart, which
// sets usedDefault.
inline unsigned EncodeOne(char16_t unit, char* out, bool& usedDefault) {
    const std::uint16_t v = kUnitToBytes[unit];
    if (v == kUnmapped) usedDefault = true;
    return static_cast<unsigned>(PutEntryBytes(v, out) - out);
}

// Units in the UTF-16 form of [p, end): every character gives one.
inline std::size_t CountUnits(const unsigned char* p, const unsigned char* end) {
    std::size_t units = 0;
    char16_t unit;
    while (p < end) {
        p += DecodeOne(p, end, unit);
        ++units;
    }
    return units;
}

// A lead byte whose trail is missing: the byte at p starts a pair, but the pair is not
// whole, because the text ends or the next byte is not a trail.
inline bool IsIncompletePair(const unsigned char* p, const unsigned char* end) {
    return IsLead(*p) && (end - p < 2 || !IsTrail(p[1]));
}

inline unsigned EncodedLength(char16_t unit) {
    const std::uint16_t v = kUnitToBytes[unit];
    return (v < 0x100 || v == kUnmapped) ? 1 : 2;
}

}  // namespace BinHexTools::platform::cp936
