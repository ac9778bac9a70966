// Compiled with the program's logic's include path, which holds nothing of the support
// floor: this include must fail to build.
#include "base/types.h"
#include "support/little_endian.h"
