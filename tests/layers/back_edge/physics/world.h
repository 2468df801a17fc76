// A physics header that reaches up into binding: the layer check must refuse it.
#pragma once

#include "binding/sync_bound_bodies.h"
#include "protocol/arguments.h"
