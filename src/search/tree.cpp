// The engine's own tree search: fail-soft alpha-beta with the table, the previous iteration's
// line and the pickers' move order, handing over to the quiescence search at the horizon. It
// prunes and reduces nothing; the played search (played.cpp) is the one that does.
#include "eval/eval.h"
#include "platform/platform.h"
#include "search/internal.h"
#include "search/node_loop.h"
#include "search/ordering.h"
#include "search/search.h"
#include "settings/settings.h"
#include "worker/worker.h"

SearchCaps searchCaps;

using namespace node_loop;

namespace {
// The loop of a node of depth 2 or less, whose side's history counters cannot change while it
// runs: they change only at the end of a node of depth 1 or more, and below such a node those
// nodes belong to the opponent. So the keyed selection gives the heap's order. Its own frame
// keeps the keyed heap off the stack of deeper nodes.
template <typename SearchMove>
[[gnu::noinline]] bool SearchShallow(Worker& w, const Move* list, int n, const Move* skip1,
                                     const Move* skip2, SearchMove& searchMove) {
    KeyedPicker picker;
    StartKeyed(w, picker, list, n);
    return SearchPicked<false>(w, picker, skip1, skip2, searchMove, list, n);
}
}  // namespace

int16_t AlphaBeta(Worker& w, int depth, int alpha, int beta, PathMove** slot) {
    if (SearchInterrupted(w)) return 0;
    SearchState& st = w.search;
    const int alpha0 = alpha;
    uint32_t nodeStart = st.nodeCount;
    const int ply = w.hist.ply;

    // Draws by the fifty-move count and by repetition since the last irreversible move.
    if (IsSearchDraw(w, ply)) {
        st.nodeCount = nodeStart + 1;
        ++st.leafNodes;
        return 0;
    }
    st.threeFoldSeen = st.fiftyMoveSeen = 0;

    // The table: its stored move and, deep enough, its value.
    TtResult probe;
    if (AnsweredByTable(w, depth, alpha, beta, nodeStart, slot, probe)) return probe.value;

    // At the horizon the quiescence search takes over.
    if (depth <= 0) {
        st.quiesceRootPly = w.hist.ply;
        const int16_t score = Quiesce(w, alpha, beta, slot, probe);
        MarkQuiescence(*slot);
        return score;
    }

    // An interior node.
    ++st.interiorNodes;
    st.nodeCount = nodeStart + 1;

    int best = -kInfinity;
    Move bestMove;
    bool first = true;
    Move* list = nullptr;

    // Searches one move at this node; returns true on a cut-off.
    auto searchMove = [&](const Move& x) -> bool {
        MakeMove(w, x);
        bool newBest = false;
        if (first) {
            PathMove* node = NewPathMove(w);
            *slot = node;
            best = -AlphaBeta(w, depth - 1, -beta, -alpha, &node->next);
            newBest = true;
            first = false;
        } else {
            PathMove* child = nullptr;
            const int score = -AlphaBeta(w, depth - 1, -alpha - 1, -alpha, &child);
            if (score > best) {
                FreePath(w, (*slot)->next);
                (*slot)->next = child;
                // The open-window search again, from the score up.
                best = score >= beta ? score
                                     : -AlphaBeta(w, depth - 1, -kInfinity, -score, &(*slot)->next);
                newBest = true;
            } else {
                ReleasePath(w, child);
            }
        }
        UnmakeMove(w);
        if (newBest) {
            (*slot)->move = x;
            (*slot)->context = CurrentMoveContext(w.pos, w.roles, w.pos.board[x.from]);
            (*slot)->mark = 0;
            bestMove = x;
        }
        if (st.aborted) return true;  // ends the move loop like a cut-off
        if (newBest) {
            if (best >= beta) return true;
            if (best > alpha) alpha = best;
        }
        return false;
    };

    // First the move of the previous iteration's line.
    Move r;
    bool haveR = false;
    bool cut = false;
    if (w.tt.ref && *slot) {
        PathMove* p = *slot;
        // The line is followed deeper: its quiescence mark comes off again.
        if (p->mark == kQuiescenceStart) p->mark = kQuiescenceEnded;
        r = p->move;
        haveR = true;
        MakeMove(w, r);
        best = -AlphaBeta(w, depth - 1, -beta, -alpha, &p->next);
        UnmakeMove(w);
        if (st.aborted) return 0;
        bestMove = r;
        first = false;
        if (best >= beta)
            cut = true;
        else if (best > alpha)
            alpha = best;
    } else {
        EmptySlot(w, slot);
    }

    // Then the table's move.
    Move t;
    bool haveT = false;
    if (!cut && w.tt.ttMove && probe.depth >= 0 && !(haveR && SameMove(probe.move, r))) {
        t = probe.move;
        haveT = true;
        cut = searchMove(t);
    }

    // Then the generated moves, in the order of the pickers.
    uint8_t n = 0;
    if (!cut) {
        GenerateMoves(w, &list, &n);
        if (n == 0) {
            ++st.leafNodes;
            --st.interiorNodes;
            return IsSquareAttacked(w, w.pos.kingSquare[w.pos.sideToMove], 1 - w.pos.sideToMove)
                       ? MatedScore(w)
                       : 0;
        }
        const Move* skip1 = haveR ? &r : nullptr;
        const Move* skip2 = haveT ? &t : nullptr;
        if (depth <= 2) {
            cut = SearchShallow(w, list, n, skip1, skip2, searchMove);
        } else {
            MovePicker picker;
            StartPicking(w, picker, list, n);
            cut = SearchPicked<false>(w, picker, skip1, skip2, searchMove, list, n);
        }
    }

    // Release the list, learn the best move, store the result.
    if (n != 0) FreeMoveList(w, list);
    if (st.aborted) return 0;  // an unfinished result is neither learnt nor stored
    AddHistory(w, bestMove, depth);
    if (w.tt.transpo) {
        const int flag = best <= alpha0 ? kBoundUpper : best >= beta ? kBoundLower : kBoundExact;
        StoreTransTable(w, w.hist.hashKeys[ply], depth, flag, best, bestMove,
                        st.nodeCount - nodeStart, ply, st.startPly);
    }
    return static_cast<int16_t>(best);
}
