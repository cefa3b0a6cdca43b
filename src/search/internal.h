// Within the search: what its files share (the tree search, the root, the clock).
#pragma once

#include "hash/hash.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "settings/settings.h"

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

// True when the node at ply is drawn by the fifty-move count or by a repetition since the last
// irreversible move; with the settings that claim those draws, the search notes which it saw.
inline bool IsSearchDraw(int ply) {
    SearchState& st = search;
    if (ReversiblePlies(ply) >= 100) {
        if (settings.useFiftyMoveRule) st.fiftyMoveSeen = 1;
        return true;
    }
    for (int i = ply - 2; i >= hist.lastIrreversiblePly[ply]; i -= 2) {
        if (SameKey(hist.hashKeys[i], hist.hashKeys[ply])) {
            if (settings.useThreeFoldRep) st.threeFoldSeen = 1;
            return true;
        }
    }
    return false;
}

// A leaf's static score with the table's bound or value where the probe has one (and, with the
// BigAll keep method, the stored subtree's nodes credited).
inline int16_t BoundByTable(const TtResult& probe, int score) {
    if (tt.ttValue && probe.depth != -1) {
        if (tt.keepMethod == kKeepBigAll) {
            search.creditedNodes += probe.nodes;
            search.nodeCount += probe.nodes;
        }
        if (probe.flag == kBoundUpper && probe.value < score)
            score = probe.value;
        else if (probe.flag == kBoundLower && probe.value > score)
            score = probe.value;
        else if (probe.flag == kBoundExact)
            score = probe.value;
    }
    return static_cast<int16_t>(score);
}

// Promotions in one quiescence line: where both sides have many pawns on the last step, every
// node can promote several ways and the lines of promotions and recaptures grow exponentially
// (eight pawns a side on their seventh ranks took 32.7 million nodes to depth 3). Out of check,
// a line that already holds this many promotions tries no more; the stand-pat and the captures
// of the pieces promoted still score it. No line of the bench positions reaches the bound.
constexpr int kMaxQuiescePromotions = 3;

// The promotions made since the quiescence search began below the horizon.
inline int LinePromotions() {
    int n = 0;
    for (int p = search.quiesceRootPly; p < hist.ply; ++p)
        n += (hist.moveHistory[p].kind & Promotion) != 0;
    return n;
}

// The played search: its tree search (played.cpp), quiescence search and leaf (quiesce.cpp)
// and static score (played.cpp), the counterparts of AlphaBeta, Quiesce, EvaluateLeaf and
// StaticScore.
int16_t PlayedAlphaBeta(int depth, int alpha, int beta, PathMove** slot);
int16_t PlayedQuiesce(int alpha, int beta, PathMove** slot, TtResult probe);
int16_t PlayedLeaf(TtResult& probe);
int16_t PlayedStaticScore();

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
