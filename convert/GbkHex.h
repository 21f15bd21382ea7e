// The hot paths for code page 936: text to hex and hex to text, in a portable scalar form and
// one form per instruction set that give the same bytes; and, on the same paths, the runs of
// UTF-8 text and hex that the library's coders take in bulk.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace BinHexTools::gbk {

// A set of kernels: the portable one, or one of an instruction set's. Which ones a build has
// is listed in convert/CMakeLists.txt, each under the name that BINHEX_ISA takes.
struct Path {
    unsigned char index;
    friend constexpr bool operator==(Path, Path) = default;
};
inline constexpr Path kScalar{0};

// Every path of this build, the portable one first, slowest to fastest.
std::span<const Path> Paths();

// "scalar", "sse2", "avx2"...: a path's name, as BINHEX_ISA gives it.
const char* NameOf(Path path);

// The path of a name, or none where this build has no path of that name.
std::optional<Path> PathNamed(std::string_view name);

// Ranges of units that code page 936 holds in full, each unit as a lead/trail pair, so that
// reading hex takes their lengths without the table: the CJK Unified Ideographs, the
// full-width forms (，！？；：…), the first ideographic punctuation (　、。) and the double
// quotation marks (“”), the punctuation of nearly every Chinese sentence. Each range costs
// every block of hex two vector operations.
struct UnitRange {
    char16_t first, last;
};
inline constexpr UnitRange kWholePairRanges[] = {
    {0x4E00, 0x9FA5}, {0xFF01, 0xFF5E}, {0x3000, 0x3002}, {0x201C, 0x201D}};

// The test of a unit in a range, for 32-bit lanes: u + RangeBias(r) is below RangeEnd(r), as
// signed numbers, exactly when r.first <= u <= r.last, which is one add and one compare.
constexpr int RangeBias(UnitRange r) {
    return static_cast<int>(0x80000000u - r.first);
}
constexpr int RangeEnd(UnitRange r) {
    return static_cast<int>(0x80000000u + (r.last - r.first + 1u));
}

// The path the coders take: the one that BINHEX_ISA names, where it is set and this machine
// runs it, otherwise the fastest one it runs. Read once; a name that cannot be followed is
// reported on standard error once.
Path BestPath();

// The fastest path this machine runs, whatever BINHEX_ISA says.
Path FastestPath();

// Whether this machine runs a path: whether its CPU has every feature the path is compiled
// for.
bool Available(Path path);

// Units in the UTF-16 form of a code page 936 text: the exact size that Encode reserves. A
// zero byte ends a text.
std::size_t CountUnits(const char* text, std::size_t n, Path path);

// The hex of a code page 936 text, which ends at its first zero byte if it has one.
std::string Encode(const char* text, std::size_t n, Path path);

// Appends the hex of every character of a code page 936 text to out, zero bytes
// included ("0000"): the caller decides where a text ends.
void AppendHex(const char* text, std::size_t n, Path path, std::string& out);

// The same for a text whose units the caller has counted, as FirstLoneLead counts them.
void AppendHex(const char* text, std::size_t n, std::size_t units, Path path, std::string& out);

// Room in out, after what it holds, for the hex of every character of a code page 936 text,
// a zero byte and a lead byte without its trail a unit each: exactly what AppendHex, or a
// replacing encoder, writes for it.
void ReserveHex(std::string& out, const char* text, std::size_t n, Path path);

// Reserves a result at its exact size, asking for huge pages where it is large.
void ReserveExactly(std::string& out, std::size_t size);

// The same for room of which only a part may be written.
void ReserveRoom(std::string& out, std::size_t size);

// The code page 936 text of the hex groups in hex[0, n), counted from the end, written over
// the hex from its start: a group of four characters gives at most two bytes, so writing
// never overtakes reading. Returns the number of bytes.
std::size_t DecodeInPlace(char* hex, std::size_t n, Path path);

// The same, in the argument's own buffer: the result keeps its capacity.
std::string Decode(std::string hex, Path path);

// The same into a new string, leaving the hex as it is: straight into a result with room for
// two bytes a group, the most that a group gives, so that it is read once and allocated once.
std::string DecodeCopy(const char* hex, std::size_t n, Path path);

// The hex of a text this short is written straight into room for four bytes a byte, the most
// it takes, which costs less than counting it first (a sixth of the time for Chinese); the hex
// of pairs leaves half of it, at most 2 MB, unused. A longer text is counted, and its hex
// written at its exact size, which the allocator can hand out again where a room of over
// 32 MB would be new memory on every call.
inline constexpr std::size_t kShortText = std::size_t(1) << 20;

// For a strict writer: whether AppendHexToLoneLead takes n bytes in one pass when it appends
// to out: where they are short, or out has room for four bytes a byte after what it holds.
bool HexToLoneLeadInOnePass(const std::string& out, std::size_t n);

// For a strict writer: appends to out the hex of the characters of a code page 936 text
// before its first lead byte that has no trail after it or is the last byte, as
// FirstLoneLead finds it, and returns where that lead stands, or n. In one pass where
// HexToLoneLeadInOnePass says so: straight into out's room, which a short text is given if
// out lacks it; otherwise counted first, and written at its exact size.
std::size_t AppendHexToLoneLead(const char* text, std::size_t n, Path path, std::string& out);

// For a strict writer: where in a code page 936 text the first lead byte stands that has no
// trail after it or is the last byte, or n if none does. `units` becomes the number of units
// before it, a zero byte counting as one.
std::size_t FirstLoneLead(const char* text, std::size_t n, Path path, std::size_t& units);

// For a strict reader: appends to out the text of the run of whole groups from hex, up to n
// characters, that are hex digits (either case) of units whose bytes read back as
// themselves, which is the same read loosely or strictly; returns the run's length in
// characters.
std::size_t AppendExactText(const char* hex, std::size_t n, Path path, std::string& out);

// For a UTF-8 reader: writes at o, moving it on, the UTF-8 of the run of whole groups from
// hex, up to n characters, that are hex digits (either case) of units outside the surrogates
// or of surrogate pairs, high then low, with white space between groups skipped; returns the
// run's length in characters. The room at o is three bytes a group and 16 more, which may be
// written.
std::size_t DecodeUtf8(const char* hex, std::size_t n, Path path, char*& o);

// For a UTF-8 writer: writes at o, moving it on, the hex of the run of characters from text,
// up to n bytes, that are well-formed and whole before n (one to four bytes), and returns the
// run's length in bytes. The room at o is four bytes a byte.
std::size_t EncodeUtf8(const char* text, std::size_t n, Path path, char*& o);

// Appends the text of n characters of hex, a multiple of four, to out.
void AppendText(const char* hex, std::size_t n, Path path, std::string& out);

}  // namespace BinHexTools::gbk
