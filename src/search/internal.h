// Within the search: what its files share (the tree search, the root, the clock).
#pragma once

#include "movegen/movegen.h"
#include "search/search.h"

// The time since the running search began, from one reading of the clock: in milliseconds
// from its start in milliseconds, and in centiseconds from its start in seconds.
void ReadElapsed(uint32_t* ms, int* centiseconds);

// Reports a table move that is no move of the current position (a diagnostic: the entry is
// ignored) to the running search's reporter.
void ReportTableMove(SearchNote note, const Move& m);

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

// Helper threads (threads.cpp). StartHelpers copies the root (position, history, evaluation
// tables, table settings) and starts count helpers that search with the limits; StopHelpers
// stops and joins them and returns the nodes they searched.
void StartHelpers(int count, const SearchLimits& limits);
uint64_t StopHelpers();
// Whether the helpers are to stop (read by the helpers at their polls and between root moves).
bool HelpersStopping();
// Records the nodes a helper has searched so far; HelperNodes sums them over the running helpers.
void PublishHelperNodes(int helper, uint32_t nodes);
uint64_t HelperNodes();
// Whether a helper skips the iteration of depth d.
bool HelperSkipsDepth(int helper, int d);
