// Move ordering: the history counters, the comparison of two moves, the heaps and pickers of the
// tree search and the root's sort, and the keyed picker below the horizon.
#include "search/ordering.h"

#include <cstring>

#include "search/internal.h"
#include "search/search.h"

alignas(64) VEXARON_PER_THREAD constinit uint16_t historyTable[2][kSquares][kSquares]{};

void ClearHistoryTable() {
    memset(historyTable, 0, sizeof historyTable);
}

alignas(64) VEXARON_PER_THREAD constinit int16_t quietHistory[2][kSquares][kSquares]{};

alignas(64) VEXARON_PER_THREAD constinit int16_t contHistory[2][kContSlots][kContSlots]{};
// Whether a continuation score may be other than 0, as quietHistoryUsed is for the other scores.
VEXARON_PER_THREAD constinit bool contHistoryUsed = false;

void AgeQuietHistory() {
    for (auto& side : quietHistory)
        for (auto& from : side)
            for (int16_t& h : from) h = static_cast<int16_t>(h / 2);
    if (!contHistoryUsed) return;
    for (auto& side : contHistory)
        for (auto& prev : side)
            for (int16_t& h : prev) h = static_cast<int16_t>(h / 2);
}

VEXARON_PER_THREAD constinit bool quietHistoryUsed = false;

void ClearQuietHistory() {
    if (contHistoryUsed) memset(contHistory, 0, sizeof contHistory);
    contHistoryUsed = false;
    if (!quietHistoryUsed) return;
    memset(quietHistory, 0, sizeof quietHistory);
    quietHistoryUsed = false;
}

namespace {
// The score a cut-off at a node of the depth adds to its move (and takes from those before it).
int CutOffBonus(int depth) {
    return depth >= 32 ? 1024 : depth * depth;
}

// Adds the bonus (negative: a malus) less the part of it that the score already holds.
void AddQuietHistory(int16_t& h, int bonus) {
    const int magnitude = bonus < 0 ? -bonus : bonus;
    const int next = h + bonus - h * magnitude / kHistoryLimit;
    h = static_cast<int16_t>(next > kHistoryLimit    ? kHistoryLimit
                             : next < -kHistoryLimit ? -kHistoryLimit
                                                     : next);
}
}  // namespace

void UpdateQuietHistory(int side, const Move& best, const Move* tried, int n, int depth) {
    quietHistoryUsed = true;
    const int bonus = CutOffBonus(depth);
    AddQuietHistory(quietHistory[side][best.from][best.to], bonus);
    for (int i = 0; i < n; ++i)
        if (!SameMove(tried[i], best))
            AddQuietHistory(quietHistory[side][tried[i].from][tried[i].to], -bonus);
}

void UpdateContinuationHistory(int side, int prev, const Move& best, const Move* tried, int n,
                               int depth) {
    if (prev < 0) return;
    contHistoryUsed = true;
    int16_t* row = contHistory[side][prev];
    const int bonus = CutOffBonus(depth);
    const int slot = ContSlot(pos.board[best.from], best.to);
    if (slot >= 0) AddQuietHistory(row[slot], bonus);
    for (int i = 0; i < n; ++i) {
        if (SameMove(tried[i], best)) continue;
        const int s = ContSlot(pos.board[tried[i].from], tried[i].to);
        if (s >= 0) AddQuietHistory(row[s], -bonus);
    }
}

// One set per thread, like the history counters.
VEXARON_PER_THREAD constinit Move killerMoves[kKillerPlies][2]{};

void ClearKillerMoves() {
    for (auto& k : killerMoves) k[0] = k[1] = Move{};
}

VEXARON_PER_THREAD constinit Move counterMoves[kSquares][kSquares]{};

void ClearCounterMoves() {
    memset(counterMoves, 0, sizeof counterMoves);
}

void RecordCounterMove(const Move& prev, const Move& reply) {
    if (prev.from != 0) counterMoves[prev.from][prev.to] = reply;
}

void RecordKiller(int ply, const Move& m) {
    if (ply < 0 || ply >= kKillerPlies) return;
    Move* k = killerMoves[ply];
    if (SameMove(k[0], m)) return;
    k[1] = k[0];
    k[0] = m;
}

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

void StartKeyedPicking(KeyedPicker& picker, const Move* list, int n) {
    StartKeyed(picker, list, n);
}
bool NextKeyedMove(KeyedPicker& picker, Move* move) {
    return NextKeyed(picker, move);
}
bool PeekKeyedMove(const KeyedPicker& picker, Move* move) {
    return PeekKeyed(picker, move);
}
