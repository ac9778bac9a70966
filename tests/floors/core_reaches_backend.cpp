// Compiled with the program's logic's include path, which holds no backend: this include
// must fail to build.
#include "platform/platform.h"
#include "platform/headless/headless_platform.h"
