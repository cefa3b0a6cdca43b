// Within the search: what its files share (the tree search, the root, the clock).
#pragma once

#include "hash/hash.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "settings/settings.h"
#include "worker/worker.h"

// Nodes the running search has visited (the node count less the nodes that table hits credit).
inline uint32_t SearchedNodes(Worker& w) {
    return w.search.nodeCount - w.search.creditedNodes;
}

// Counts a node and, every kPollNodes nodes, checks the hard limit and interruptCheck; true
// once the search must end. Inline: it runs at every node and nearly always only counts.
inline bool SearchInterrupted(Worker& w) {
    SearchState& st = w.search;
    if (st.aborted) return true;
    // The countdown starts at kPollNodes in Think; a search run without Think (a test calling
    // AlphaBeta directly) starts it at 0 and so does not check for four billion nodes.
    if (w.hist.ply > st.deepestPly) st.deepestPly = w.hist.ply;
    if (--st.pollCountdown != 0) return false;
    return PollInterrupt(w);
}

// The slot of the move that led to the current position (its piece stands on its target now);
// -1 at the first ply of the game record and after a null move.
inline int PreviousContSlot(Worker& w) {
    if (w.hist.ply <= 0) return -1;
    const Move& prev = w.hist.moveHistory[w.hist.ply - 1];
    return prev.from == 0 ? -1 : ContSlot(w.pos.board[prev.to], prev.to);
}

// The counter move stored for the reply to prev (from = 0 when none or prev is no move).
inline const Move& CounterMoveOf(Worker& w, const Move& prev) {
    return w.counterMoves[prev.from][prev.to];
}

// The time since the running search began, from one reading of the clock: in milliseconds
// from its start in milliseconds, and in centiseconds from its start in seconds.
void ReadElapsed(Worker& w, uint32_t* ms, int* centiseconds);

// Reports a table move that is no move of the current position (a diagnostic: the entry is
// ignored) to the running search's reporter.
void ReportTableMove(Worker& w, SearchNote note, const Move& m);

// Empties a path slot; most are empty, and those need no call.
inline void EmptySlot(Worker& w, PathMove** slot) {
    if (*slot == nullptr) return;
    FreePath(w, *slot);
    *slot = nullptr;
}

// The score of the side to move when it is mated here: the sooner, the lower.
inline int16_t MatedScore(Worker& w) {
    return static_cast<int16_t>((w.hist.ply - w.search.startPly) - kMateScore);
}

inline void CountLeaf(Worker& w) {
    ++w.search.leafNodes;
    ++w.search.nodeCount;
}

// Gives a path back; most are empty, and those need no call.
inline void ReleasePath(Worker& w, PathMove* path) {
    if (path != nullptr) FreePath(w, path);
}

// True when the node at ply is drawn by the fifty-move count or by a repetition since the last
// irreversible move; with the settings that claim those draws, the search notes which it saw.
inline bool IsSearchDraw(Worker& w, int ply) {
    SearchState& st = w.search;
    if (ReversiblePlies(w.hist, ply) >= 100) {
        if (settings.useFiftyMoveRule) st.fiftyMoveSeen = 1;
        return true;
    }
    for (int i = ply - 2; i >= w.hist.lastIrreversiblePly[ply]; i -= 2) {
        if (SameKey(w.hist.hashKeys[i], w.hist.hashKeys[ply])) {
            if (settings.useThreeFoldRep) st.threeFoldSeen = 1;
            return true;
        }
    }
    return false;
}

// A leaf's static score with the table's bound or value where the probe has one (and, with the
// BigAll keep method, the stored subtree's nodes credited).
inline int16_t BoundByTable(Worker& w, const TtResult& probe, int score) {
    if (w.tt.ttValue && probe.depth != -1) {
        if (w.tt.keepMethod == kKeepBigAll) {
            w.search.creditedNodes += probe.nodes;
            w.search.nodeCount += probe.nodes;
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
inline int LinePromotions(Worker& w) {
    int n = 0;
    for (int p = w.search.quiesceRootPly; p < w.hist.ply; ++p)
        n += (w.hist.moveHistory[p].kind & Promotion) != 0;
    return n;
}

// The played search: its tree search (played.cpp), quiescence search and leaf (quiesce.cpp)
// and static score (played.cpp), the counterparts of AlphaBeta, Quiesce, EvaluateLeaf and
// StaticScore.
int16_t PlayedAlphaBeta(Worker& w, int depth, int alpha, int beta, PathMove** slot);
int16_t PlayedQuiesce(Worker& w, int alpha, int beta, PathMove** slot, TtResult probe);
int16_t PlayedLeaf(Worker& w, TtResult& probe);
int16_t PlayedStaticScore(Worker& w);

// Helper threads (threads.cpp). StartHelpers copies the root (position, history, evaluation
// tables, table settings) and starts count helpers that search with the limits; StopHelpers
// stops and joins them and returns the nodes they searched.
void StartHelpers(const Worker& w, int count, const SearchLimits& limits);
uint64_t StopHelpers();
// Whether the helpers are to stop (read by the helpers at their polls and between root moves).
bool HelpersStopping();
// Records the nodes a helper has searched so far; HelperNodes sums them over the running helpers.
void PublishHelperNodes(int helper, uint32_t nodes);
uint64_t HelperNodes();
// Whether a helper skips the iteration of depth d.
bool HelperSkipsDepth(int helper, int d);
