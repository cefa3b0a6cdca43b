// Iterative deepening, alpha-beta, quiescence, move ordering, time and the search's reports.
#pragma once
#include <cstdint>

#include "board/board.h"
#include "hash/hash.h"
#include "movegen/movegen.h"

constexpr int kRootSlots = 256;  // one path per root move; a list holds at most 255 moves
constexpr int kInfinity = 16000;
// No static score computed (yet) for a node.
constexpr int kNoStaticScore = -kInfinity - 1;
constexpr int kMateScore = 10000;

// A set of root moves: those an analysis leaves out (the protocol's "exclude"; empty in a game),
// or the only ones a search may play (UCI's "searchmoves").
struct RootExclusions {
    Move moves[kMoveBufferSize];
    int count = 0;
};
extern RootExclusions rootExclusions;

// ---- What a search reports ----
// The search hands its progress to the front end that started it as plain data; the front end
// writes its own lines. Every hook may be null: the search then gathers nothing for it (it reads
// no clock for it either). Only the thread that runs the search reports; its helpers never do.
// Each report hands back the reporter's options, which the front end defines for its own hooks.

// A root move's line: after its search in an iteration, after a search that ended outside its
// window (then the score is only a bound), or when it became the best move.
struct LineReport {
    int depth = 0;       // the iteration
    int score = 0;       // from the side to move's point of view
    int mate = 0;        // 1: the score is a mate for the side to move, -1 against it, 0 neither
    int mateMoves = 0;   // the moves to that mate
    int rank = 1;        // 1 for the best line, 2 and up for the further lines of several
    int bound = 0;       // 1: only a lower bound (the search failed high), -1 an upper bound
    uint64_t nodes = 0;  // every node counted so far, of every thread of the search
    uint64_t searchedNodes = 0;  // the same less the nodes that table hits credit
    // The time since the search began, from one reading of the clock: in milliseconds (from
    // the start in milliseconds) and in centiseconds (from the start in seconds).
    uint32_t elapsedMs = 0;
    int centiseconds = 0;
    int selectiveDepth = 0;  // the deepest ply a node of the search stood at, at least depth
    bool mateFound = false;  // an analysis has found the shortest mate
    const PathMove* line = nullptr;  // the root move and the line below it
    uint8_t options = 0;
};

// A root move's search begins (at most twice a second, once the search has run a second).
struct ProgressReport {
    int depth = 0;
    Move move;
    int number = 0;  // its place in the root move list, from 1
    uint8_t options = 0;
};

// What the search noticed that is no part of its result.
enum class SearchNote : uint8_t {
    TableFill,       // before the search: the table's filled slots (count)
    RootTableMove,   // the table's move for the root is no move of the position (move)
    TreeTableMove,   // the same for a node below the root (move)
    ShortestMate,    // the shortest mate was found: the search ends (in a game)
    BestValueLoses,  // every move loses: the search ends (in a game)
};
struct NoteReport {
    SearchNote note = SearchNote::TableFill;
    Move move;
    MoveTextContext context{};  // what the move's text depends on, in the node it belongs to
    uint32_t count = 0;
    uint8_t options = 0;
};

struct SearchResult;
// The end of a search that searched its root moves; the counts when statistics were asked for
// (the settings' showHashStats).
struct FinalReport {
    const SearchResult* result = nullptr;
    bool statistics = false;
    uint32_t nodes = 0, interiorNodes = 0, leafNodes = 0, quiesNodes = 0;
    double seconds = 0.0;  // the time of the iterations done
    bool table = false;    // the table was on; its counts follow
    uint32_t filled = 0, reads = 0, hits = 0, writes = 0, collisions = 0;
    uint64_t slots = 0;
    int illegalMoves = 0;  // table moves found to be no move of their position
    uint32_t generatedMoves = 0, generatorCalls = 0;
    uint8_t options = 0;
};

struct SearchReporter {
    void (*line)(const LineReport&) = nullptr;
    void (*newBest)(const LineReport&) = nullptr;  // another root move beat the best
    void (*progress)(const ProgressReport&) = nullptr;
    void (*note)(const NoteReport&) = nullptr;
    void (*finished)(const FinalReport&) = nullptr;
    uint8_t options = 0;
};

// What a search is asked to do. The shell fills it in from the game, the clock and the mode;
// the search reads nothing else of the shell's.
struct SearchLimits {
    int depth = 96;          // deepest iteration (at most 96); 0: one quiescence search at the root
    int32_t moveTimeMs = 0;  // budget: after it no root move or iteration is begun
    int32_t hardLimitMs = 0;  // the search is stopped at once after it (0: never)
    // A fixed time per move (UCI's "movetime", protocol 2's "st"): the interface asked for the
    // whole budget, so the soft time stop never ends the search before it.
    bool fixedTime = false;
    bool analysis = false;  // a mate found or a lost position does not end the search
    // Root moves left out, in analysis only (nullptr: none).
    const RootExclusions* excluded = nullptr;
    int16_t previousScore = 0;  // the last search's score: the result until an iteration gives one
    // Whether the thinking is reported (lines, progress, the reason for an early end); an
    // interface may change it while the search runs.
    bool post = true;
    // Where the search's reports go: the front end that started it installs its own.
    SearchReporter reporter;
    // Limits the interfaces give beyond the game clock (all off by default).
    uint32_t nodes = 0;  // the search is stopped once it has counted this many nodes (0: never)
    // The only root moves searched (nullptr: all of them), whether a game or an analysis.
    const RootExclusions* only = nullptr;
    // Root moves given a line and a score of their own, best first (1: the best move only). A
    // search of several lines runs to its limits: a mate or a lost position does not end it.
    int multiPv = 1;
};

// Why a search ended.
enum class SearchEnd : uint8_t {
    DepthReached,  // its last iteration was done
    Budget,        // the budget ran out between root moves
    Stopped,       // the hard limit or the interface stopped it in the middle of an iteration
    MateFound,     // the shortest mate was found (in a game)
    Lost,          // every move loses (in a game)
    NoLegalMove,   // mate or stalemate on the board: no move
    AllExcluded,   // an analysis with every root move excluded: no move
};

// What a search gives back; the shell decides what it means for the game.
struct SearchResult {
    Move move;           // the best root move; from = 0 when there is none
    int16_t score = 0;   // its score, from the side to move's point of view
    int depth = 0;       // the last iteration begun
    uint64_t nodes = 0;  // of every thread of the search
    SearchEnd end = SearchEnd::DepthReached;
    bool inCheck = false;  // for NoLegalMove: mate (in check) or stalemate
    // The principal line of the last finished iteration, beginning with move (its second move
    // is the reply the engine expects, for pondering).
    Move pv[kMaxSearchPly];
    int pvLength = 0;
};
// Per-search state and counters.
struct SearchState {
    int gameOver = 0;
    int stopSearch = 0;
    int mateFound = 0;
    uint16_t startPly = 0;   // root ply, from which mate distances are counted
    int rootPly = 0;         // actual root ply, for the depth bound of the quiescence search
    int quiesceRootPly = 0;  // ply at which the current quiescence search began
    uint32_t nodeCount = 0, interiorNodes = 0, leafNodes = 0, quiesNodes = 0, creditedNodes = 0;
    int threeFoldSeen = 0, fiftyMoveSeen = 0;
    uint32_t startMs = 0;
    double startTime = 0.0;
    double lastIterationSeconds = 0.0;
    PathMove* rootPaths[kRootSlots] = {};
    // Interruption: every kPollNodes nodes the search reads the clock against hardLimitMs (0 for
    // none) and calls interruptCheck; either can end it at once, which sets aborted. An aborted
    // search unwinds without storing anything and Think returns the best root move so far.
    int aborted = 0;
    int32_t hardLimitMs = 0;
    uint32_t pollCountdown = 0;
    // The running search's budget (DeadlineReached), from its limits; an interface may move it
    // while the search runs (UCI's "ponderhit" starts the clock of a search that pondered).
    int32_t moveTimeMs = 0;
    SearchLimits limits;          // what the running search was asked for
    int deepestPly = 0;           // the deepest ply a node of the running search stood at
    uint32_t lastCurrMoveMs = 0;  // when the last progress report was made
    // Whether the running search is the played one (the settings' played_engine when it began).
    bool played = false;
    // The played search's piece values (FullPieceValues at its root), indexed by piece code.
    uint16_t pieceValue[128] = {};
    // 0 in the thread that runs the search (it reports, reads the clock and the input, and
    // decides the move); 1 and up in its helper threads (see threads.cpp).
    int helper = 0;
    // The played search's static score of the interior node on the
    // current line at each ply below the root (kNoStaticScore in check or not known).
    int staticAt[kMaxSearchPly + 1] = {};
};

// Bounds that fuzzing and tests put on every search; never set in play, and kept apart from
// the per-search state so that the engine's resets leave them as they were set.
struct SearchCaps {
    int depthCap = 0;    // when above 0, no search goes deeper
    int quiesceCap = 0;  // when above 0, quiescence lines stop this many plies below the horizon
                         // instead of kMaxQuiescePly
};
extern SearchCaps searchCaps;

// True when the move is one of the set's.
bool IsExcluded(const RootExclusions& excluded, const Move& m);

// Nodes between two checks of the clock and the input while searching: a few microseconds of
// checking per millisecond or so of search.
constexpr uint32_t kPollNodes = 4096;
// Asked during a search whether it must end now (input that calls for it); the shell installs
// it, tests replace it. Never null.
extern bool (*interruptCheck)();
// Checks the node limit, the hard limit and interruptCheck and restarts the countdown; true once
// the search must end.
bool PollInterrupt(Worker& w);
// Nodes until the next poll: kPollNodes, or fewer when the node limit comes first.
uint32_t NodesToNextPoll(Worker& w);

// History counters per colour, [from][to], wrapping modulo 65536.
void ClearHistoryTable(Worker& w);

// The history order (the played search): a score per colour and quiet move, [from][to], that rises
// for a move that cut off and falls for the quiet moves tried before it at the node, by depth
// squared, drawn back towards 0 the further it is from it (it stays within +-kHistoryLimit). The
// quiet moves are tried in the order of these scores instead of by the moving piece. Halved at the
// start of every search.
constexpr int kHistoryLimit = 16384;
// ClearQuietHistory clears the scores only when a writer may have set one (the worker's
// quietHistoryUsed), since the engine clears them at every new game and set-up, which without
// the history order would clear 90 kB for nothing.
void AgeQuietHistory(Worker& w);
void ClearQuietHistory(Worker& w);
// The cut-off of the quiet move best at a node of the depth, after the quiet moves tried (best
// among them or not; at most n of them are read).
void UpdateQuietHistory(Worker& w, int side, const Move& best, const Move* tried, int n, int depth);

// The continuation history (the played search): a score like the history
// order's per colour, per the piece and target square of the move that led to the node, and per
// the piece and target square of the quiet reply; added to the history order's score of each
// quiet move. A slot is (kind - 1) * 64 + the target's bit index. Halved at the start of every
// search and cleared with the history order's scores.
constexpr int kContSlots = 6 * 64;
// The slot of a piece (any colour) arriving on a square; -1 for a code without a piece kind.
inline int ContSlot(PieceCode piece, Square to) {
    const int kind = KindIndex(piece);
    return kind >= 1 && kind <= 6 ? (kind - 1) * 64 + BitIndex(to) : -1;
}
// The cut-off as UpdateQuietHistory has it, in the scores of the continuation slot prev
// (nothing for -1); the pieces are read from the board of the node, before its moves.
void UpdateContinuationHistory(Worker& w, int side, int prev, const Move& best, const Move* tried,
                               int n, int depth);

// The evaluation cache (the played search): the full evaluation of the last
// position seen in each of kEvalCacheSize slots, so that a position scored again (a research, a
// transposition) is not evaluated again. The score depends on the position alone (its key
// covers the side to move, castling and en passant), within one search: cleared at the start of
// each.
constexpr int kEvalCacheSize = 1 << 15;
struct EvalCacheEntry {
    HashKey key;
    int16_t score = 0;
    int16_t filled = 0;
};
void ClearEvalCache(Worker& w);

// Killer moves (the played search): per ply below the root, the last two quiet moves that cut off
// there, the newer first (from = 0: none). Cleared at the start of every search.
constexpr int kKillerPlies = kMaxSearchPly;
void ClearKillerMoves(Worker& w);
// Records a quiet move that cut off at the ply (plies below the root).
void RecordKiller(Worker& w, int ply, const Move& m);

// Counter moves (the played search): per move [from][to] of the side that moved
// last, the quiet move that last cut off in reply to it (from = 0: none). Tried after the
// killers. Cleared at the start of every search.
void ClearCounterMoves(Worker& w);
// Records the quiet reply that cut off after prev (nothing after a null move).
void RecordCounterMove(Worker& w, const Move& prev, const Move& reply);

// The wall clock the search reads (ReadWallClock unless a test replaces it), as whole seconds
// and milliseconds.
extern void (*readClock)(long* seconds, int* millis);
// Clock: milliseconds (32-bit, wrapping) and seconds with fraction.
uint32_t NowMs(Worker& w);
double NowSeconds(Worker& w);
bool DeadlineReached(Worker& w);

// Positive when a comes first, negative when b comes first, 0 on a tie.
int CompareMoves(Worker& w, const Move& a, const Move& b);
void SiftMoveHeap(Worker& w, Move* list, int start, int last);
void SiftRootHeap(Worker& w, Move* list, int start, int last);
// Builds the selection heap below index 0 (nothing for fewer than four moves).
void BuildMoveHeap(Worker& w, Move* list, int n);
void SortRootMoves(Worker& w, Move* list, int n);
// The tree search's move selection over one list: StartPicking builds the heap, and each
// NextMove hands out the next move to try (false when none is left).
struct MovePicker {
    Move* list;
    int left;
};
void StartPicking(Worker& w, MovePicker& picker, Move* list, int n);
bool NextMove(Worker& w, MovePicker& picker, Move* move);

// The same selection for a node below which no history counter changes (quiescence): with the
// board and the last move's square fixed too, CompareMoves's order is one key per move, computed
// once. The heap holds key << 8 | index, runs the same comparisons as the heap of moves and so
// hands out the moves in the same order; the list itself is left as it is.
struct KeyedPicker {
    uint64_t entries[kMoveBufferSize];
    const Move* list;
    int left;
};
void StartKeyedPicking(Worker& w, KeyedPicker& picker, const Move* list, int n);
bool NextKeyedMove(KeyedPicker& picker, Move* move);
// The move NextKeyedMove would hand out next, without changing the heap; false when none is left.
bool PeekKeyedMove(const KeyedPicker& picker, Move* move);

// A TtResult whose depth is -2: not probed yet.
TtResult NotProbed();
// The quiescence search's static score of the node (mate, stalemate or -kInfinity in check
// aside), with the table's bound or value where it has one.
int16_t EvaluateLeaf(Worker& w, TtResult& probe);
int16_t Quiesce(Worker& w, int alpha, int beta, PathMove** slot, TtResult probe);
// The played quiescence search's list: the capture generator's list (with its
// check analysis of the position) less the king's moves that take nothing, unless in check,
// and less repeated king moves; the rest keeps its order. Returns the new count.
int KeepCapturesOnly(Worker& w, Move* list, int n);
// Static exchange evaluation of a move of the side to move (a capture, a promotion): the
// material it wins when both sides then take on its square with their least valuable piece
// while taking pays, pins left aside. By the evaluation's piece values.
int StaticExchange(Worker& w, const Move& m, const uint16_t* value);
// Material and piece-square balance from the side to move's point of view.
int16_t StaticScore(Worker& w);
// Deepest quiescence line, counted from the horizon node where the quiescence search began.
constexpr int kMaxQuiescePly = 16;
int16_t AlphaBeta(Worker& w, int depth, int alpha, int beta, PathMove** slot);
// The logarithmic late-move reduction: 0.75 + ln(depth) ln(searched) / 2.25 plies, one less for
// a killer move and one less in an open window, never below 0 nor leaving less than one ply.
int LogReduction(int depth, int searched, bool killer, bool openWindow);
// The deeper null move's reduction at a node of the depth: 3 plies and a quarter of the depth.
int NullMoveReduction(int depth);
// The time extension (the played search): after each iteration from the fourth on, the running
// search's budget is the interface's one times a factor: 1.6 when the best move changed in the
// iteration, 0.75 once it has stayed the same for three iterations, 1 otherwise, and 0.4 more
// when the score fell by more than kScoreDrop. Only in a game with a clock (a hard limit above
// the budget: not for a fixed time per move), never beyond the hard limit; a budget the interface
// sets while the search runs (UCI's "ponderhit") becomes the new base. Think keeps one BudgetState
// per search and calls AdjustBudget after every iteration.
struct BudgetState {
    int32_t base = 0, lastSet = -1;
    Move lastBest;
    int lastScore = 0, stable = 0;
    bool started = false;
};
constexpr int kScoreDrop = 30;
void AdjustBudget(Worker& w, BudgetState& b, int d, const Move& bestMove, int score);
void Think(Worker& w, const SearchLimits& limits, SearchResult* result);

// The parallel search: with the settings key threads above 1, Think runs that many threads
// less one beside its own. They search the same root with their own position, history, move
// lists and counters and share only the transposition table; each skips some iterations, so
// that they do not all search the same depth at once. They report nothing, read neither the
// clock nor the input, stop when the search stops and are joined before Think returns.
constexpr int kMaxThreads = 256;
// The thread count Think uses: the settings key, kept within 1 to kMaxThreads.
int SearchThreadCount();
// Stops and joins the helpers of the running search (nothing when none run): for a process
// that ends in the middle of a search (protocol 2's "quit" read while searching).
void StopSearchThreads();
