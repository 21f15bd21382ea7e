// HexEncoder and HexDecoder on any bytes, in any chunking: chunked conversion, through the
// coders' buffer or in the result's room, gives exactly what one call gives (text, problem,
// place and count of replacements); text that encodes decodes back to itself; text that
// decodes encodes and decodes back to itself; at a problem, the output is what the input
// before its offset gives. And the UTF-8 and the strict code page 936 kernels agree on every
// path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "convert/BinHexTools.h"
#include "convert/GbkHex.h"

namespace {

using namespace BinHexTools;

void Check(bool ok) {
    if (!ok) std::abort();
}

struct Outcome {
    std::string out;
    Status status;
    std::uint64_t replacements;
};

bool Same(const Outcome& a, const Outcome& b) {
    return a.out == b.out && a.status.problem == b.status.problem &&
           a.status.offset == b.status.offset && a.replacements == b.replacements;
}

// With `room`, the result has room for everything from the start, so that every chunk is
// written in it instead of through the coder's buffer.
template <class Converter>
Outcome Run(Converter converter, std::string_view in, std::size_t chunk, bool room = false) {
    Outcome o;
    if (room) o.out.reserve(4 * in.size() + 64);
    for (std::size_t at = 0; at < in.size() && o.status.ok(); at += chunk)
        o.status = converter.Write(in.substr(at, chunk), o.out);
    if (o.status.ok()) o.status = converter.Finish(o.out);
    o.replacements = converter.Replacements();
    return o;
}

// The UTF-8 kernels, the strict reader and the strict writer's one pass on every path take the
// same run and write the same, each into exactly the room it asks for, so that a write past it
// is caught.
void SameOnEveryPath(std::string_view in) {
    namespace gbk = BinHexTools::gbk;
    std::size_t decoded = 0, encoded = 0, exact = 0, beforeLone = 0;
    std::string text, hex, bytes, hexBeforeLone;
    for (const gbk::Path path : gbk::Paths()) {
        if (!gbk::Available(path)) continue;
        std::string room(in.size() / 4 * 3 + 16, '\0');
        char* o = room.data();
        const std::size_t d = gbk::DecodeUtf8(in.data(), in.size(), path, o);
        room.resize(static_cast<std::size_t>(o - room.data()));
        std::string digits(4 * in.size(), '\0');
        o = digits.data();
        const std::size_t e = gbk::EncodeUtf8(in.data(), in.size(), path, o);
        digits.resize(static_cast<std::size_t>(o - digits.data()));
        std::string strict;
        const std::size_t x = gbk::AppendExactText(in.data(), in.size(), path, strict);
        std::string lone;
        const std::size_t l = in.size() <= gbk::kShortText
                                  ? gbk::AppendHexToLoneLead(in.data(), in.size(), path, lone)
                                  : 0;
        if (path == gbk::kScalar) {
            decoded = d, encoded = e, exact = x, text = room, hex = digits, bytes = strict;
            beforeLone = l, hexBeforeLone = lone;
        } else {
            Check(d == decoded && room == text && e == encoded && digits == hex && x == exact &&
                  strict == bytes && l == beforeLone && lone == hexBeforeLone);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned mode = data[0];
    const CodePage cp = mode & 1 ? CodePage::Utf8 : CodePage::Gbk;
    const HexSyntax syntax = mode & 2 ? HexSyntax::Lenient : HexSyntax::Groups;
    const Unconvertible unconvertible = mode & 4 ? Unconvertible::Replace : Unconvertible::Fail;
    const std::size_t chunk = 1 + (mode >> 3 & 15);
    const ByteOrder order = mode & 0x80 ? ByteOrder::LittleEndian : ByteOrder::BigEndian;
    const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
    SameOnEveryPath(in);

    const Outcome hex = Run(HexEncoder(cp, unconvertible, order), in, in.size() + 1);
    Check(Same(hex, Run(HexEncoder(cp, unconvertible, order), in, chunk)));
    Check(Same(hex, Run(HexEncoder(cp, unconvertible, order), in, chunk, true)));
    Check(hex.out.size() % 4 == 0);
    if (hex.status.ok() && hex.replacements == 0) {
        std::string back;
        Check(DecodeHex(hex.out, cp, back, HexSyntax::Groups, Unconvertible::Fail, order).ok() &&
              back == in);
    }
    if (!hex.status.ok() && unconvertible == Unconvertible::Fail) {
        const Outcome before =
            Run(HexEncoder(cp, unconvertible, order), in.substr(0, hex.status.offset), chunk);
        Check(before.out == hex.out);
    }

    const Outcome text = Run(HexDecoder(cp, syntax, unconvertible, order), in, in.size() + 1);
    Check(Same(text, Run(HexDecoder(cp, syntax, unconvertible, order), in, chunk)));
    Check(Same(text, Run(HexDecoder(cp, syntax, unconvertible, order), in, chunk, true)));
    if (text.status.ok()) {
        std::string again, back;
        Check(EncodeHex(text.out, cp, again).ok());
        Check(DecodeHex(again, cp, back).ok() && back == text.out);
    }
    // A surrogate half waiting at the problem is replaced at the end of the shorter input,
    // so only where nothing is replaced.
    if (!text.status.ok() && unconvertible == Unconvertible::Fail) {
        const Outcome before = Run(HexDecoder(cp, syntax, unconvertible, order),
                                   in.substr(0, text.status.offset), chunk);
        Check(before.out == text.out);
    }
    return 0;
}
