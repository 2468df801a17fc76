// A picture that reaches sideways into the script runner: the layer check must refuse it.
#pragma once

#include "physics/world_scale.h"
#include "tools/script/script_runner.h"
