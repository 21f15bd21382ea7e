// The SSE2 kernels, which every x86-64 CPU runs.
#include "GbkBlocks.h"
#include "GbkKernels.h"
#include "VectorSse2.h"

namespace BinHexTools::gbk {

const Kernels kSse2Kernels = {
    [](const Byte* p, const Byte*& end) {
        return CountUnitsBlocks<Sse2, CountUntil::TextEnd>(p, end);
    },
    [](const Byte* p, const Byte* end) { return CountUnitsBlocks<Sse2, CountUntil::End>(p, end); },
    EncodeBlocks<Sse2>,
    DecodeBlocks<Sse2Hex>,
    DecodeExactInChunks<ExactGroupsSse2, DecodeBlocks<Sse2Hex>>,
    CountUnitsBlocks<Sse2, CountUntil::LoneLead>,
    DecodeUtf8Groups16<PutUtf8Of4Scalar>,
    EncodeUtf8Scalar,
};

}  // namespace BinHexTools::gbk
