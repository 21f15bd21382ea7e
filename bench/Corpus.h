// Benchmark inputs, generated the same way every run.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace corpus {

// Real: Debian's Chinese manual pages (manpages-zh) in code page 936, as make bench writes
// them to the file BINHEX_REAL_CORPUS names; Fortunes: the Chinese fortunes (fortunes-zh),
// poetry in short lines, in BINHEX_FORTUNES_CORPUS. No one here wrote them.
enum class Kind { Ascii, Chinese, Mixed, Real, Fortunes };
const char* Name(Kind kind);

// About `bytes` bytes of code page 936 text of the given kind, cut at a character boundary.
// The real text is repeated as often as it takes; an empty result says it is missing.
std::string Text(Kind kind, std::size_t bytes);

// The end of the character that holds byte `at` of a text that starts at a boundary.
std::size_t BoundaryAtOrAfter(const std::string& text, std::size_t at);

// `count` slices of about `size` bytes from all over `whole`, evenly spaced, each cut at
// character boundaries, so that a benchmark's calls do not let the branch predictor learn
// one text. `whole` is at least twice `size` long.
std::vector<std::string> Slices(const std::string& whole, std::size_t size, std::size_t count);

}  // namespace corpus
