// The AVX-512 VBMI2 kernels: the AVX-512 BW ones (see GbkHexAvx512.cpp), with the encoder
// putting the table indices of a whole block side by side at once (Avx2::StartWords64) and
// the UTF-8 writer taking blocks of mixed characters at once (Utf8EncoderAvx512.h). Compiled
// for AVX-512 BW, VL, VBMI and VBMI2 besides AVX2.
#include "Avx2FamilyKernels.h"
#include "Utf8EncoderAvx512.h"

namespace BinHexTools::gbk {

extern constinit const Kernels kAvx512Vbmi2Kernels = [] {
    Kernels kernels = kAvx2FamilyKernels;
    kernels.encodeUtf8 = utf8hex::EncodeUtf8Blocks64;
    return kernels;
}();

}  // namespace BinHexTools::gbk
