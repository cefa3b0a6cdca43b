// The engine's own leaf evaluation (material and piece-square sums) and quiescence search
// below the horizon.
#include "eval/eval.h"
#include "search/internal.h"
#include "search/ordering.h"
#include "search/search.h"
#include "settings/settings.h"

TtResult NotProbed() {
    TtResult r;
    r.depth = -2;
    return r;
}

int16_t StaticScore() {
    const int s = pos.sideToMove, o = 1 - s;
    return static_cast<int16_t>((pos.material[s] - pos.material[o]) +
                                (pos.tableSum[s] - pos.tableSum[o]));
}

int16_t EvaluateLeaf(TtResult& probe) {
    // The legal-move test comes before the probe although the probe is needed either way: the
    // move that led here started loading the slots, and the test's work gives them time to arrive.
    const bool hasMove = HasLegalMove();
    if (probe.depth == -2)
        probe = tt.transpo ? ProbeTransTable(hist.hashKeys[hist.ply], hist.ply, search.startPly)
                           : TtResult{};
    if (!hasMove) return chk.checkCount ? MatedScore() : 0;
    if (chk.checkCount) return -kInfinity;
    return BoundByTable(probe, StaticScore());
}

int16_t Quiesce(int alpha, int beta, PathMove** slot, TtResult probe) {
    if (SearchInterrupted()) return 0;
    int stand = EvaluateLeaf(probe);
    // Depth bound. Before the endgame every node also tries the king's quiet moves, and a side
    // in check tries every evasion, so a line of king moves and checks has no natural end; the
    // number of such lines grows exponentially with their length, and one root move could take
    // minutes while the clock is only read between root moves. A line therefore stops
    // kMaxQuiescePly plies below the horizon (and never more than kMaxSearchPly below the root,
    // which keeps every ply inside the game history). The stopped node is scored like a quiet
    // one, by material and tables, also when it is in check: "no stand-pat" would give a
    // checking line at the bound a score beyond any mate.
    const int quiesceLimit = searchCaps.quiesceCap > 0 ? searchCaps.quiesceCap : kMaxQuiescePly;
    const bool stopped = hist.ply - search.quiesceRootPly >= quiesceLimit ||
                         hist.ply - search.rootPly >= kMaxSearchPly;
    if (stopped && stand == -kInfinity && stand < beta) stand = StaticScore();
    if (stand >= beta || stopped) {
        CountLeaf();
        EmptySlot(slot);
        return static_cast<int16_t>(stand);
    }
    int best = stand;
    if (stand > alpha) alpha = stand;
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateCaptures(&list, &n);
    if (n == 0) {
        CountLeaf();
        EmptySlot(slot);
        return static_cast<int16_t>(stand);
    }
    // The slots of every child start loading as soon as the list exists. Quiescence lists are
    // short, and the loads overlap with each other and with the ordering work before the first
    // move is made; a node that stops after one move has loaded the others for nothing, which
    // costs less than waiting for the slot it needs.
    if (tt.transpo)
        for (int i = 0; i < n; ++i) PrefetchChild(list[i]);
    ++search.interiorNodes;
    ++search.quiesNodes;
    ++search.nodeCount;

    Move r;
    bool haveR = false;
    if (tt.ref && *slot) {
        PathMove* p = *slot;
        r = p->move;
        haveR = true;
        MakeMove(r);
        const int score = -Quiesce(-beta, -alpha, &p->next, NotProbed());
        UnmakeMove();
        if (search.aborted) {
            FreeMoveList(list);
            return 0;
        }
        if (score > best) {
            best = score;
            if (score >= beta) {
                FreeMoveList(list);
                return static_cast<int16_t>(score);
            }
            if (score > alpha) alpha = score;
        } else {
            EmptySlot(slot);
        }
    } else {
        EmptySlot(slot);
    }

    KeyedPicker picker;
    StartKeyed(picker, list, n);
    Move x;
    const bool inCheck = stand == -kInfinity;
    while (NextKeyed(picker, &x)) {
        if (haveR && SameMove(x, r)) continue;
        if ((x.kind & Promotion) && !inCheck && LinePromotions() >= kMaxQuiescePromotions) continue;
        MakeMove(x);
        PathMove* child = nullptr;
        const int score = -Quiesce(-beta, -alpha, &child, NotProbed());
        UnmakeMove();
        if (search.aborted) {
            ReleasePath(child);
            FreeMoveList(list);
            return 0;
        }
        if (score > best) {
            EmptySlot(slot);
            PathMove* node = NewPathMove();
            node->move = x;
            node->context = CurrentMoveContext(pos.board[x.from]);
            node->next = child;
            *slot = node;
            best = score;
            if (score >= beta) {
                FreeMoveList(list);
                return static_cast<int16_t>(best);
            }
            if (score > alpha) alpha = score;
        } else {
            ReleasePath(child);
        }
    }
    FreeMoveList(list);
    return static_cast<int16_t>(best);
}
