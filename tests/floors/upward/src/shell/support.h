// A shell header that reaches into the support floor, which the program's logic never
// includes: the floor check must refuse it.
#pragma once

#include "support/command_line.h"
