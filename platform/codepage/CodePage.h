// Code-page conversion in the shape of the Windows calls MultiByteToWideChar and
// WideCharToMultiByte, for code page 936 (GBK, Microsoft's table) and 65001 (UTF-8).
//
// The Windows-shaped calls keep the platform's contract: int lengths, -1 for "up to and
// including the terminating zero", a destination size of 0 for a size query, 0 on failure.
// Below them sit size_t primitives that the conversions use directly, so that inputs
// larger than INT_MAX and chunked conversion work too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace BinHexTools::platform {

inline constexpr unsigned kAnsiCodePage = 0;        // the thread's active ANSI code page
inline constexpr unsigned kThreadAnsiCodePage = 3;  // the same, on this layer
inline constexpr unsigned kCodePageGbk = 936;
inline constexpr unsigned kCodePageUtf8 = 65001;

// Error codes, numbered as on the platform, read back with GetLastError().
inline constexpr unsigned kErrorSuccess = 0;
inline constexpr unsigned kErrorInvalidParameter = 87;
inline constexpr unsigned kErrorInsufficientBuffer = 122;
inline constexpr unsigned kErrorInvalidFlags = 1004;

// The current thread's active ANSI code page: 936 until the thread sets another. Any value
// may be set; conversions through an unsupported one fail.
unsigned GetThreadAnsiCodePage();
void SetThreadAnsiCodePage(unsigned codePage);

// The error of the last failed call on this thread (successful calls leave it alone).
unsigned GetLastError();

// Resolves kAnsiCodePage and kThreadAnsiCodePage; returns 0 for a code page this layer does not
// know.
unsigned ResolveCodePage(unsigned codePage);

int MultiByteToWideChar(unsigned codePage, unsigned flags, const char* src, int srcBytes,
                        char16_t* dst, int dstUnits);

int WideCharToMultiByte(unsigned codePage, unsigned flags, const char16_t* src, int srcUnits,
                        char* dst, int dstBytes, const char* defaultChar, bool* usedDefaultChar);

// --- size_t primitives; codePage must be resolved (936 or 65001) -------------------------

// Units that [src, src + srcBytes) gives in UTF-16.
std::size_t Utf16Length(unsigned codePage, const char* src, std::size_t srcBytes);

struct ChunkResult {
    std::size_t consumed;  // bytes of the source used
    std::size_t written;   // units stored
};

// Converts whole characters from the front of the source until the source ends or the next
// character does not fit. Unless endOfInput is set, a character that may go on past the
// source's end is left for the next call, so a long text can be converted through a small
// buffer. A character takes at most 2 units.
ChunkResult ToUtf16Chunk(unsigned codePage, const char* src, std::size_t srcBytes, char16_t* dst,
                         std::size_t dstUnits, bool endOfInput);

}  // namespace BinHexTools::platform
