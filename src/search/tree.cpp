// The tree search: move ordering and the pickers, the leaf evaluation and quiescence, and
// fail-soft alpha-beta with the table.
#include <cstring>

#include "eval/eval.h"
#include "platform/platform.h"
#include "search/internal.h"
#include "search/search.h"
#include "settings/settings.h"
#include "shell/output.h"
#include "shell/shell.h"

SearchState search;
SearchCaps searchCaps;
uint16_t historyTable[2][kSquares][kSquares];

void ClearHistoryTable() {
    memset(historyTable, 0, sizeof historyTable);
}

// ---- Move ordering ----

int CompareMoves(const Move& a, const Move& b) {
    const Square last = hist.lastMoveTo;
    const bool ra = a.to == last, rb = b.to == last;
    if (ra != rb) return ra ? 1 : -1;
    if (!ra) {
        // The promotion piece first, then the piece taken: one comparison of the two as a pair.
        const int ka = a.promotion << 8 | a.captured, kb = b.promotion << 8 | b.captured;
        if (ka != kb) return ka > kb ? 1 : -1;
    }
    const PieceCode ma = pos.board[a.from], mb = pos.board[b.from];
    if (ma != mb) return ma < mb ? 1 : -1;
    const uint16_t ha = historyTable[pos.sideToMove][a.from][a.to];
    const uint16_t hb = historyTable[pos.sideToMove][b.from][b.to];
    if (ha != hb) return ha > hb ? 1 : -1;
    return 0;
}

namespace {
// The heap's mechanics, for a heap of moves and for the keyed heap alike. rises(a, b): a goes
// strictly before b. The element at start sinks below each child that rises over it; of two
// children the right one is taken only when it rises over the left.
template <typename T, typename Rises>
inline void SiftDown(T* h, int start, int last, Rises rises) {
    const T e = h[start];
    int i = start;
    for (;;) {
        int c = 2 * i + 1;
        if (c > last) break;
        if (c < last && rises(h[c + 1], h[c])) ++c;
        if (!rises(h[c], e)) break;
        h[i] = h[c];
        i = c;
    }
    h[i] = e;
}

// One step of the selection loop over a heap of left elements: the root is sifted over all of
// them and taken, and the last element fills its place.
template <typename T, typename Rises>
inline T TakeFirst(T* h, int& left, Rises rises) {
    const int t = --left;
    if (t > 0) SiftDown(h, 0, t, rises);
    const T first = h[0];
    if (t > 0) h[0] = h[t];
    return first;
}

// What TakeFirst would take next, without changing the heap (left > 0).
template <typename T, typename Rises>
inline T PeekFirst(const T* h, int left, Rises rises) {
    const int last = left - 1;
    if (last < 1) return h[0];
    int c = 1;
    if (c < last && rises(h[c + 1], h[c])) ++c;
    return rises(h[c], h[0]) ? h[c] : h[0];
}

inline bool TriedFirst(const Move& a, const Move& b) {
    return CompareMoves(a, b) > 0;
}
inline bool TriedLast(const Move& a, const Move& b) {
    return CompareMoves(a, b) < 0;
}
}  // namespace

void SiftMoveHeap(Move* list, int start, int last) {
    SiftDown(list, start, last, TriedFirst);
}
void SiftRootHeap(Move* list, int start, int last) {
    SiftDown(list, start, last, TriedLast);
}

void BuildMoveHeap(Move* list, int n) {
    for (int k = n / 2 - 1; k >= 1; --k) SiftMoveHeap(list, k, n - 1);
}

void SortRootMoves(Move* list, int n) {
    for (int k = n / 2 - 1; k >= 1; --k) SiftRootHeap(list, k, n - 1);
    for (int last = n - 1; last >= 1; --last) {
        SiftRootHeap(list, 0, last);
        const Move t = list[0];
        list[0] = list[last];
        list[last] = t;
    }
}

void StartPicking(MovePicker& picker, Move* list, int n) {
    BuildMoveHeap(list, n);
    picker.list = list;
    picker.left = n;
}

bool NextMove(MovePicker& picker, Move* move) {
    if (picker.left <= 0) return false;
    *move = TakeFirst(picker.list, picker.left, TriedFirst);
    return true;
}

namespace {
// The move NextMove would return next, without changing the heap; false when none is left.
bool PeekNextMove(const MovePicker& picker, Move* move) {
    if (picker.left <= 0) return false;
    *move = PeekFirst(picker.list, picker.left, TriedFirst);
    return true;
}

// Starts loading the table slots of the position after the move m, which the node tries next
// while the move before it is searched. The key is the one MakeMove will make, leaving out the
// rare parts (castling rights, the rook of a castling, en passant squares): a wrong guess only
// loads a slot that is not used. Forced inline (and so are its callers): as a function of its
// own, GCC judges it free of effects and deletes its calls.
[[gnu::always_inline]] inline void PrefetchChild(const Move& m) {
    const int s = pos.sideToMove;
    const PieceCode piece = pos.board[m.from];
    const PieceCode arriving = m.promotion ? m.promotion : piece;
    KeyTable* from = keyTableByKind[KindIndex(piece)];
    KeyTable* to = keyTableByKind[KindIndex(arriving)];
    if (from == nullptr || to == nullptr) return;
    HashKey key = hist.hashKeys[hist.ply];
    XorKey(key, (*from)[s][m.from]);
    XorKey(key, (*to)[s][m.to]);
    if (m.captured != 0 && !(m.kind & EnPassant))
        if (KeyTable* victim = keyTableByKind[KindIndex(m.captured)])
            XorKey(key, (*victim)[1 - s][m.to]);
    XorKey(key, keys.movedHash);
    PrefetchTransTable(key);
}

[[gnu::always_inline]] inline void PrefetchNextChild(const MovePicker& picker) {
    Move m;
    if (tt.transpo && PeekNextMove(picker, &m)) PrefetchChild(m);
}
}  // namespace

// ---- Move order below the horizon ----

namespace {
// The key of a move: the recapture flag, then (for other moves) the promotion piece and the
// piece taken, then the mover's code reversed, then the history counter. A larger key is tried
// first; equal keys are equal moves for CompareMoves.
inline uint64_t OrderKey(const Move& m, Square last, const uint16_t (*history)[kSquares]) {
    uint64_t key = m.to == last ? uint64_t{1} << 40
                                : (uint64_t{m.promotion} << 32) | (uint64_t{m.captured} << 24);
    key |= uint64_t{static_cast<uint8_t>(255 - pos.board[m.from])} << 16;
    return key | history[m.from][m.to];
}

inline bool TriedBefore(uint64_t a, uint64_t b) {
    return (a >> 8) > (b >> 8);
}

// The bodies of the three functions below, inlined into the quiescence loop.
inline void StartKeyed(KeyedPicker& picker, const Move* list, int n) {
    const Square last = hist.lastMoveTo;
    const uint16_t(*history)[kSquares] = historyTable[pos.sideToMove];
    for (int i = 0; i < n; ++i)
        picker.entries[i] = OrderKey(list[i], last, history) << 8 | static_cast<uint64_t>(i);
    for (int k = n / 2 - 1; k >= 1; --k) SiftDown(picker.entries, k, n - 1, TriedBefore);
    picker.list = list;
    picker.left = n;
}

inline bool NextKeyed(KeyedPicker& picker, Move* move) {
    if (picker.left <= 0) return false;
    *move = picker.list[TakeFirst(picker.entries, picker.left, TriedBefore) & 255];
    return true;
}

inline bool PeekKeyed(const KeyedPicker& picker, Move* move) {
    if (picker.left <= 0) return false;
    *move = picker.list[PeekFirst(picker.entries, picker.left, TriedBefore) & 255];
    return true;
}

[[gnu::always_inline]] inline void PrefetchNextChild(const KeyedPicker& picker) {
    Move m;
    if (tt.transpo && PeekKeyed(picker, &m)) PrefetchChild(m);
}
}  // namespace

void StartKeyedPicking(KeyedPicker& picker, const Move* list, int n) {
    StartKeyed(picker, list, n);
}
bool NextKeyedMove(KeyedPicker& picker, Move* move) {
    return NextKeyed(picker, move);
}
bool PeekKeyedMove(const KeyedPicker& picker, Move* move) {
    return PeekKeyed(picker, move);
}

// ---- Leaf evaluation and quiescence ----

TtResult NotProbed() {
    TtResult r;
    r.depth = -2;
    return r;
}

namespace {
inline int16_t MatedScore() {
    return static_cast<int16_t>((hist.ply - search.startPly) - kMateScore);
}

inline void AddHistory(const Move& m, int depth) {
    if (m.kind & Capture) return;
    const uint16_t add = depth >= 0 && depth < 16 ? static_cast<uint16_t>(1u << depth) : 0;
    uint16_t& h = historyTable[pos.sideToMove][m.from][m.to];
    h = static_cast<uint16_t>(h + add);
}

inline void CountLeaf() {
    ++search.leafNodes;
    ++search.nodeCount;
}

// Gives a path back; most are empty, and those need no call.
inline void ReleasePath(PathMove* path) {
    if (path != nullptr) FreePath(path);
}

// Replaces the slot's path by one node holding m (formatted in the current position).
void SetSingleNode(PathMove** slot, const Move& m) {
    FreePath(*slot);
    PathMove* n = NewPathMove();
    FormatMove(m, false, n->text);
    n->move = m;
    *slot = n;
}
}  // namespace

int16_t StaticScore() {
    const int s = pos.sideToMove, o = 1 - s;
    return static_cast<int16_t>((pos.material[s] - pos.material[o]) +
                                (pos.tableSum[s] - pos.tableSum[o]));
}

int16_t EvaluateLeaf(TtResult& probe) {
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
    int score = StaticScore();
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
    while (NextKeyed(picker, &x)) {
        if (haveR && SameMove(x, r)) continue;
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
            FormatMove(x, false, node->text);
            node->move = x;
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

// ---- Alpha-beta ----

namespace {
// Marks the start of the quiescence part of a line: '.' in front, cut to 7 characters.
void MarkQuiescence(PathMove* p) {
    if (p == nullptr || p->text[0] == '.') return;
    char t[kMoveTextSize] = {'.'};
    for (int i = 0; i < 6 && p->text[i] != '\0'; ++i) t[i + 1] = p->text[i];
    memcpy(p->text, t, sizeof t);
}

// Takes the mark off again: the text moves one place left and ends with a blank, 7 characters.
void UnmarkQuiescence(PathMove* p) {
    char t[kMoveTextSize] = {};
    int len = 0;
    while (len < 6 && p->text[len + 1] != '\0') {
        t[len] = p->text[len + 1];
        ++len;
    }
    while (len < 7) t[len++] = ' ';
    memcpy(p->text, t, sizeof t);
}
}  // namespace

namespace {
inline bool Pick(MovePicker& picker, Move* move) {
    return NextMove(picker, move);
}
inline bool Pick(KeyedPicker& picker, Move* move) {
    return NextKeyed(picker, move);
}

// The move loop of a node over either picker: the moves already searched (the previous line's,
// the stored one) are skipped, and while a move is searched the next one's slots start loading.
// True on a cut-off.
template <typename Picker, typename SearchMove>
[[gnu::always_inline]] inline bool SearchPicked(Picker& picker, const Move* skip1,
                                                const Move* skip2, SearchMove& searchMove) {
    Move x;
    while (Pick(picker, &x)) {
        if ((skip1 && SameMove(x, *skip1)) || (skip2 && SameMove(x, *skip2))) continue;
        PrefetchNextChild(picker);
        if (searchMove(x)) return true;
    }
    return false;
}

// The loop of a node of depth 2 or less, whose side's history counters cannot change while it
// runs: they change only at the end of a node of depth 1 or more, and below such a node those
// nodes belong to the opponent. So the keyed selection gives the heap's order. Its own frame
// keeps the keyed heap off the stack of deeper nodes.
template <typename SearchMove>
[[gnu::noinline]] bool SearchKeyed(const Move* list, int n, const Move* skip1, const Move* skip2,
                                   SearchMove& searchMove) {
    KeyedPicker picker;
    StartKeyed(picker, list, n);
    return SearchPicked(picker, skip1, skip2, searchMove);
}
}  // namespace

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
            char text[kMoveTextSize];
            FormatMove(probe.move, false, text);
            // Diagnostics, not a refusal of the interface's move: the "# " keeps xboard from
            // reading them as an illegal-move claim.
            Print("# Illegal move: %s\n", text);
            Print("# Error (Illegal move): %s\n", text);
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

    int best = -kInfinity;
    Move bestMove;
    bool first = true;
    Move* list = nullptr;

    // Searches one move at this node; returns true on a cut-off.
    auto searchMove = [&](const Move& x) -> bool {
        MakeMove(x);
        bool newBest = false;
        if (first) {
            PathMove* node = NewPathMove();
            *slot = node;
            best = -AlphaBeta(depth - 1, -beta, -alpha, &node->next);
            newBest = true;
            first = false;
        } else {
            PathMove* child = nullptr;
            const int score = -AlphaBeta(depth - 1, -alpha - 1, -alpha, &child);
            if (score > best) {
                FreePath((*slot)->next);
                (*slot)->next = child;
                if (score >= beta)
                    best = score;
                else
                    best = -AlphaBeta(depth - 1, -kInfinity, -score, &(*slot)->next);
                newBest = true;
            } else {
                ReleasePath(child);
            }
        }
        UnmakeMove();
        if (newBest) {
            FormatMove(x, false, (*slot)->text);
            (*slot)->move = x;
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
        if (p->text[0] == '.') UnmarkQuiescence(p);
        r = p->move;
        haveR = true;
        MakeMove(r);
        best = -AlphaBeta(depth - 1, -beta, -alpha, &p->next);
        UnmakeMove();
        if (st.aborted) return 0;
        bestMove = r;
        first = false;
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
        if (depth <= 2) {
            cut = SearchKeyed(list, n, skip1, skip2, searchMove);
        } else {
            MovePicker picker;
            StartPicking(picker, list, n);
            cut = SearchPicked(picker, skip1, skip2, searchMove);
        }
    }

    // Release the list, learn the best move, store the result.
    if (n != 0) FreeMoveList(list);
    if (st.aborted) return 0;  // an unfinished result is neither learnt nor stored
    AddHistory(bestMove, depth);
    if (tt.transpo) {
        const int flag = best <= alpha0 ? kBoundUpper : best >= beta ? kBoundLower : kBoundExact;
        StoreTransTable(hist.hashKeys[ply], depth, flag, best, bestMove, st.nodeCount - nodeStart,
                        ply, st.startPly);
    }
    return static_cast<int16_t>(best);
}
