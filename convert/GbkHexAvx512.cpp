// The AVX-512 kernels: the AVX2 family's (see Avx2FamilyKernels.h), with the hex readers' first
// pass a block of 64 characters in one vector. Compiled for AVX-512 BW and VL besides AVX2.
#include "Avx2FamilyKernels.h"

namespace BinHexTools::gbk {

extern const Kernels kAvx512Kernels = kAvx2FamilyKernels;

}  // namespace BinHexTools::gbk
