// Within the search: the pieces of an interior node that both tree searches share (the engine's
// own and the played one): the move loops over the pickers, the killers, the history counter
// and the path slots.
#pragma once

#include "search/internal.h"
#include "search/ordering.h"
#include "search/search.h"

namespace node_loop {

inline void AddHistory(const Move& m, int depth) {
    if (m.kind & Capture) return;
    const uint16_t add = depth >= 0 && depth < 16 ? static_cast<uint16_t>(1u << depth) : 0;
    uint16_t& h = historyTable[pos.sideToMove][m.from][m.to];
    h = static_cast<uint16_t>(h + add);
}

// Replaces the slot's path by one node holding m, made in the current position.
inline void SetSingleNode(PathMove** slot, const Move& m) {
    FreePath(*slot);
    PathMove* n = NewPathMove();
    n->move = m;
    n->context = CurrentMoveContext(pos.board[m.from]);
    *slot = n;
}

// Marks the start of the quiescence part of a line (shown with '.' in front).
inline void MarkQuiescence(PathMove* p) {
    if (p != nullptr) p->mark = kQuiescenceStart;
}

// The table's part of the start of an interior node at the current ply: the probe (into probe),
// with the plausibility test of the stored move; then a stored value deep enough either ends the
// node (true: probe.value is its score, the slot holds the stored move) or narrows the window.
// With the BigAll keep method the stored subtree's nodes are credited, which moves nodeStart.
inline bool AnsweredByTable(int depth, int& alpha, int& beta, uint32_t& nodeStart, PathMove** slot,
                            TtResult& probe) {
    SearchState& st = search;
    const int ply = hist.ply;
    if (tt.transpo) {
        probe = ProbeTransTable(hist.hashKeys[ply], ply, st.startPly);
        if (probe.depth >= 0 && !CheckTtMove(probe.move)) {
            ReportTableMove(SearchNote::TreeTableMove, probe.move);
            ++tt.ttIllegalMoves;
            probe = TtResult{};
        }
    }
    if (!tt.ttValue || probe.depth < depth) return false;
    if (tt.keepMethod == kKeepBigAll) {
        st.creditedNodes += probe.nodes;
        nodeStart += probe.nodes;
        st.nodeCount = nodeStart;
    }
    if (probe.flag == kBoundLower && probe.value > alpha) alpha = probe.value;
    if (probe.flag == kBoundUpper && probe.value < beta) beta = probe.value;
    if (probe.flag != kBoundExact && alpha < beta) return false;
    st.nodeCount = nodeStart + 1;
    ++st.leafNodes;
    SetSingleNode(slot, probe.move);
    return true;
}

inline bool Pick(MovePicker& picker, Move* move) {
    return NextMove(picker, move);
}
inline bool Pick(KeyedPicker& picker, Move* move) {
    return NextKeyed(picker, move);
}

inline bool Peek(const MovePicker& picker, Move* move) {
    return PeekNextMove(picker, move);
}
inline bool Peek(const KeyedPicker& picker, Move* move) {
    return PeekKeyed(picker, move);
}

inline bool IsKiller(int ply, const Move& m) {
    return ply >= 0 && ply < kKillerPlies &&
           (SameMove(killerMoves[ply][0], m) || SameMove(killerMoves[ply][1], m));
}

// The killer moves of the node's ply that are in its list and not yet searched (at most two),
// then the counter move of the last move when it is in the list and none of those (at most
// three in all).
constexpr int kMaxKillers = 3;
inline int ListKillers(const Move* list, int n, const Move* skip1, const Move* skip2, Move* out) {
    const int ply = hist.ply - search.rootPly;
    if (ply < 0 || ply >= kKillerPlies) return 0;
    int count = 0;
    auto add = [&](const Move& k) {
        if (k.from == 0 || (skip1 && SameMove(k, *skip1)) || (skip2 && SameMove(k, *skip2))) return;
        for (int i = 0; i < count; ++i)
            if (SameMove(out[i], k)) return;
        for (int i = 0; i < n; ++i)
            if (SameMove(list[i], k)) {
                out[count++] = k;
                return;
            }
    };
    for (const Move& k : killerMoves[ply]) add(k);
    if (hist.ply > 0) add(CounterMoveOf(hist.moveHistory[hist.ply - 1]));
    return count;
}

// The move loop of a node over either picker: the moves already searched (the previous line's,
// the stored one) are skipped, and while a move is searched the next one's slots start loading.
// With kKillers, the killers in the list are searched when the picker is about to hand out its
// first quiet move (after the captures and promotions), and skipped later. True on a cut-off.
template <bool kKillers, typename Picker, typename SearchMove>
[[gnu::always_inline]] inline bool SearchPicked(Picker& picker, const Move* skip1,
                                                const Move* skip2, SearchMove& searchMove,
                                                const Move* list, int n) {
    Move x;
    Move killers[kMaxKillers];
    int killerCount = 0;
    if constexpr (kKillers) killerCount = ListKillers(list, n, skip1, skip2, killers);
    bool killersDone = killerCount == 0;
    for (;;) {
        if constexpr (kKillers) {
            if (!killersDone && (!Peek(picker, &x) || !(x.kind & (Capture | Promotion)))) {
                killersDone = true;
                for (int i = 0; i < killerCount; ++i)
                    if (searchMove(killers[i])) return true;
            }
        }
        if (!Pick(picker, &x)) break;
        if ((skip1 && SameMove(x, *skip1)) || (skip2 && SameMove(x, *skip2))) continue;
        if constexpr (kKillers) {
            bool listed = false;
            for (int i = 0; i < killerCount; ++i) listed = listed || SameMove(x, killers[i]);
            if (listed) continue;
        }
        PrefetchNextChild(picker);
        if (searchMove(x)) return true;
    }
    return false;
}

}  // namespace node_loop
