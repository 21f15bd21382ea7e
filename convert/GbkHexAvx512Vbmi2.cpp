// The AVX-512 VBMI2 kernels: the AVX-512 BW ones (see GbkHexAvx512.cpp), with the encoder
// putting the table indices of a whole block side by side at once (Avx2::StartWords64).
// Compiled for AVX-512 BW, VL, VBMI and VBMI2 besides AVX2.
#include "HexBlocksAvx2.h"

namespace BinHexTools::gbk {

extern const Kernels kAvx512Vbmi2Kernels = kAvx2FamilyKernels;

}  // namespace BinHexTools::gbk
