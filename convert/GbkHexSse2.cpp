// The SSE2 kernels, which every x86-64 CPU runs.
#include "GbkBlocks.h"
#include "GbkDecoderSse2.h"
#include "GbkEncoder.h"
#include "GbkKernels.h"
#include "Utf8DecoderSse2.h"
#include "VectorSse2.h"

namespace BinHexTools::gbk {

extern const Kernels kSse2Kernels = {
    .countText = CountUnitsBlocks<Sse2, CountUntil::TextEnd>,
    .countAll = [](const Byte* p,
                   const Byte* end) { return CountUnitsBlocks<Sse2, CountUntil::End>(p, end); },
    .encode = EncodeBlocks<Sse2>,
    .decode = DecodeBlocks<Sse2Hex>,
    .decodeExact = DecodeExactInChunks<ExactGroupsSse2, DecodeBlocks<Sse2Hex>>,
    .countToLoneLead = CountUnitsBlocks<Sse2, CountUntil::LoneLead>,
    .encodeToLoneLead = EncodeBlocksToLoneLead<Sse2>,
    .decodeUtf8 = utf8hex::DecodeUtf8Groups16<utf8hex::PutUtf8Of4Scalar>,
    .encodeUtf8 = EncodeUtf8Scalar,
};

}  // namespace BinHexTools::gbk
