// Within the search: the pieces of an interior node that both tree searches share (the engine's
// own and the played one): the move loops over the pickers, the killers, the history counter
// and the path slots.
#pragma once

#include "search/internal.h"
#include "search/ordering.h"
#include "search/search.h"

namespace node_loop {

inline void AddHistory(Worker& w, const Move& m, int depth) {
    if (m.kind & Capture) return;
    const uint16_t add = depth >= 0 && depth < 16 ? static_cast<uint16_t>(1u << depth) : 0;
    uint16_t& h = w.historyTable[w.pos.sideToMove][m.from][m.to];
    h = static_cast<uint16_t>(h + add);
}

// Replaces the slot's path by one node holding m, made in the current position.
inline void SetSingleNode(Worker& w, PathMove** slot, const Move& m) {
    FreePath(w, *slot);
    PathMove* n = NewPathMove(w);
    n->move = m;
    n->context = CurrentMoveContext(w.pos, w.roles, w.pos.board[m.from]);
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
inline bool AnsweredByTable(Worker& w, int depth, int& alpha, int& beta, uint32_t& nodeStart,
                            PathMove** slot, TtResult& probe) {
    SearchState& st = w.search;
    const int ply = w.hist.ply;
    if (w.tt.transpo) {
        probe = ProbeTransTable(w, w.hist.hashKeys[ply], ply, st.startPly);
        if (probe.depth >= 0 && !CheckTtMove(w, probe.move)) {
            ReportTableMove(w, SearchNote::TreeTableMove, probe.move);
            ++w.tt.ttIllegalMoves;
            probe = TtResult{};
        }
    }
    if (!w.tt.ttValue || probe.depth < depth) return false;
    if (w.tt.keepMethod == kKeepBigAll) {
        st.creditedNodes += probe.nodes;
        nodeStart += probe.nodes;
        st.nodeCount = nodeStart;
    }
    if (probe.flag == kBoundLower && probe.value > alpha) alpha = probe.value;
    if (probe.flag == kBoundUpper && probe.value < beta) beta = probe.value;
    if (probe.flag != kBoundExact && alpha < beta) return false;
    st.nodeCount = nodeStart + 1;
    ++st.leafNodes;
    SetSingleNode(w, slot, probe.move);
    return true;
}

inline bool Pick(Worker& w, MovePicker& picker, Move* move) {
    return NextMove(w, picker, move);
}
inline bool Pick(Worker&, KeyedPicker& picker, Move* move) {
    return NextKeyed(picker, move);
}

inline bool Peek(Worker& w, const MovePicker& picker, Move* move) {
    return PeekNextMove(w, picker, move);
}
inline bool Peek(Worker&, const KeyedPicker& picker, Move* move) {
    return PeekKeyed(picker, move);
}

inline bool IsKiller(Worker& w, int ply, const Move& m) {
    return ply >= 0 && ply < kKillerPlies &&
           (SameMove(w.killerMoves[ply][0], m) || SameMove(w.killerMoves[ply][1], m));
}

// The killer moves of the node's ply that are in its list and not yet searched (at most two),
// then the counter move of the last move when it is in the list and none of those (at most
// three in all).
constexpr int kMaxKillers = 3;
inline int ListKillers(Worker& w, const Move* list, int n, const Move* skip1, const Move* skip2,
                       Move* out) {
    const int ply = w.hist.ply - w.search.rootPly;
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
    for (const Move& k : w.killerMoves[ply]) add(k);
    if (w.hist.ply > 0) add(CounterMoveOf(w, w.hist.moveHistory[w.hist.ply - 1]));
    return count;
}

// The move loop of a node over either picker: the moves already searched (the previous line's,
// the stored one) are skipped, and while a move is searched the next one's slots start loading.
// With kKillers, the killers in the list are searched when the picker is about to hand out its
// first quiet move (after the captures and promotions), and skipped later. True on a cut-off.
template <bool kKillers, typename Picker, typename SearchMove>
[[gnu::always_inline]] inline bool SearchPicked(Worker& w, Picker& picker, const Move* skip1,
                                                const Move* skip2, SearchMove& searchMove,
                                                const Move* list, int n) {
    Move x;
    Move killers[kMaxKillers];
    int killerCount = 0;
    if constexpr (kKillers) killerCount = ListKillers(w, list, n, skip1, skip2, killers);
    bool killersDone = killerCount == 0;
    for (;;) {
        if constexpr (kKillers) {
            if (!killersDone && (!Peek(w, picker, &x) || !(x.kind & (Capture | Promotion)))) {
                killersDone = true;
                for (int i = 0; i < killerCount; ++i)
                    if (searchMove(killers[i])) return true;
            }
        }
        if (!Pick(w, picker, &x)) break;
        if ((skip1 && SameMove(x, *skip1)) || (skip2 && SameMove(x, *skip2))) continue;
        if constexpr (kKillers) {
            bool listed = false;
            for (int i = 0; i < killerCount; ++i) listed = listed || SameMove(x, killers[i]);
            if (listed) continue;
        }
        PrefetchNextChild(w, picker);
        if (searchMove(x)) return true;
    }
    return false;
}

}  // namespace node_loop
