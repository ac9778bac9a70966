// An assets header that reaches up to the renderer and across to the instruments beside
// it: the floor check must refuse both.
#pragma once

#include "instruments/fps_meter.h"
#include "render/back_buffer.h"
