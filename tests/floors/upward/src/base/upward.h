// A base header that reaches up to the shell: the floor check must refuse it.
#pragma once

#include "shell/viewer.h"
