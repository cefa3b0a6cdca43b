// The engine's own leaf evaluation (material and piece-square sums) and quiescence search
// below the horizon.
#include "eval/eval.h"
#include "search/internal.h"
#include "search/ordering.h"
#include "search/search.h"
#include "settings/settings.h"
#include "worker/worker.h"

TtResult NotProbed() {
    TtResult r;
    r.depth = -2;
    return r;
}

int16_t StaticScore(Worker& w) {
    const int s = w.pos.sideToMove, o = 1 - s;
    return static_cast<int16_t>((w.pos.material[s] - w.pos.material[o]) +
                                (w.pos.tableSum[s] - w.pos.tableSum[o]));
}

namespace {
// The leaf's score by the engine's own static score or, with kPlayed, the played search's.
template <bool kPlayed>
int16_t LeafScore(Worker& w, TtResult& probe) {
    // The legal-move test comes before the probe although the probe is needed either way: the
    // move that led here started loading the slots, and the test's work gives them time to arrive.
    const bool hasMove = HasLegalMove(w);
    if (probe.depth == -2)
        probe = w.tt.transpo
                    ? ProbeTransTable(w, w.hist.hashKeys[w.hist.ply], w.hist.ply, w.search.startPly)
                    : TtResult{};
    if (!hasMove) return w.chk.checkCount ? MatedScore(w) : 0;
    if (w.chk.checkCount) return -kInfinity;
    return BoundByTable(w, probe, kPlayed ? PlayedStaticScore(w) : StaticScore(w));
}
}  // namespace

int16_t EvaluateLeaf(Worker& w, TtResult& probe) {
    return LeafScore<false>(w, probe);
}

int16_t PlayedLeaf(Worker& w, TtResult& probe) {
    return LeafScore<true>(w, probe);
}

int KeepCapturesOnly(Worker& w, Move* list, int n) {
    const Square king = w.pos.kingSquare[w.pos.sideToMove];
    const bool inCheck = w.chk.checkCount != 0;
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const Move m = list[i];
        if (m.from == king) {
            if (!inCheck && !(m.kind & Capture)) continue;
            // The second listing repeats the king's captures (and, in check, its evasions).
            bool repeated = false;
            for (int j = 0; j < kept && !repeated; ++j) repeated = SameMove(list[j], m);
            if (repeated) continue;
        }
        list[kept++] = m;
    }
    return kept;
}

namespace {
// What a capture may gain beyond the piece it takes (positional terms), for the played search's
// delta pruning.
constexpr int kDeltaMargin = 200;
}  // namespace

namespace {
// The quiescence search of either engine: the engine's own (material and table sums, every king
// move before the endgame) or with kPlayed the played one (the full evaluation, captures only,
// delta and exchange pruning).
template <bool kPlayed>
int16_t QuiesceNode(Worker& w, int alpha, int beta, PathMove** slot, TtResult probe) {
    if (SearchInterrupted(w)) return 0;
    int stand = LeafScore<kPlayed>(w, probe);
    // Depth bound. Before the endgame every node also tries the king's quiet moves, and a side
    // in check tries every evasion, so a line of king moves and checks has no natural end; the
    // number of such lines grows exponentially with their length, and one root move could take
    // minutes while the clock is only read between root moves. A line therefore stops
    // kMaxQuiescePly plies below the horizon (and never more than kMaxSearchPly below the root,
    // which keeps every ply inside the game history). The stopped node is scored like a quiet
    // one, by material and tables, also when it is in check: "no stand-pat" would give a
    // checking line at the bound a score beyond any mate.
    const int quiesceLimit = searchCaps.quiesceCap > 0 ? searchCaps.quiesceCap : kMaxQuiescePly;
    const bool stopped = w.hist.ply - w.search.quiesceRootPly >= quiesceLimit ||
                         w.hist.ply - w.search.rootPly >= kMaxSearchPly;
    if (stopped && stand == -kInfinity && stand < beta)
        stand = kPlayed ? PlayedStaticScore(w) : StaticScore(w);
    if (stand >= beta || stopped) {
        CountLeaf(w);
        EmptySlot(w, slot);
        return static_cast<int16_t>(stand);
    }
    int best = stand;
    if (stand > alpha) alpha = stand;
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateCaptures(w, &list, &n);
    // The played search: before the endgame the capture list ends with the king's moves a second
    // time; those that take nothing are left out (in check every evasion stays), and so are the
    // repeats.
    if (kPlayed && n != 0 && !w.evalState.endgameReached) {
        n = static_cast<uint8_t>(KeepCapturesOnly(w, list, n));
        if (n == 0) FreeMoveList(w, list);
    }
    if (n == 0) {
        CountLeaf(w);
        EmptySlot(w, slot);
        return static_cast<int16_t>(stand);
    }
    // The slots of every child start loading as soon as the list exists. Quiescence lists are
    // short, and the loads overlap with each other and with the ordering work before the first
    // move is made; a node that stops after one move has loaded the others for nothing, which
    // costs less than waiting for the slot it needs.
    if (w.tt.transpo)
        for (int i = 0; i < n; ++i) PrefetchChild(w, list[i]);
    ++w.search.interiorNodes;
    ++w.search.quiesNodes;
    ++w.search.nodeCount;

    Move r;
    bool haveR = false;
    if (w.tt.ref && *slot) {
        PathMove* p = *slot;
        r = p->move;
        haveR = true;
        MakeMove(w, r);
        const int score = -QuiesceNode<kPlayed>(w, -beta, -alpha, &p->next, NotProbed());
        UnmakeMove(w);
        if (w.search.aborted) {
            FreeMoveList(w, list);
            return 0;
        }
        if (score > best) {
            best = score;
            if (score >= beta) {
                FreeMoveList(w, list);
                return static_cast<int16_t>(score);
            }
            if (score > alpha) alpha = score;
        } else {
            EmptySlot(w, slot);
        }
    } else {
        EmptySlot(w, slot);
    }

    KeyedPicker picker;
    StartKeyed(w, picker, list, n);
    Move x;
    const bool inCheck = stand == -kInfinity;
    // The played search leaves out, out of check, a capture (no promotion) that cannot bring the
    // score up to alpha even with the piece it takes and a margin (delta pruning), or that loses
    // material as the other side takes back (a capture of a piece worth at least the capturer's
    // cannot, and needs no exchange evaluation).
    const uint16_t* value = w.search.pieceValue;
    while (NextKeyed(picker, &x)) {
        if (haveR && SameMove(x, r)) continue;
        if ((x.kind & Promotion) && !inCheck && LinePromotions(w) >= kMaxQuiescePromotions)
            continue;
        if (kPlayed && !inCheck && (x.kind & Capture) && !(x.kind & Promotion)) {
            if (stand + value[x.captured & 127] + kDeltaMargin <= alpha) continue;
            if (value[w.pos.board[x.from]] > value[x.captured & 127] &&
                StaticExchange(w, x, value) < 0)
                continue;
        }
        MakeMove(w, x);
        PathMove* child = nullptr;
        const int score = -QuiesceNode<kPlayed>(w, -beta, -alpha, &child, NotProbed());
        UnmakeMove(w);
        if (w.search.aborted) {
            ReleasePath(w, child);
            FreeMoveList(w, list);
            return 0;
        }
        if (score > best) {
            EmptySlot(w, slot);
            PathMove* node = NewPathMove(w);
            node->move = x;
            node->context = CurrentMoveContext(w.pos, w.roles, w.pos.board[x.from]);
            node->next = child;
            *slot = node;
            best = score;
            if (score >= beta) {
                FreeMoveList(w, list);
                return static_cast<int16_t>(best);
            }
            if (score > alpha) alpha = score;
        } else {
            ReleasePath(w, child);
        }
    }
    FreeMoveList(w, list);
    return static_cast<int16_t>(best);
}
}  // namespace

int16_t Quiesce(Worker& w, int alpha, int beta, PathMove** slot, TtResult probe) {
    return QuiesceNode<false>(w, alpha, beta, slot, probe);
}

int16_t PlayedQuiesce(Worker& w, int alpha, int beta, PathMove** slot, TtResult probe) {
    return QuiesceNode<true>(w, alpha, beta, slot, probe);
}
