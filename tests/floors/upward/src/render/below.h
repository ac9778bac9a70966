// A renderer header that reaches down to the assets and the instruments, as the renderer
// may: the floor check must let it pass.
#pragma once

#include "assets/water.h"
#include "instruments/fps_meter.h"
