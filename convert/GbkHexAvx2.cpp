// The AVX2 kernels (see HexBlocksAvx2.h), compiled for AVX2, BMI1 and POPCNT.
#include "HexBlocksAvx2.h"

namespace BinHexTools::gbk {

extern const Kernels kAvx2Kernels = kAvx2FamilyKernels;

}  // namespace BinHexTools::gbk
