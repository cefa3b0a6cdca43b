// The leaf evaluation and the quiescence search below the horizon.
#include "eval/eval.h"
#include "search/internal.h"
#include "search/ordering.h"
#include "search/search.h"
#include "settings/settings.h"

namespace {
// What a capture may gain beyond the piece it takes (positional terms) for delta pruning.
constexpr int kDeltaMargin = 200;

// Promotions in one quiescence line: where both sides have many pawns on the last step, every
// node can promote several ways and the lines of promotions and recaptures grow exponentially
// (eight pawns a side on their seventh ranks took 32.7 million nodes to depth 3). Out of check,
// a line that already holds this many promotions tries no more; the stand-pat and the captures
// of the pieces promoted still score it. No line of the bench positions reaches the bound.
constexpr int kMaxQuiescePromotions = 3;

// The promotions made since the quiescence search began below the horizon.
int LinePromotions() {
    int n = 0;
    for (int p = search.quiesceRootPly; p < hist.ply; ++p)
        n += (hist.moveHistory[p].kind & Promotion) != 0;
    return n;
}
}  // namespace

TtResult NotProbed() {
    TtResult r;
    r.depth = -2;
    return r;
}

VEXARON_PER_THREAD constinit EvalCacheEntry evalCache[kEvalCacheSize]{};

void ClearEvalCache() {
    for (EvalCacheEntry& e : evalCache) e = EvalCacheEntry{};
}

namespace {
// The full evaluation through the cache: a slot chosen by the key's index word holds the last
// position seen there, checked by both words of its key.
int16_t CachedTerms() {
    const HashKey& key = hist.hashKeys[hist.ply];
    EvalCacheEntry& e = evalCache[key.indexWord & (kEvalCacheSize - 1)];
    if (e.filled && e.key.indexWord == key.indexWord && e.key.lockWord == key.lockWord)
        return e.score;
    const int16_t score = EvaluateTerms();
    e.key = key;
    e.score = score;
    e.filled = 1;
    return score;
}
}  // namespace

int16_t StaticScore() {
    if (search.fullEvaluation) return settings.evalCache ? CachedTerms() : EvaluateTerms();
    const int s = pos.sideToMove, o = 1 - s;
    return static_cast<int16_t>((pos.material[s] - pos.material[o]) +
                                (pos.tableSum[s] - pos.tableSum[o]));
}

namespace {
// The leaf's score; with kLazy the lazy evaluation's, in the window (alpha, beta).
template <bool kLazy>
[[gnu::always_inline]] inline int16_t LeafScore(TtResult& probe, int alpha, int beta) {
    // The legal-move test comes before the probe although the probe is needed either way: the
    // move that led here started loading the slots, and the test's work gives them time to arrive.
    const bool hasMove = HasLegalMove();
    if (probe.depth == -2) {
        if (tt.transpo) {
            probe = ProbeTransTable(hist.hashKeys[hist.ply], hist.ply, search.startPly);
        } else {
            probe = TtResult{};
        }
    }
    if (!hasMove) return chk.checkCount ? MatedScore() : 0;
    if (chk.checkCount) return -kInfinity;
    int score;
    if constexpr (kLazy)
        score = EvaluateTermsWithin(alpha, beta, kLazyMargin);
    else
        score = StaticScore();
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

}  // namespace

int16_t EvaluateLeaf(TtResult& probe) {
    return LeafScore<false>(probe, 0, 0);
}

int16_t EvaluateLeafWithin(TtResult& probe, int alpha, int beta) {
    return LeafScore<true>(probe, alpha, beta);
}

int KeepCapturesOnly(Move* list, int n) {
    const Square king = pos.kingSquare[pos.sideToMove];
    const bool inCheck = chk.checkCount != 0;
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

int16_t Quiesce(int alpha, int beta, PathMove** slot, TtResult probe) {
    if (SearchInterrupted()) return 0;
    int stand = search.fullEvaluation && settings.lazyEval ? EvaluateLeafWithin(probe, alpha, beta)
                                                           : EvaluateLeaf(probe);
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
    // Captures only (a switch): before the endgame the list ends with the king's moves a second
    // time; those that take nothing are left out (in check every evasion stays), and so are the
    // repeats.
    if (settings.quiesceCapturesOnly && n != 0 && !evalState.endgameReached) {
        n = static_cast<uint8_t>(KeepCapturesOnly(list, n));
        if (n == 0) FreeMoveList(list);
    }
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
    // Delta pruning (a switch): a capture that cannot bring the score up to alpha even with
    // the piece it takes and a margin is left out; not in check, not for promotions.
    const bool delta = settings.deltaPruning && stand > -kInfinity;
    // Exchange pruning (a switch): a capture that loses material when the other side takes
    // back is left out; not in check, not for promotions. A capture of a piece worth at least
    // the capturer's cannot lose, and needs no exchange evaluation.
    const bool exchange = settings.seePruning && stand > -kInfinity;
    const bool inCheck = stand == -kInfinity;
    while (NextKeyed(picker, &x)) {
        if (haveR && SameMove(x, r)) continue;
        if ((x.kind & Promotion) && !inCheck && LinePromotions() >= kMaxQuiescePromotions) continue;
        if (delta && (x.kind & Capture) && !(x.kind & Promotion) &&
            stand + evalState.pieceValue[x.captured & 127] + kDeltaMargin <= alpha)
            continue;
        if (exchange && (x.kind & Capture) && !(x.kind & Promotion) &&
            evalState.pieceValue[pos.board[x.from]] > evalState.pieceValue[x.captured & 127] &&
            StaticExchange(x) < 0)
            continue;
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
