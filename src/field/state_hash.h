// The field simulation's per-frame digest is the program's one StateHash: a second class of
// that name here broke the one-definition rule where the scenes pass theirs to the fields.
#pragma once

#include "core/state_hash.h"
