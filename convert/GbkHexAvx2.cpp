// The AVX2 kernels (see Avx2FamilyKernels.h), compiled for AVX2, BMI1 and POPCNT.
#include "Avx2FamilyKernels.h"

namespace BinHexTools::gbk {

extern const Kernels kAvx2Kernels = kAvx2FamilyKernels;

}  // namespace BinHexTools::gbk
