// The table of kernels that each path fills in, and that GbkHex.cpp picks from.
// Internal: for convert/ only.
#pragma once

#include <cstddef>

#include "GbkTables.h"

namespace BinHexTools::gbk {

struct Kernels {
    // Units of [p, end) up to its first zero byte, which ends a text and becomes `end`.
    std::size_t (*countText)(const Byte* p, const Byte*& end);
    // Units of [p, end), a zero byte counting as a character.
    std::size_t (*countAll)(const Byte* p, const Byte* end);
    // Writes the hex of every character of [p, end) at o and returns its end. The room at o
    // ends at oEnd, at or after the hex's end; bytes between the two may be written.
    char* (*encode)(const Byte* p, const Byte* end, char* o, const char* oEnd);
    // Decodes the groups of [p, end), a multiple of four characters, over the hex from o,
    // which is at or before p. Returns the end of the bytes.
    char* (*decode)(const Byte* p, const Byte* end, char* o);
    // For a strict reader: writes at o the bytes of the run of whole groups from p, up to
    // end, that are four hex digits each and stand for units whose bytes read back as
    // themselves (cp936::ExactUnitToBytes), which decode gives exactly as a strict reader
    // would, with any white space between them skipped; moves p to the run's end and returns
    // the end of the bytes. The room at o is two bytes a group of [p, end).
    char* (*decodeExact)(const Byte*& p, const Byte* end, char* o);
    // Units of [p, end) up to its first lead byte, at a character boundary, that has no trail
    // after it or is the last byte (the first byte that does not start a whole character),
    // which becomes `end`; `end` stays where there is none. A zero byte counts as a
    // character.
    std::size_t (*countToLoneLead)(const Byte* p, const Byte*& end);
    // For a strict writer: writes at o the hex of the characters of [p, end) before its first
    // lone lead (as countToLoneLead finds it), moves p to that lead, or to end where there is
    // none, and returns the end of the hex. The room at o is four bytes a byte of [p, end),
    // which may be written.
    char* (*encodeToLoneLead)(const Byte*& p, const Byte* end, char* o, const char* oEnd);
    // For UTF-8: writes at o the UTF-8 of the run of whole groups from p, up to end, that are
    // four hex digits each and stand for characters (a unit outside the surrogates, or a
    // high surrogate half and the low one after it), with any white space between them
    // skipped; moves p to the run's end and returns the end of the bytes. The room at o is
    // three bytes a group of [p, end) and 16 more, which may be written.
    char* (*decodeUtf8)(const Byte*& p, const Byte* end, char* o);
    // For UTF-8: writes at o the hex of the run of characters from p, up to end, that are
    // well-formed and whole before end (ASCII, two or three bytes for one unit, four bytes
    // for a surrogate pair); moves p to the run's end and returns the end of the hex. The
    // room at o is four bytes a byte of [p, end).
    char* (*encodeUtf8)(const Byte*& p, const Byte* end, char* o);
};

// The portable kernels. Each instruction set's, k<Id>Kernels, is defined in its own file,
// compiled for its target, and picked by GbkHex.cpp only where the CPU has that target (see
// convert/CMakeLists.txt).
extern const Kernels kScalarKernels;

}  // namespace BinHexTools::gbk
