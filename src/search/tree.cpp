// The tree search: fail-soft alpha-beta with the table, the previous iteration's line and the
// pickers' move order, handing over to the quiescence search at the horizon.
#include <cmath>

#include "eval/eval.h"
#include "platform/platform.h"
#include "search/internal.h"
#include "search/ordering.h"
#include "search/search.h"
#include "settings/settings.h"

alignas(64) VEXARON_PER_THREAD constinit SearchState search{};
SearchCaps searchCaps;

namespace {
inline void AddHistory(const Move& m, int depth) {
    if (m.kind & Capture) return;
    const uint16_t add = depth >= 0 && depth < 16 ? static_cast<uint16_t>(1u << depth) : 0;
    uint16_t& h = historyTable[pos.sideToMove][m.from][m.to];
    h = static_cast<uint16_t>(h + add);
}

// Replaces the slot's path by one node holding m, made in the current position.
void SetSingleNode(PathMove** slot, const Move& m) {
    FreePath(*slot);
    PathMove* n = NewPathMove();
    n->move = m;
    n->context = CurrentMoveContext(pos.board[m.from]);
    *slot = n;
}
}  // namespace

namespace {
// Marks the start of the quiescence part of a line (shown with '.' in front).
void MarkQuiescence(PathMove* p) {
    if (p != nullptr) p->mark = kQuiescenceStart;
}
}  // namespace

namespace {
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
// then with the counter moves (a switch) the counter move of the last move when it is in the
// list and none of those (at most three in all).
constexpr int kMaxKillers = 3;
int ListKillers(const Move* list, int n, const Move* skip1, const Move* skip2, Move* out) {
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
    if (settings.counterMoves && hist.ply > 0) add(CounterMoveOf(hist.moveHistory[hist.ply - 1]));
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

// The loop of a node of depth 2 or less, whose side's history counters cannot change while it
// runs: they change only at the end of a node of depth 1 or more, and below such a node those
// nodes belong to the opponent. So the keyed selection gives the heap's order. Its own frame
// keeps the keyed heap off the stack of deeper nodes.
// With kHistory (the history order), any node: its keys are taken once, when the loop starts.
template <bool kKillers, bool kHistory, typename SearchMove>
[[gnu::noinline]] bool SearchKeyed(const Move* list, int n, const Move* skip1, const Move* skip2,
                                   SearchMove& searchMove) {
    KeyedPicker picker;
    if constexpr (kHistory) {
        const int prev = settings.continuationHistory ? PreviousContSlot() : -1;
        StartHistoryKeyed(picker, list, n, settings.exchangeOrder != 0,
                          prev >= 0 ? contHistory[pos.sideToMove][prev] : nullptr);
    } else
        StartKeyed(picker, list, n);
    return SearchPicked<kKillers>(picker, skip1, skip2, searchMove, list, n);
}
}  // namespace

namespace {
// Centipawns per ply of remaining depth by which a static score must clear beta.
constexpr int kFutilityMargin = 120;

// True when the side has a piece besides its pawns and king.
bool HasPieces(int side) {
    const Position& p = pos;
    const uint64_t pawnsAndKing = p.kinds[side][KindIndex(kPawn)] | p.kinds[side][KindIndex(kKing)];
    return (p.occupied[side] & ~pawnsAndKing) != 0;
}
}  // namespace

namespace {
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

// Centipawns by which a quiet move's static score must miss alpha, per ply of remaining depth
// above a base, for the futility pruning to skip it.
constexpr int kMoveFutilityBase = 80;
constexpr int kMoveFutilityStep = 100;
// The deepest remaining depth at which quiet moves are pruned by futility or by their number.
constexpr int kPruningDepth = 3;
// The null-move margin: the static score above beta per extra ply of reduction, and the most.
constexpr int kNullMarginStep = 200;
constexpr int kNullMarginPlies = 3;
// How far the static score must lie below alpha for razoring at depth 1 and 2.
constexpr int RazorMargin(int depth) {
    return depth <= 1 ? 300 : 500;
}
// The margins of the exchange pruning: material a capture may lose per ply of remaining depth,
// and a quiet move per ply squared, before it is skipped.
constexpr int kCaptureExchangeStep = 100;
constexpr int kQuietExchangeStep = 60;
// The history-order score per ply of the history reductions.
constexpr int kHistoryReductionStep = 6000;
// The shallowest depth at which the internal iterative reduction applies.
constexpr int kInternalReductionDepth = 4;
// Quiet moves searched at a node of the depth before the move-count pruning skips the rest.
constexpr int MoveCountLimit(int depth) {
    return 3 + depth * depth;
}
}  // namespace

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

int LateMoveReduction(int depth, int searched, bool growing) {
    int reduction = 1;
    if (growing) {
        if (depth >= 6 && searched >= 6) ++reduction;
        if (depth >= 10 && searched >= 12) ++reduction;
    }
    return reduction;
}

int16_t AlphaBeta(int depth, int alpha, int beta, PathMove** slot) {
    if (SearchInterrupted()) return 0;
    SearchState& st = search;
    const int alpha0 = alpha;
    uint32_t nodeStart = st.nodeCount;
    const int ply = hist.ply;

    // Draws by the fifty-move count and by repetition since the last irreversible move.
    bool draw = false;
    if (ReversiblePlies(ply) >= 100) {
        draw = true;
        if (settings.useFiftyMoveRule) st.fiftyMoveSeen = 1;
    } else {
        for (int i = ply - 2; i >= hist.lastIrreversiblePly[ply]; i -= 2) {
            if (SameKey(hist.hashKeys[i], hist.hashKeys[ply])) {
                draw = true;
                if (settings.useThreeFoldRep) st.threeFoldSeen = 1;
                break;
            }
        }
    }
    if (draw) {
        st.nodeCount = nodeStart + 1;
        ++st.leafNodes;
        return 0;
    }
    st.threeFoldSeen = st.fiftyMoveSeen = 0;

    // The table: probe, with the plausibility test of the stored move.
    TtResult probe;
    if (tt.transpo) {
        probe = ProbeTransTable(hist.hashKeys[ply], ply, st.startPly);
        if (probe.depth >= 0 && !CheckTtMove(probe.move)) {
            ReportTableMove(SearchNote::TreeTableMove, probe.move);
            ++tt.ttIllegalMoves;
            probe = TtResult{};
        }
    }

    // A stored value deep enough ends the node or narrows its window.
    if (tt.ttValue && probe.depth >= depth) {
        if (tt.keepMethod == kKeepBigAll) {
            st.creditedNodes += probe.nodes;
            nodeStart += probe.nodes;
            st.nodeCount = nodeStart;
        }
        if (probe.flag == kBoundExact) {
            st.nodeCount = nodeStart + 1;
            ++st.leafNodes;
            SetSingleNode(slot, probe.move);
            return probe.value;
        }
        if (probe.flag == kBoundLower && probe.value > alpha) alpha = probe.value;
        if (probe.flag == kBoundUpper && probe.value < beta) beta = probe.value;
        if (alpha >= beta) {
            st.nodeCount = nodeStart + 1;
            ++st.leafNodes;
            SetSingleNode(slot, probe.move);
            return probe.value;
        }
    }

    // A side in check is searched a ply deeper (a switch; never beyond the deepest line).
    const Settings& cfg = settings;
    bool inCheck = false;
    const bool reductions = cfg.lateMoveReductions || cfg.growingReductions || cfg.logReductions;
    if (cfg.checkExtensions || cfg.nullMove || reductions || cfg.reverseFutility ||
        cfg.futilityPruning || cfg.moveCountPruning) {
        inCheck = IsSquareAttacked(pos.kingSquare[pos.sideToMove], 1 - pos.sideToMove);
        if (cfg.checkExtensions && inCheck && ply - st.rootPly < kMaxSearchPly / 2) ++depth;
    }

    // At the horizon the quiescence search takes over.
    if (depth <= 0) {
        st.quiesceRootPly = hist.ply;
        const int16_t score = Quiesce(alpha, beta, slot, probe);
        MarkQuiescence(*slot);
        return score;
    }

    // An interior node.
    ++st.interiorNodes;
    st.nodeCount = nodeStart + 1;

    // The node's static score, computed once when a pruning needs it.
    int staticScore = kNoStaticScore;
    auto nodeStaticScore = [&]() -> int {
        if (staticScore == kNoStaticScore) staticScore = StaticScore();
        return staticScore;
    };

    // Whether the side to move is better off by the static score than two plies before, on this
    // line (the improving reductions, a switch; taken as true when either score is unknown).
    bool improving = true;
    if (cfg.improvingReductions) {
        const int i = ply - st.rootPly;
        const int here = inCheck ? kNoStaticScore : nodeStaticScore();
        if (i >= 0 && i <= kMaxSearchPly) st.staticAt[i] = here;
        if (here != kNoStaticScore && i >= 2 && i <= kMaxSearchPly &&
            st.staticAt[i - 2] != kNoStaticScore)
            improving = here > st.staticAt[i - 2];
    }

    // Reverse futility pruning (a switch): near the horizon, a static score above beta by a
    // margin per ply is taken to hold.
    if (cfg.reverseFutility && depth <= 3 && !inCheck && beta > -kMateBound && beta < kMateBound) {
        const int margin = kFutilityMargin * depth;
        const int stand = nodeStaticScore();
        if (stand - margin >= beta) return static_cast<int16_t>(stand - margin);
    }

    // Razoring (a switch): at depth 2 or less, a static score so far below alpha that no quiet
    // move is likely to make it up is tested by the quiescence search with a null window at
    // alpha; a result at or below alpha is the node's.
    if (cfg.razoring && depth <= 2 && !inCheck && alpha > -kMateBound && alpha < kMateBound &&
        nodeStaticScore() + RazorMargin(depth) <= alpha) {
        st.quiesceRootPly = hist.ply;
        PathMove* leaf = nullptr;
        const int16_t score = Quiesce(alpha, alpha + 1, &leaf, probe);
        ReleasePath(leaf);
        if (st.aborted) return 0;
        if (score <= alpha) return score;
    }

    // Null-move pruning (a switch): when passing still leaves the side to move at or above beta
    // in a shallower search, a move would too. Not in check, not after a pass, not in a mate
    // window, and only with a piece besides pawns and king (in pawn endings passing is often
    // better than any move: zugzwang).
    if (cfg.nullMove && depth >= 3 && !inCheck && beta < kMateBound && beta > -kMateBound &&
        ply > 0 && hist.moveHistory[ply - 1].from != 0 && HasPieces(pos.sideToMove) &&
        nodeStaticScore() >= beta) {
        // The deeper null move (a switch): three plies and a quarter of the depth. The
        // null-move margin (another): a ply more per kNullMarginStep of the static score above
        // beta, at most kNullMarginPlies, leaving at least the quiescence search.
        int reduction = cfg.deeperNullMove ? NullMoveReduction(depth) : depth > 6 ? 3 : 2;
        if (cfg.nullMoveMargin) {
            const int extra = (nodeStaticScore() - beta) / kNullMarginStep;
            reduction += extra < kNullMarginPlies ? extra : kNullMarginPlies;
            if (reduction > depth - 1) reduction = depth - 1;
        }
        MakeNullMove();
        PathMove* child = nullptr;
        const int score = -AlphaBeta(depth - 1 - reduction, -beta, -beta + 1, &child);
        UnmakeNullMove();
        ReleasePath(child);
        if (st.aborted) return 0;
        if (score >= beta) return static_cast<int16_t>(score >= kMateBound ? beta : score);
    }

    // Internal iterative reduction (a switch): a node that has neither a move of the previous
    // iteration's line nor a stored one is likely new to the search, and its order is poor; it is
    // searched a ply less, and a later iteration searches it again with a move to start from.
    if (cfg.internalReduction && depth >= kInternalReductionDepth && !(tt.ref && *slot) &&
        probe.depth < 0)
        --depth;

    int best = -kInfinity;
    Move bestMove;
    bool first = true;
    Move* list = nullptr;
    int searched = 0;  // moves searched at this node, for the late-move reductions

    // Pruning of quiet moves near the horizon (switches): not in check and not in a mate window;
    // futility needs the static score.
    const bool quietPruning = (cfg.futilityPruning || cfg.moveCountPruning) &&
                              depth <= kPruningDepth && !inCheck && alpha > -kMateBound &&
                              alpha < kMateBound;
    const int futileBelow = quietPruning && cfg.futilityPruning
                                ? nodeStaticScore() + kMoveFutilityBase + kMoveFutilityStep * depth
                                : -kInfinity;
    const int countLimit = cfg.moveCountPruning ? MoveCountLimit(depth) : kMoveBufferSize;
    // The exchange pruning near the horizon (a switch): not in check and not in a mate window.
    const bool exchangePruning = cfg.shallowSeePruning && depth <= kPruningDepth && !inCheck &&
                                 alpha > -kMateBound && alpha < kMateBound;
    const uint16_t* pieceValue = evalState.pieceValue;
    // The quiet moves searched at the node, for the history order's scores.
    constexpr int kTrackedQuiets = 64;
    Move quietsTried[kTrackedQuiets];
    int quietCount = 0;

    // Searches one move at this node; returns true on a cut-off.
    auto searchMove = [&](const Move& x) -> bool {
        // A later move that loses material by static exchange, beyond a margin that grows with
        // the depth (a capture by kCaptureExchangeStep a ply, a quiet move by kQuietExchangeStep
        // a ply squared), is skipped unless it gives check. Promotions are kept, and so is a
        // capture of a piece worth at least the mover, which loses nothing.
        bool losing = false;
        if (exchangePruning && !first && best > -kMateBound && !(x.kind & Promotion)) {
            const bool capture = (x.kind & Capture) != 0;
            if (!capture || pieceValue[pos.board[x.from]] > pieceValue[x.captured & 127]) {
                const int limit =
                    capture ? -kCaptureExchangeStep * depth : -kQuietExchangeStep * depth * depth;
                losing = StaticExchange(x) < limit;
            }
        }
        MakeMove(x);
        bool newBest = false;
        const bool quiet = !(x.kind & (Capture | Promotion));
        // Whether the move gives check, found when first asked (the pruning and the reductions
        // both ask).
        int check = -1;
        auto givesCheck = [&]() {
            if (check < 0)
                check = IsSquareAttacked(pos.kingSquare[pos.sideToMove], 1 - pos.sideToMove);
            return check != 0;
        };
        // A late quiet move that gives no check is skipped when it comes after the count, or
        // when the static score with the margin stays at or below alpha.
        if (((!first && quietPruning && quiet && best > -kMateBound &&
              (searched >= countLimit || futileBelow <= alpha)) ||
             losing) &&
            !givesCheck()) {
            UnmakeMove();
            ++searched;
            return false;
        }
        if (first) {
            PathMove* node = NewPathMove();
            *slot = node;
            best = -AlphaBeta(depth - 1, -beta, -alpha, &node->next);
            newBest = true;
            first = false;
        } else {
            PathMove* child = nullptr;
            int score;
            // Late-move reductions (a switch): a quiet move late in the order that neither
            // escapes nor gives check is first searched a ply less; only if it beats alpha
            // there is it searched to the full depth. The growing ones (another switch) leave
            // the killers alone and reduce more (LateMoveReduction).
            // The logarithmic ones (another) reduce by LogReduction, less for a killer and in
            // an open window.
            int reduction = 0;
            if (reductions && depth >= 3 && searched >= 3 && !inCheck && quiet &&
                !(cfg.growingReductions && IsKiller(ply - st.rootPly, x)) && !givesCheck()) {
                reduction = cfg.logReductions
                                ? LogReduction(depth, searched, IsKiller(ply - st.rootPly, x),
                                               beta - alpha > 1)
                                : LateMoveReduction(depth, searched, cfg.growingReductions);
                // The improving reductions (a switch): a ply more where the static score has not
                // risen since the side's last move, within the depth less two.
                if (cfg.improvingReductions && !improving && reduction < depth - 2) ++reduction;
                // The history reductions (a switch, with the logarithmic ones): a ply less per
                // kHistoryReductionStep of the move's history-order score, a ply more per step
                // below zero, within 0 and the depth less two.
                if (cfg.historyReductions && cfg.logReductions) {
                    reduction -=
                        quietHistory[1 - pos.sideToMove][x.from][x.to] / kHistoryReductionStep;
                    if (reduction > depth - 2) reduction = depth - 2;
                    if (reduction < 0) reduction = 0;
                }
            }
            if (reduction > 0) {
                score = -AlphaBeta(depth - 1 - reduction, -alpha - 1, -alpha, &child);
                if (score > alpha && !st.aborted) {
                    ReleasePath(child);
                    child = nullptr;
                    score = -AlphaBeta(depth - 1, -alpha - 1, -alpha, &child);
                }
            } else {
                score = -AlphaBeta(depth - 1, -alpha - 1, -alpha, &child);
            }
            if (score > best) {
                FreePath((*slot)->next);
                (*slot)->next = child;
                // The open-window search again: from the score up, or with the narrow
                // research (a switch) only for a move that beat alpha, in the node's window.
                if (score >= beta)
                    best = score;
                else if (!cfg.narrowResearch)
                    best = -AlphaBeta(depth - 1, -kInfinity, -score, &(*slot)->next);
                else if (score > alpha)
                    best = -AlphaBeta(depth - 1, -beta, -alpha, &(*slot)->next);
                else
                    best = score;
                newBest = true;
            } else {
                ReleasePath(child);
            }
        }
        UnmakeMove();
        ++searched;
        if (quiet && cfg.historyOrder && quietCount < kTrackedQuiets) quietsTried[quietCount++] = x;
        if (newBest) {
            (*slot)->move = x;
            (*slot)->context = CurrentMoveContext(pos.board[x.from]);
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
    if (tt.ref && *slot) {
        PathMove* p = *slot;
        // The line is followed deeper: its quiescence mark comes off again.
        if (p->mark == kQuiescenceStart) p->mark = kQuiescenceEnded;
        r = p->move;
        haveR = true;
        MakeMove(r);
        best = -AlphaBeta(depth - 1, -beta, -alpha, &p->next);
        UnmakeMove();
        if (st.aborted) return 0;
        bestMove = r;
        first = false;
        ++searched;
        if (best >= beta)
            cut = true;
        else if (best > alpha)
            alpha = best;
    } else {
        EmptySlot(slot);
    }

    // Then the table's move.
    Move t;
    bool haveT = false;
    if (!cut && tt.ttMove && probe.depth >= 0 && !(haveR && SameMove(probe.move, r))) {
        t = probe.move;
        haveT = true;
        cut = searchMove(t);
    }

    // Then the generated moves, in the order of the pickers.
    uint8_t n = 0;
    if (!cut) {
        GenerateMoves(&list, &n);
        if (n == 0) {
            ++st.leafNodes;
            --st.interiorNodes;
            return IsSquareAttacked(pos.kingSquare[pos.sideToMove], 1 - pos.sideToMove)
                       ? MatedScore()
                       : 0;
        }
        const Move* skip1 = haveR ? &r : nullptr;
        const Move* skip2 = haveT ? &t : nullptr;
        if (cfg.historyOrder) {
            cut = cfg.killerMoves ? SearchKeyed<true, true>(list, n, skip1, skip2, searchMove)
                                  : SearchKeyed<false, true>(list, n, skip1, skip2, searchMove);
        } else if (cfg.killerMoves) {
            if (depth <= 2) {
                cut = SearchKeyed<true, false>(list, n, skip1, skip2, searchMove);
            } else {
                MovePicker picker;
                StartPicking(picker, list, n);
                cut = SearchPicked<true>(picker, skip1, skip2, searchMove, list, n);
            }
        } else if (depth <= 2) {
            cut = SearchKeyed<false, false>(list, n, skip1, skip2, searchMove);
        } else {
            MovePicker picker;
            StartPicking(picker, list, n);
            cut = SearchPicked<false>(picker, skip1, skip2, searchMove, list, n);
        }
    }

    // Release the list, learn the best move, store the result.
    if (n != 0) FreeMoveList(list);
    if (st.aborted) return 0;  // an unfinished result is neither learnt nor stored
    AddHistory(bestMove, depth);
    if (best >= beta && !(bestMove.kind & (Capture | Promotion))) {
        if (cfg.killerMoves) RecordKiller(ply - st.rootPly, bestMove);
        if (cfg.counterMoves && ply > 0) RecordCounterMove(hist.moveHistory[ply - 1], bestMove);
        if (cfg.historyOrder)
            UpdateQuietHistory(pos.sideToMove, bestMove, quietsTried, quietCount, depth);
        if (cfg.historyOrder && cfg.continuationHistory)
            UpdateContinuationHistory(pos.sideToMove, PreviousContSlot(), bestMove, quietsTried,
                                      quietCount, depth);
    }
    if (tt.transpo) {
        const int flag = best <= alpha0 ? kBoundUpper : best >= beta ? kBoundLower : kBoundExact;
        StoreTransTable(hist.hashKeys[ply], depth, flag, best, bestMove, st.nodeCount - nodeStart,
                        ply, st.startPly);
    }
    return static_cast<int16_t>(best);
}
