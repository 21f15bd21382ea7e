// The SSSE3 kernels: SSE2's, with the encoder that gathers the table indices of blocks that
// mix pairs with single bytes through a byte shuffle (see EncodeBlocksIndexed). This file
// alone is compiled for SSSE3; GbkHex.cpp picks these kernels only where the CPU has SSSE3
// and POPCNT, as every x86-64 CPU without AVX2 made in the last dozen years does.
#include "GbkBlocks.h"
#include "GbkKernels.h"
#include "VectorSsse3.h"

namespace BinHexTools::gbk {

const Kernels kSsse3Kernels = {
    [](const Byte* p, const Byte*& end) {
        return CountUnitsBlocks<Sse2, CountUntil::TextEnd>(p, end);
    },
    [](const Byte* p, const Byte* end) { return CountUnitsBlocks<Sse2, CountUntil::End>(p, end); },
    EncodeBlocksIndexed<Ssse3>,
    DecodeBlocks<Sse2Hex>,
    DecodeExactInChunks<ExactGroupsSse2, DecodeBlocks<Sse2Hex>>,
    CountUnitsBlocks<Sse2, CountUntil::LoneLead>,
    DecodeUtf8Groups16<PutUtf8Of4>,
    EncodeUtf8Ssse3,
};

}  // namespace BinHexTools::gbk
