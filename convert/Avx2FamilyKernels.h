// The table of the AVX2 family's kernels: the encoders of GbkEncoder.h and
// Utf8Encoder.h over the AVX2 wrapper (VectorAvx2.h), and the decoders of GbkDecoderAvx2.h and
// Utf8DecoderAvx2.h. Internal linkage, so that each file that includes it compiles them for
// its own target: GbkHexAvx2.cpp for AVX2, GbkHexAvx512.cpp for AVX-512. Internal: for
// convert/ only.
#pragma once

#include "GbkBlocks.h"
#include "GbkDecoderAvx2.h"
#include "GbkEncoder.h"
#include "GbkKernels.h"
#include "Utf8DecoderAvx2.h"
#include "Utf8Encoder.h"
#include "VectorAvx2.h"

namespace BinHexTools::gbk {
namespace {

// The kernels of the AVX2 family, which GbkHexAvx2.cpp and GbkHexAvx512.cpp each compile for
// their own target.
constexpr Kernels kAvx2FamilyKernels = {
    .countText = CountUnitsBlocks<Avx2, CountUntil::TextEnd>,
    .countAll = [](const Byte* p,
                   const Byte* end) { return CountUnitsBlocks<Avx2, CountUntil::End>(p, end); },
    .encode = EncodeBlocksIndexed<Avx2>,
    .decode = DecodeInTwoPasses,
    .decodeExact = InBlocksOf64<Avx2Hex, ExactBlocks, &Avx2Hex::DecodeExact64, cp936::EncodedLength,
                                ExactRest>,
    .countToLoneLead = CountUnitsBlocks<Avx2, CountUntil::LoneLead>,
    .encodeToLoneLead = EncodeBlocksIndexedToLoneLead<Avx2>,
    .decodeUtf8 = utf8hex::DecodeUtf8Avx2,
    .encodeUtf8 = utf8hex::EncodeUtf8Blocks<lanes::Lanes256>,
};

}  // namespace
}  // namespace BinHexTools::gbk
