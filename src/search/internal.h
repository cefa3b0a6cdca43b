// Within the search: what its files share (the tree search, the root, the clock).
#pragma once

#include "movegen/movegen.h"

// Centiseconds since the running search began.
int ElapsedCentiseconds();

// Empties a path slot; most are empty, and those need no call.
inline void EmptySlot(PathMove** slot) {
    if (*slot == nullptr) return;
    FreePath(*slot);
    *slot = nullptr;
}
