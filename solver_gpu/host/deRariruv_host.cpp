// The device layer and its kernels compiled as plain C++ against the host
// runtime (solver_gpu/hostcuda).
#include "../deRariruv.cu"
