// The root: iterative deepening over the root moves, the reports of its progress, and the
// search's limits in and result out.

#include <utility>

#include "eval/eval.h"
#include "hash/hash.h"
#include "platform/platform.h"
#include "search/internal.h"
#include "search/search.h"
#include "settings/settings.h"
#include "worker/worker.h"

RootExclusions rootExclusions;

bool IsExcluded(const RootExclusions& excluded, const Move& m) {
    for (int i = 0; i < excluded.count; ++i)
        if (SameMove(excluded.moves[i], m)) return true;
    return false;
}

// ---- Reports ----

void ReportTableMove(Worker& w, SearchNote note, const Move& m) {
    const SearchReporter& reporter = w.search.limits.reporter;
    if (reporter.note == nullptr) return;
    NoteReport r;
    r.note = note;
    r.move = m;
    r.context = CurrentMoveContext(w.pos, w.roles, w.pos.board[m.from]);
    r.options = reporter.options;
    reporter.note(r);
}

namespace {
void ReportNote(Worker& w, SearchNote note, uint32_t count = 0) {
    const SearchReporter& reporter = w.search.limits.reporter;
    if (reporter.note == nullptr) return;
    NoteReport r;
    r.note = note;
    r.count = count;
    r.options = reporter.options;
    reporter.note(r);
}

// Reports the line of the root move in the given slot (0: the best) at depth d with the score
// to the hook (line or newBest), when the thinking is asked for. bound: 1 when the score is
// only a lower bound (the search failed high), -1 an upper bound.
void ReportLine(Worker& w, void (*hook)(const LineReport&), int d, int score, int slot = 0,
                int bound = 0) {
    const SearchState& st = w.search;
    if (hook == nullptr || !st.limits.post) return;
    LineReport r;
    r.depth = d;
    r.score = score;
    if (score >= kMateBound) {
        r.mate = 1;
        r.mateMoves = (kMateScore - score + 1) / 2;
    } else if (score <= -kMateBound) {
        r.mate = -1;
        r.mateMoves = (kMateScore + score) / 2;
    }
    r.rank = slot + 1;
    r.bound = bound;
    ReadElapsed(w, &r.elapsedMs, &r.centiseconds);
    const uint64_t helpers = HelperNodes();
    r.nodes = st.nodeCount + helpers;
    r.searchedNodes = SearchedNodes(w) + helpers;
    r.selectiveDepth = st.deepestPly - st.startPly;
    if (r.selectiveDepth < d) r.selectiveDepth = d;
    r.mateFound = st.mateFound != 0;
    r.line = st.rootPaths[slot];
    r.options = st.limits.reporter.options;
    hook(r);
}

void ReportThinkingLine(Worker& w, int d, int score, int slot = 0, int bound = 0) {
    ReportLine(w, w.search.limits.reporter.line, d, score, slot, bound);
}

// The progress report before a root move's search, once the search has run a second, at most
// twice a second.
void ReportCurrentMove(Worker& w, int d, const Move& m, int number) {
    SearchState& st = w.search;
    const SearchReporter& reporter = st.limits.reporter;
    if (reporter.progress == nullptr || !st.limits.post) return;
    const uint32_t now = NowMs(w);
    if (now - st.startMs < 1000 || now - st.lastCurrMoveMs < 500) return;
    st.lastCurrMoveMs = now;
    ProgressReport r;
    r.depth = d;
    r.move = m;
    r.number = number;
    r.options = reporter.options;
    reporter.progress(r);
}

// Copies the path into the result's line, as far as its moves are legal one after another.
void KeepLine(Worker& w, const PathMove* path, SearchResult* out) {
    int played = 0;
    for (const PathMove* p = path; p != nullptr && played < kMaxSearchPly; p = p->next) {
        Move* list = nullptr;
        uint8_t count = 0;
        GenerateMoves(w, &list, &count);
        bool legal = false;
        for (int i = 0; i < count && !legal; ++i) legal = SameMove(list[i], p->move);
        if (count > 0) FreeMoveList(w, list);
        if (!legal) break;
        out->pv[played++] = p->move;
        MakeMove(w, p->move);
    }
    out->pvLength = played;
    for (int i = 0; i < played; ++i) UnmakeMove(w);
}

// Moves the root move at i, with its path, to the front of the slot at first (first <= i).
void MoveToSlot(Worker& w, Move* list, int i, int first) {
    const Move m = list[i];
    PathMove* p = w.search.rootPaths[i];
    for (int j = i; j > first; --j) {
        list[j] = list[j - 1];
        w.search.rootPaths[j] = w.search.rootPaths[j - 1];
    }
    list[first] = m;
    w.search.rootPaths[first] = p;
}
// Sorts the first `lines` root slots (moves, paths, scores: slot 0's in best, the others' in
// scores) by falling score, equal scores keeping their order; true when any slot moved.
bool OrderLinesByScore(Worker& w, Move* list, int lines, int16_t& best, int16_t* scores) {
    SearchState& st = w.search;
    auto scoreOf = [&](int slot) -> int16_t& { return slot == 0 ? best : scores[slot]; };
    bool moved = false;
    for (int i = 1; i < lines; ++i)
        for (int j = i; j > 0 && scoreOf(j) > scoreOf(j - 1); --j) {
            std::swap(list[j], list[j - 1]);
            std::swap(st.rootPaths[j], st.rootPaths[j - 1]);
            std::swap(scoreOf(j), scoreOf(j - 1));
            moved = true;
        }
    return moved;
}
}  // namespace

void AdjustBudget(Worker& w, BudgetState& b, int d, const Move& bestMove, int score) {
    SearchState& st = w.search;
    const bool changed = b.started && !SameMove(bestMove, b.lastBest);
    const bool dropped = b.started && score < b.lastScore - kScoreDrop;
    b.stable = b.started && !changed ? b.stable + 1 : 0;
    b.lastBest = bestMove;
    b.lastScore = score;
    b.started = true;
    if (st.limits.analysis || st.helper != 0 || st.hardLimitMs <= 0 || d < 4) return;
    if (st.moveTimeMs != b.lastSet) b.base = st.moveTimeMs;
    // A fixed time per move (UCI's "movetime", protocol 2's "st") has its hard limit at the
    // budget: it is spent as asked, neither cut short nor extended.
    if (b.base >= st.hardLimitMs) return;
    int factor = changed ? 160 : b.stable >= 3 ? 75 : 100;
    if (dropped) factor += 40;
    long long ms = static_cast<long long>(b.base) * factor / 100;
    if (ms > st.hardLimitMs) ms = st.hardLimitMs;
    st.moveTimeMs = static_cast<int32_t>(ms);
    b.lastSet = st.moveTimeMs;
}

void Think(Worker& w, const SearchLimits& requested, SearchResult* out) {
    SearchState& st = w.search;
    // The search reads its limits from its own state, where an interface may change them while
    // it runs (a ponder search that becomes a timed one).
    st.limits = requested;
    const SearchLimits& limits = st.limits;
    st.moveTimeMs = limits.moveTimeMs;
    st.hardLimitMs = limits.hardLimitMs;
    // The settings choose the engine: its own search, or the played one.
    st.played = settings.playedEngine != 0;
    if (st.played) FullPieceValues(w, st.pieceValue);
    int16_t (*const searchChild)(Worker&, int, int, int, PathMove**) =
        st.played ? PlayedAlphaBeta : AlphaBeta;
    *out = SearchResult{};
    out->score = limits.previousScore;
    const int depthLimit = limits.depth;
    // Fresh counters, clock and paths for this search.
    st.startMs = NowMs(w);
    w.moveStats.generatorCalls = 0;
    w.moveStats.generatedMoves = 0;
    st.mateFound = 0;
    st.aborted = 0;
    st.deepestPly = w.hist.ply;
    st.lastCurrMoveMs = st.startMs;
    if (st.gameOver) {
        st.stopSearch = 1;
        st.gameOver = 0;
    } else {
        st.stopSearch = 0;
    }
    st.startTime = NowSeconds(w);
    st.lastIterationSeconds = 0.0;
    for (auto& p : st.rootPaths) EmptySlot(w, &p);
    st.nodeCount = st.interiorNodes = st.leafNodes = st.quiesNodes = st.creditedNodes = 0;
    st.pollCountdown = NodesToNextPoll(w);
    w.tt.ttReads = w.tt.ttHits = w.tt.ttWrites = w.tt.ttCollisions = w.tt.ttIllegalMoves = 0;
    st.rootPly = w.hist.ply;

    // Depth 0: one quiescence search at the root, no move.
    if (depthLimit == 0) {
        PrepareEvalTables(w);
        st.quiesceRootPly = w.hist.ply;
        if (st.played)
            PlayedQuiesce(w, -kInfinity, kInfinity, &st.rootPaths[0], NotProbed());
        else
            Quiesce(w, -kInfinity, kInfinity, &st.rootPaths[0], NotProbed());
        EmptySlot(w, &st.rootPaths[0]);
        return;
    }

    // The root: mate distances count from here; fresh history counters and tables; the moves.
    st.startPly = w.hist.ply;
    int limit = depthLimit > 96 ? 96 : depthLimit;
    if (searchCaps.depthCap > 0 && limit > searchCaps.depthCap) limit = searchCaps.depthCap;
    // Statistics are the search's own thread's.
    const bool report = settings.showHashStats && st.helper == 0;
    if (w.tt.transpo && report && !st.gameOver && limits.reporter.note != nullptr)
        ReportNote(w, SearchNote::TableFill, CountFilledSlots(w));
    ClearHistoryTable(w);
    if (st.played) {
        ClearKillerMoves(w);
        ClearCounterMoves(w);
        ClearEvalCache(w);
        AgeQuietHistory(w);
    }
    st.staticAt[0] = kNoStaticScore;  // the root is scored by no interior node
    PrepareEvalTables(w);
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateMoves(w, &list, &n);
    const RootExclusions* excluded = limits.analysis ? limits.excluded : nullptr;
    const bool leaveOut = excluded != nullptr && excluded->count > 0;
    const RootExclusions* only = limits.only;
    if ((leaveOut || only != nullptr) && n > 0) {
        int kept = 0;
        for (int i = 0; i < n; ++i)
            if ((!leaveOut || !IsExcluded(*excluded, list[i])) &&
                (only == nullptr || IsExcluded(*only, list[i])))
                list[kept++] = list[i];
        if (kept == 0) {
            // Every move is excluded: there is nothing to analyse, and the position is no mate.
            FreeMoveList(w, list);
            out->end = SearchEnd::AllExcluded;
            return;
        }
        n = static_cast<uint8_t>(kept);
    }

    // No legal move: mate or stalemate, for the shell to announce.
    if (n == 0) {
        const int side = w.pos.sideToMove;
        out->end = SearchEnd::NoLegalMove;
        out->inCheck = IsSquareAttacked(w, w.pos.kingSquare[side], 1 - side);
        st.gameOver = 1;
        return;
    }

    // Order the root moves, the table's move first, and give each its path.
    SortRootMoves(w, list, n);
    if (w.tt.transpo) {
        TtResult r = ProbeTransTable(w, w.hist.hashKeys[w.hist.ply], w.hist.ply, st.startPly);
        if (r.depth >= 0) {
            if (!CheckTtMove(w, r.move)) {
                ReportTableMove(w, SearchNote::RootTableMove, r.move);
                ++w.tt.ttIllegalMoves;
            } else if (w.tt.ttMove) {
                for (int j = 1; j < n; ++j) {
                    if (SameMove(list[j], r.move)) {
                        const Move m = list[j];
                        for (int k = j; k > 0; --k) list[k] = list[k - 1];
                        list[0] = m;
                        break;
                    }
                }
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        PathMove* p = NewPathMove(w);
        p->move = list[i];
        p->context = CurrentMoveContext(w.pos, w.roles, w.pos.board[list[i].from]);
        st.rootPaths[i] = p;
    }

    // Iterations. Each root move slot below lines holds one line: the best move of the moves
    // from the slot on goes to its front, so that with one line (the default) the best move is
    // found among all of them.
    const int pawn = (st.played ? st.pieceValue : w.evalState.pieceValue)[kWhitePawn];
    const int lines = limits.multiPv <= 1 ? 1 : (limits.multiPv < n ? limits.multiPv : n);
    int16_t lineScores[kRootSlots] = {};
    int16_t& best = out->score;
    // The helper threads start from the root as it is now, its moves listed and ordered. A
    // search to a node count runs on this thread alone: the limit is kept to the node, and the
    // same count gives the same move whatever the number of threads.
    const int threads = st.helper == 0 && limits.nodes == 0 ? SearchThreadCount() : 1;
    if (threads > 1) StartHelpers(w, threads - 1, limits);
    BudgetState budget;
    int d = 1;
    for (; d <= limit; ++d) {
        if (st.helper != 0 && HelperSkipsDepth(st.helper, d)) continue;
        ++st.nodeCount;
        ++st.interiorNodes;
        if (DeadlineReached(w)) {
            if (d == 1) best = 0;
            break;
        }
        for (int slot = 0; slot < lines; ++slot) {
            if (slot > 0 && (st.stopSearch || st.aborted)) break;
            int16_t& slotBest = slot == 0 ? best : lineScores[slot];
            for (int i = slot; i < n; ++i) {
                ReportCurrentMove(w, d, list[i], i + 1);
                MakeMove(w, list[i]);
                bool newBest = false;  // a later root move beat the best: it goes to the front
                if (i == slot) {
                    int alpha = -kInfinity, beta = kInfinity;
                    // A window a pawn either side of the last score; the played search opens
                    // it fully around a mate score, where a window reaching past the mate bound
                    // would let its null move and pruning, which keep out of mate windows, cut
                    // the mating line off (a mate in two then stayed unseen at any depth).
                    const bool mateScore = slotBest >= kMateBound || slotBest <= -kMateBound;
                    if (d > 1 && !(st.played && mateScore)) {
                        alpha = static_cast<int16_t>(slotBest - pawn);
                        beta = static_cast<int16_t>(slotBest + pawn);
                    }
                    const bool stoppedBefore = st.stopSearch != 0;
                    PathMove** path = &st.rootPaths[slot]->next;
                    const int16_t before = slotBest;
                    const int s = -searchChild(w, d - 1, -beta, -alpha, path);
                    if (st.aborted) {
                        // An interrupted search has no score: the last complete result stands.
                    } else if (s > alpha && s < beta) {
                        slotBest = static_cast<int16_t>(s);
                        ReportThinkingLine(w, d, s, slot);
                    } else if (s <= alpha) {
                        ReportThinkingLine(w, d, s, slot, -1);
                        slotBest =
                            static_cast<int16_t>(-searchChild(w, d - 1, -s, kInfinity, path));
                    } else {
                        ReportThinkingLine(w, d, s, slot, 1);
                        slotBest =
                            static_cast<int16_t>(-searchChild(w, d - 1, -kInfinity, -s, path));
                    }
                    if (st.aborted) slotBest = before;
                    if (stoppedBefore) slotBest = 0;
                } else {
                    PathMove** path = &st.rootPaths[i]->next;
                    const int s = -searchChild(w, d - 1, -slotBest - 1, -slotBest, path);
                    if (s > slotBest && !st.stopSearch && !st.aborted) {
                        const int16_t before = slotBest;
                        slotBest =
                            static_cast<int16_t>(-searchChild(w, d - 1, -kInfinity, -s, path));
                        if (st.aborted) {
                            slotBest = before;
                        } else {
                            newBest = true;
                        }
                    }
                }
                UnmakeMove(w);
                if (newBest) {
                    MoveToSlot(w, list, i, slot);
                    // Every change of the best move is reported (an interface may show each, so
                    // that the last line it shows is the move played).
                    ReportLine(w, limits.reporter.newBest, d, slotBest, slot);
                }
                if (st.aborted) break;
                if (DeadlineReached(w)) st.stopSearch = 1;
                if (st.stopSearch) break;
                if (slot == 0 && best == kMateScore - d) {
                    if (limits.analysis || lines > 1) {
                        st.mateFound = 1;
                    } else {
                        if (limits.post) ReportNote(w, SearchNote::ShortestMate);
                        out->end = SearchEnd::MateFound;
                        st.stopSearch = 1;
                        break;
                    }
                }
            }
        }
        st.lastIterationSeconds = NowSeconds(w) - st.startTime;
        if (st.aborted) break;
        // The played search's lines, each searched in its own window with reductions and
        // pruning, can score a later line above an earlier one: after a whole iteration the lines
        // are put in the order of their scores (and shown again in it when that changed).
        if (st.played && lines > 1 && !st.stopSearch &&
            OrderLinesByScore(w, list, lines, best, lineScores))
            for (int slot = 0; slot < lines; ++slot)
                ReportThinkingLine(w, d, slot == 0 ? best : lineScores[slot], slot);
        if (!(list[0].kind & Capture)) {
            uint16_t& h = w.historyTable[w.pos.sideToMove][list[0].from][list[0].to];
            h = static_cast<uint16_t>(h + (d < 16 ? (1u << d) : 0u));
        }
        if (!limits.analysis && lines == 1 && best <= -kMateBound) {
            if (limits.post) ReportNote(w, SearchNote::BestValueLoses);
            out->end = SearchEnd::Lost;
            st.stopSearch = 1;
            break;
        }
        if (st.played) AdjustBudget(w, budget, d, list[0], best);
        if (DeadlineReached(w)) st.stopSearch = 1;
        // The played engine's soft time stop: an iteration takes several times the last one, so
        // none is begun after half the budget; it would be cut off at the deadline unfinished. A
        // fixed time per move is spent in full: the interface waits for it whatever the move is.
        if (st.played && !limits.analysis && !limits.fixedTime &&
            static_cast<int64_t>(NowMs(w) - st.startMs) * 2 >= st.moveTimeMs)
            st.stopSearch = 1;
        if (st.stopSearch) break;
    }

    // End: the helpers stop with the search and are joined before its move is given.
    const uint64_t helperNodes = threads > 1 ? StopHelpers() : 0;
    Move* const result = &out->move;
    *result = list[0];
    out->depth = d > limit ? limit : d;
    if (st.aborted)
        out->end = SearchEnd::Stopped;
    else if (out->end == SearchEnd::DepthReached && d <= limit)
        out->end = SearchEnd::Budget;
    FreeMoveList(w, list);
    KeepLine(w, st.rootPaths[0], out);
    for (auto& p : st.rootPaths) EmptySlot(w, &p);
    const uint32_t totalNodes = st.nodeCount;
    st.nodeCount -= st.creditedNodes;
    out->nodes = st.nodeCount + helperNodes;
    FinalReport fin;
    fin.result = out;
    fin.statistics = report;
    if (report) {
        fin.nodes = st.nodeCount;
        fin.interiorNodes = st.interiorNodes;
        fin.leafNodes = st.leafNodes;
        fin.quiesNodes = st.quiesNodes;
        fin.seconds = st.lastIterationSeconds;
        fin.generatedMoves = w.moveStats.generatedMoves;
        fin.generatorCalls = w.moveStats.generatorCalls;
    }
    if (w.tt.transpo) {
        StoreTransTable(w, w.hist.hashKeys[w.hist.ply], d - 1, kBoundExact, best, *result,
                        totalNodes, w.hist.ply, st.startPly);
        fin.table = true;
        if (report) {
            fin.filled = CountFilledSlots(w);
            fin.slots = uint64_t{2} << w.tt.nrTtBits;
            fin.reads = w.tt.ttReads;
            fin.hits = w.tt.ttHits;
            fin.writes = w.tt.ttWrites;
            fin.collisions = w.tt.ttCollisions;
        }
        fin.illegalMoves = static_cast<int>(w.tt.ttIllegalMoves);
    }
    fin.options = limits.reporter.options;
    if (limits.reporter.finished != nullptr) limits.reporter.finished(fin);
}
