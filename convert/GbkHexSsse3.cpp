// The SSSE3 kernels: SSE2's, with the encoder that gathers the table indices of blocks that
// mix pairs with single bytes through a byte shuffle (see EncodeBlocksIndexed). Compiled
// for SSSE3 and POPCNT, which every x86-64 CPU without AVX2 made in the last dozen years has.
#include "GbkBlocks.h"
#include "GbkDecoderSse2.h"
#include "GbkEncoder.h"
#include "GbkKernels.h"
#include "Utf8DecoderSse2.h"
#include "Utf8DecoderSsse3.h"
#include "Utf8Encoder.h"
#include "VectorSsse3.h"

namespace BinHexTools::gbk {

extern const Kernels kSsse3Kernels = {
    .countText = CountUnitsBlocks<Sse2, CountUntil::TextEnd>,
    .countAll = [](const Byte* p,
                   const Byte* end) { return CountUnitsBlocks<Sse2, CountUntil::End>(p, end); },
    .encode = EncodeBlocksIndexed<Ssse3>,
    .decode = DecodeBlocks<Sse2Hex>,
    .decodeExact = DecodeExactInChunks<ExactGroupsSse2, DecodeBlocks<Sse2Hex>>,
    .countToLoneLead = CountUnitsBlocks<Sse2, CountUntil::LoneLead>,
    .encodeToLoneLead = EncodeBlocksIndexedToLoneLead<Ssse3>,
    .decodeUtf8 = utf8hex::DecodeUtf8Groups16<utf8hex::PutUtf8Of4>,
    .encodeUtf8 = utf8hex::EncodeUtf8Blocks<lanes::Lanes128>,
};

}  // namespace BinHexTools::gbk
