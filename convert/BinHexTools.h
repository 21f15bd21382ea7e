// Narrow text <-> hex notation of its UTF-16 code units: four upper-case hex digits per unit,
// no prefix, no separator. Under code page 936, "你好" (C4 E3 BA C3) <-> "4F60597D".
//
// Narrow text is a byte string in the thread's active ANSI code page
// (platform::GetThreadAnsiCodePage, 936 unless set otherwise). Both functions are pure:
// they keep no state, never throw, and report nothing.
#pragma once

#include <string>

namespace BinHexTools {

// The hex notation of the text's UTF-16 form. A zero byte ends the text. Bytes that do not
// form a character become U+003F, as the code page's conversion makes them. Gives the empty
// string when the active code page is not supported.
std::string StrToUnicodeHex(const std::string& text);

// The narrow text that the hex groups stand for. Groups of four characters are counted
// from the end; the 0 to 3 characters left at the front are ignored. A group that is not
// hex (either case) is dropped. A zero byte inside a group ends its digits. A unit with no
// counterpart in the code page becomes a look-alike or '?'. "0000" gives a zero byte.
// Under code page 936 the text is written over the hex in the argument's own buffer (a
// group gives at most two bytes), so the result needs no memory of its own: pass the hex
// with std::move when it is no longer needed.
std::string UnicodeHexToStr(std::string hex);

}  // namespace BinHexTools
