// The played search: the engine's alpha-beta with the table, the previous iteration's line and
// the move order of the pickers, and with everything that games between builds kept:
// null-move and reverse futility pruning, futility and move-count pruning of quiet moves near
// the horizon, logarithmic late-move reductions (less for a good history score, more where the
// static score fell), internal iterative reduction, killers and counter moves, the history and
// continuation history order, over the full evaluation kept in a cache (its quiescence search
// is the engine's own with the played changes, in quiesce.cpp).
#include <cmath>

#include "eval/eval.h"
#include "platform/platform.h"
#include "search/internal.h"
#include "search/node_loop.h"
#include "search/ordering.h"
#include "search/search.h"
#include "worker/worker.h"

using namespace node_loop;

namespace {
// Centipawns per ply of remaining depth by which a static score must clear beta.
constexpr int kFutilityMargin = 120;
// Centipawns by which a quiet move's static score must miss alpha, per ply of remaining depth
// above a base, for the futility pruning to skip it.
constexpr int kMoveFutilityBase = 80;
constexpr int kMoveFutilityStep = 100;
// The deepest remaining depth at which quiet moves are pruned by futility or by their number.
constexpr int kPruningDepth = 3;
// The history-order score per ply of the history reductions.
constexpr int kHistoryReductionStep = 6000;
// The shallowest depth at which the internal iterative reduction applies.
constexpr int kInternalReductionDepth = 4;
// Quiet moves searched at a node of the depth before the move-count pruning skips the rest.
constexpr int MoveCountLimit(int depth) {
    return 3 + depth * depth;
}

// The logarithmic reductions by depth and move number, both cut to 63: 0.75 + ln d ln n / 2.25
// plies, rounded down.
struct LogReductionTable {
    int8_t plies[64][64];
};
LogReductionTable MakeLogReductions() {
    LogReductionTable t{};
    for (int d = 1; d < 64; ++d)
        for (int n = 1; n < 64; ++n)
            t.plies[d][n] = static_cast<int8_t>(0.75 + std::log(d) * std::log(n) / 2.25);
    return t;
}
const LogReductionTable kLogReductions = MakeLogReductions();

// True when the side has a piece besides its pawns and king.
bool HasPieces(Worker& w, int side) {
    const Position& p = w.pos;
    const uint64_t pawnsAndKing = p.kinds[side][KindIndex(kPawn)] | p.kinds[side][KindIndex(kKing)];
    return (p.occupied[side] & ~pawnsAndKing) != 0;
}

// The move loop of a node in the history order: the keys are taken once, when the loop starts
// (the killers and the counter move first among the quiet moves). Its own frame keeps the keyed
// heap off the stack of deeper nodes.
template <typename SearchMove>
[[gnu::noinline]] bool SearchInHistoryOrder(Worker& w, const Move* list, int n, const Move* skip1,
                                            const Move* skip2, SearchMove& searchMove) {
    KeyedPicker picker;
    const int prev = PreviousContSlot(w);
    StartHistoryKeyed(w, picker, list, n, true,
                      prev >= 0 ? w.contHistory[w.pos.sideToMove][prev] : nullptr);
    return SearchPicked<true>(w, picker, skip1, skip2, searchMove, list, n);
}

}  // namespace

void ClearEvalCache(Worker& w) {
    for (EvalCacheEntry& e : w.evalCache) e = EvalCacheEntry{};
}

int NullMoveReduction(int depth) {
    return 3 + depth / 4;
}

int LogReduction(int depth, int searched, bool killer, bool openWindow) {
    const int d = depth < 63 ? depth : 63;
    const int n = searched < 63 ? searched : 63;
    int r = d >= 1 && n >= 1 ? kLogReductions.plies[d][n] : 0;
    if (killer) --r;
    if (openWindow) --r;
    if (r > depth - 2) r = depth - 2;
    return r > 0 ? r : 0;
}

// The full evaluation through the cache: a slot chosen by the key's index word holds the last
// position seen there, checked by both words of its key.
int16_t PlayedStaticScore(Worker& w) {
    const HashKey& key = w.hist.hashKeys[w.hist.ply];
    EvalCacheEntry& e = w.evalCache[key.indexWord & (kEvalCacheSize - 1)];
    if (e.filled && e.key.indexWord == key.indexWord && e.key.lockWord == key.lockWord)
        return e.score;
    const int16_t score = EvaluateFull(w);
    e.key = key;
    e.score = score;
    e.filled = 1;
    return score;
}

int16_t PlayedAlphaBeta(Worker& w, int depth, int alpha, int beta, PathMove** slot) {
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
        const int16_t score = PlayedQuiesce(w, alpha, beta, slot, probe);
        MarkQuiescence(*slot);
        return score;
    }
    const bool inCheck = SideToMoveInCheck(w);

    // An interior node.
    ++st.interiorNodes;
    st.nodeCount = nodeStart + 1;

    // The node's static score, computed once when a pruning needs it.
    int staticScore = kNoStaticScore;
    auto nodeStaticScore = [&]() -> int {
        if (staticScore == kNoStaticScore) staticScore = PlayedStaticScore(w);
        return staticScore;
    };

    // Whether the side to move is better off by the static score than two plies before, on this
    // line (taken as true when either score is unknown).
    bool improving = true;
    {
        const int i = ply - st.rootPly;
        const int here = inCheck ? kNoStaticScore : nodeStaticScore();
        if (i >= 0 && i <= kMaxSearchPly) st.staticAt[i] = here;
        if (here != kNoStaticScore && i >= 2 && i <= kMaxSearchPly &&
            st.staticAt[i - 2] != kNoStaticScore)
            improving = here > st.staticAt[i - 2];
    }

    // Reverse futility pruning: near the horizon, a static score above beta by a margin per ply
    // is taken to hold.
    if (depth <= 3 && !inCheck && beta > -kMateBound && beta < kMateBound) {
        const int margin = kFutilityMargin * depth;
        const int stand = nodeStaticScore();
        if (stand - margin >= beta) return static_cast<int16_t>(stand - margin);
    }

    // Null-move pruning: when passing still leaves the side to move at or above beta in a search
    // three plies and a quarter of the depth shallower, a move would too. Not in check, not
    // after a pass, not in a mate window, and only with a piece besides pawns and king (in pawn
    // endings passing is often better than any move: zugzwang).
    if (depth >= 3 && !inCheck && beta < kMateBound && beta > -kMateBound && ply > 0 &&
        w.hist.moveHistory[ply - 1].from != 0 && HasPieces(w, w.pos.sideToMove) &&
        nodeStaticScore() >= beta) {
        const int reduction = NullMoveReduction(depth);
        MakeNullMove(w);
        PathMove* child = nullptr;
        const int score = -PlayedAlphaBeta(w, depth - 1 - reduction, -beta, -beta + 1, &child);
        UnmakeNullMove(w);
        ReleasePath(w, child);
        if (st.aborted) return 0;
        if (score >= beta) return static_cast<int16_t>(score >= kMateBound ? beta : score);
    }

    // Internal iterative reduction: a node that has neither a move of the previous iteration's
    // line nor a stored one is likely new to the search, and its order is poor; it is searched a
    // ply less, and a later iteration searches it again with a move to start from.
    if (depth >= kInternalReductionDepth && !(w.tt.ref && *slot) && probe.depth < 0) --depth;

    int best = -kInfinity;
    Move bestMove;
    bool first = true;
    Move* list = nullptr;
    int searched = 0;  // moves searched at this node, for the late-move reductions

    // Pruning of quiet moves near the horizon: not in check and not in a mate window.
    const bool quietPruning =
        depth <= kPruningDepth && !inCheck && alpha > -kMateBound && alpha < kMateBound;
    const int futileBelow = quietPruning
                                ? nodeStaticScore() + kMoveFutilityBase + kMoveFutilityStep * depth
                                : -kInfinity;
    const int countLimit = MoveCountLimit(depth);
    // The quiet moves searched at the node, for the history order's scores.
    constexpr int kTrackedQuiets = 64;
    Move quietsTried[kTrackedQuiets];
    int quietCount = 0;

    // Searches one move at this node; returns true on a cut-off.
    auto searchMove = [&](const Move& x) -> bool {
        MakeMove(w, x);
        bool newBest = false;
        const bool quiet = !(x.kind & (Capture | Promotion));
        // Whether the move gives check, found when first asked (the pruning and the reductions
        // both ask).
        int check = -1;
        auto givesCheck = [&]() {
            if (check < 0) check = SideToMoveInCheck(w);
            return check != 0;
        };
        // A late quiet move that gives no check is skipped when it comes after the count, or
        // when the static score with the margin stays at or below alpha.
        if (!first && quietPruning && quiet && best > -kMateBound &&
            (searched >= countLimit || futileBelow <= alpha) && !givesCheck()) {
            UnmakeMove(w);
            ++searched;
            return false;
        }
        if (first) {
            PathMove* node = NewPathMove(w);
            *slot = node;
            best = -PlayedAlphaBeta(w, depth - 1, -beta, -alpha, &node->next);
            newBest = true;
            first = false;
        } else {
            PathMove* child = nullptr;
            int score;
            // Late-move reductions: a quiet move late in the order that neither escapes nor gives
            // check is first searched LogReduction plies less (a ply more where the static score
            // has not risen since the side's last move; a ply less per kHistoryReductionStep of
            // its history-order score, a ply more per step below zero; within 0 and the depth
            // less two). Only if it beats alpha there is it searched to the full depth.
            int reduction = 0;
            if (depth >= 3 && searched >= 3 && !inCheck && quiet && !givesCheck()) {
                reduction = LogReduction(depth, searched, IsKiller(w, ply - st.rootPly, x),
                                         beta - alpha > 1);
                if (!improving && reduction < depth - 2) ++reduction;
                reduction -=
                    w.quietHistory[1 - w.pos.sideToMove][x.from][x.to] / kHistoryReductionStep;
                if (reduction > depth - 2) reduction = depth - 2;
                if (reduction < 0) reduction = 0;
            }
            if (reduction > 0) {
                score = -PlayedAlphaBeta(w, depth - 1 - reduction, -alpha - 1, -alpha, &child);
                if (score > alpha && !st.aborted) {
                    ReleasePath(w, child);
                    child = nullptr;
                    score = -PlayedAlphaBeta(w, depth - 1, -alpha - 1, -alpha, &child);
                }
            } else {
                score = -PlayedAlphaBeta(w, depth - 1, -alpha - 1, -alpha, &child);
            }
            if (score > best) {
                FreePath(w, (*slot)->next);
                (*slot)->next = child;
                // The open-window search again, only for a move that beat alpha, in the node's
                // window.
                if (score > alpha && score < beta)
                    best = -PlayedAlphaBeta(w, depth - 1, -beta, -alpha, &(*slot)->next);
                else
                    best = score;
                newBest = true;
            } else {
                ReleasePath(w, child);
            }
        }
        UnmakeMove(w);
        ++searched;
        if (quiet && quietCount < kTrackedQuiets) quietsTried[quietCount++] = x;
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
        best = -PlayedAlphaBeta(w, depth - 1, -beta, -alpha, &p->next);
        UnmakeMove(w);
        if (st.aborted) return 0;
        bestMove = r;
        first = false;
        ++searched;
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

    // Then the generated moves, in the history order.
    uint8_t n = 0;
    if (!cut) {
        GenerateMoves(w, &list, &n);
        if (n == 0) {
            ++st.leafNodes;
            --st.interiorNodes;
            return inCheck ? MatedScore(w) : 0;
        }
        cut = SearchInHistoryOrder(w, list, n, haveR ? &r : nullptr, haveT ? &t : nullptr,
                                   searchMove);
    }

    // Release the list, learn the best move, store the result.
    if (n != 0) FreeMoveList(w, list);
    if (st.aborted) return 0;  // an unfinished result is neither learnt nor stored
    AddHistory(w, bestMove, depth);
    if (best >= beta && !(bestMove.kind & (Capture | Promotion))) {
        RecordKiller(w, ply - st.rootPly, bestMove);
        if (ply > 0) RecordCounterMove(w, w.hist.moveHistory[ply - 1], bestMove);
        UpdateQuietHistory(w, w.pos.sideToMove, bestMove, quietsTried, quietCount, depth);
        UpdateContinuationHistory(w, w.pos.sideToMove, PreviousContSlot(w), bestMove, quietsTried,
                                  quietCount, depth);
    }
    if (w.tt.transpo) {
        const int flag = best <= alpha0 ? kBoundUpper : best >= beta ? kBoundLower : kBoundExact;
        StoreTransTable(w, w.hist.hashKeys[ply], depth, flag, best, bestMove,
                        st.nodeCount - nodeStart, ply, st.startPly);
    }
    return static_cast<int16_t>(best);
}
