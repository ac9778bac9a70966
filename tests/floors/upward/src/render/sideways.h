// A renderer header that reaches into a backend: the floor check must refuse it.
#pragma once

#include "platform/headless/headless_platform.h"
