// Within the search: what its files share (the tree search, the root, the clock).
#pragma once

#include "movegen/movegen.h"
#include "search/search.h"

// Centiseconds since the running search began.
int ElapsedCentiseconds();

// Empties a path slot; most are empty, and those need no call.
inline void EmptySlot(PathMove** slot) {
    if (*slot == nullptr) return;
    FreePath(*slot);
    *slot = nullptr;
}

// The score of the side to move when it is mated here: the sooner, the lower.
inline int16_t MatedScore() {
    return static_cast<int16_t>((hist.ply - search.startPly) - kMateScore);
}

inline void CountLeaf() {
    ++search.leafNodes;
    ++search.nodeCount;
}

// Gives a path back; most are empty, and those need no call.
inline void ReleasePath(PathMove* path) {
    if (path != nullptr) FreePath(path);
}
