// Where the coders' output goes, and the most that each step may write: the sink and the
// bounds that it, the kernels and the coders size their room by. Internal: for convert/ only.
#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include "BinHexTools.h"
#include "Hex.h"

namespace BinHexTools {

// --- Bounds ---------------------------------------------------------------------------------

// The most hex that n bytes of text give: four digits a byte (a byte gives at most one
// unit), and eight digits for a character that bytes before them began (its units come
// with its last byte). Past the sizes a string can take, more than any string can hold.
inline std::size_t MostHexOfText(std::size_t n) {
    return n <= (std::numeric_limits<std::size_t>::max() - 8) / 4
               ? 4 * n + 8
               : std::numeric_limits<std::size_t>::max();
}

// The most UTF-8 that n characters of hex give: three bytes a group of four; seven for what
// characters before them began and these end (a high surrogate waiting, which becomes
// U+FFFD, and a code point of four bytes); and 16 bytes so that the block reader, which may
// write that far past its text, takes every group.
inline std::size_t MostUtf8OfHex(std::size_t n) {
    return n / 4 * 3 + 7 + 16;
}

// The most code page 936 text that n characters of hex give: two bytes a group of four
// (a code point of two units is unmappable, or two '?'), and two for a group that
// characters before them began.
inline std::size_t MostGbkOfHex(std::size_t n) {
    return n / 2 + 2;
}

// --- The sink -------------------------------------------------------------------------------

// Output goes through a small buffer that is appended to the result when full, so that the
// result grows by whole appends and is never zero-filled first; or, where the result already
// has room for all that a conversion step can write, straight into that room (WriteInRoom).
class Sink {
  public:
    explicit Sink(std::string& out) : out_(&out) {}
    // Writes into [begin, end), which holds everything that will be written.
    Sink(char* begin, char* end) : out_(nullptr), begin_(begin), o_(begin), end_(end) {}
    ~Sink() = default;
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    // Room for at least kStep more bytes.
    char* Room() {
        if (o_ >= Limit()) Flush();
        return o_;
    }
    // Where a run of writes of at most kStep bytes each must stop.
    const char* Limit() const { return end_ - kStep; }
    void Advance(char* o) { o_ = o; }
    void Hex(char16_t unit) { Advance(PutHex(unit, Room())); }
    void Flush() {
        if (InRoom()) return;
        out_->append(begin_, static_cast<std::size_t>(o_ - begin_));
        o_ = begin_;
    }
    // The result with everything before appended, for a writer that appends to it itself.
    // Only for a buffered sink.
    std::string& Flushed() {
        Flush();
        return *out_;
    }
    // Where the next byte goes.
    char* End() const { return o_; }
    // Whether it writes straight into a result's room.
    bool InRoom() const { return out_ == nullptr; }

    static constexpr std::size_t kStep = 16;

  private:
    std::string* out_;
    char buf_[8192];
    char* begin_ = buf_;
    char* o_ = buf_;
    char* end_ = buf_ + sizeof buf_;
};

// Runs `write(sink)` through a sink that writes straight into out's own room when out has
// room for `most` more bytes, the most that `write` writes, and through a buffered sink
// otherwise. Writing in the room saves copying everything once more; it is not worth growing
// the result for, which would reserve the most instead of what is written. `write` must not
// throw when it writes in the room, where nothing allocates.
template <class Write>
void WriteInRoom(std::string& out, std::size_t most, Write write) {
    const std::size_t had = out.size();
    // A few bytes go through the buffer: the room would not pay for itself.
    if (most < 4 * Sink::kStep || out.capacity() - had < most) {
        Sink sink(out);
        write(sink);
        sink.Flush();
        return;
    }
    out.resize_and_overwrite(had + most, [&](char* buf, std::size_t) {
        Sink sink(buf + had, buf + had + most);
        write(sink);
        return static_cast<std::size_t>(sink.End() - buf);
    });
}

// Runs a step of a conversion that appends to out. When the result cannot grow, out goes
// back to what it held before the step, which is the result of the input before `resume`,
// and the step's problem is out of memory there.
template <class Step>
void OrOutOfMemory(Status& status, std::string& out, std::uint64_t resume, Step step) noexcept {
    const std::size_t had = out.size();
    try {
        step();
        return;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    out.resize(had);  // shrinks: never allocates
    status = {Problem::OutOfMemory, resume};
}

}  // namespace BinHexTools
