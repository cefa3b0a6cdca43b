// Move ordering: the history counters, the comparison of two moves, the heaps and pickers of the
// tree search and the root's sort, and the keyed picker below the horizon.
#include "search/ordering.h"

#include <cstring>

#include "search/internal.h"
#include "search/search.h"
#include "worker/worker.h"

void ClearHistoryTable(Worker& w) {
    memset(w.historyTable, 0, sizeof w.historyTable);
}

void AgeQuietHistory(Worker& w) {
    for (auto& side : w.quietHistory)
        for (auto& from : side)
            for (int16_t& h : from) h = static_cast<int16_t>(h / 2);
    if (!w.contHistoryUsed) return;
    for (auto& side : w.contHistory)
        for (auto& prev : side)
            for (int16_t& h : prev) h = static_cast<int16_t>(h / 2);
}

void ClearQuietHistory(Worker& w) {
    if (w.contHistoryUsed) memset(w.contHistory, 0, sizeof w.contHistory);
    w.contHistoryUsed = false;
    if (!w.quietHistoryUsed) return;
    memset(w.quietHistory, 0, sizeof w.quietHistory);
    w.quietHistoryUsed = false;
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

void UpdateQuietHistory(Worker& w, int side, const Move& best, const Move* tried, int n,
                        int depth) {
    w.quietHistoryUsed = true;
    const int bonus = CutOffBonus(depth);
    AddQuietHistory(w.quietHistory[side][best.from][best.to], bonus);
    for (int i = 0; i < n; ++i)
        if (!SameMove(tried[i], best))
            AddQuietHistory(w.quietHistory[side][tried[i].from][tried[i].to], -bonus);
}

void UpdateContinuationHistory(Worker& w, int side, int prev, const Move& best, const Move* tried,
                               int n, int depth) {
    if (prev < 0) return;
    w.contHistoryUsed = true;
    int16_t* row = w.contHistory[side][prev];
    const int bonus = CutOffBonus(depth);
    const int slot = ContSlot(w.pos.board[best.from], best.to);
    if (slot >= 0) AddQuietHistory(row[slot], bonus);
    for (int i = 0; i < n; ++i) {
        if (SameMove(tried[i], best)) continue;
        const int s = ContSlot(w.pos.board[tried[i].from], tried[i].to);
        if (s >= 0) AddQuietHistory(row[s], -bonus);
    }
}

void ClearKillerMoves(Worker& w) {
    for (auto& k : w.killerMoves) k[0] = k[1] = Move{};
}

void ClearCounterMoves(Worker& w) {
    memset(w.counterMoves, 0, sizeof w.counterMoves);
}

void RecordCounterMove(Worker& w, const Move& prev, const Move& reply) {
    if (prev.from != 0) w.counterMoves[prev.from][prev.to] = reply;
}

void RecordKiller(Worker& w, int ply, const Move& m) {
    if (ply < 0 || ply >= kKillerPlies) return;
    Move* k = w.killerMoves[ply];
    if (SameMove(k[0], m)) return;
    k[1] = k[0];
    k[0] = m;
}

int CompareMoves(Worker& w, const Move& a, const Move& b) {
    const Square last = w.hist.lastMoveTo;
    const bool ra = a.to == last, rb = b.to == last;
    if (ra != rb) return ra ? 1 : -1;
    if (!ra) {
        // The promotion piece first, then the piece taken: one comparison of the two as a pair.
        const int ka = a.promotion << 8 | a.captured, kb = b.promotion << 8 | b.captured;
        if (ka != kb) return ka > kb ? 1 : -1;
    }
    const PieceCode ma = w.pos.board[a.from], mb = w.pos.board[b.from];
    if (ma != mb) return ma < mb ? 1 : -1;
    const uint16_t ha = w.historyTable[w.pos.sideToMove][a.from][a.to];
    const uint16_t hb = w.historyTable[w.pos.sideToMove][b.from][b.to];
    if (ha != hb) return ha > hb ? 1 : -1;
    return 0;
}

void SiftMoveHeap(Worker& w, Move* list, int start, int last) {
    SiftDown(list, start, last, TriedFirst{w});
}
void SiftRootHeap(Worker& w, Move* list, int start, int last) {
    SiftDown(list, start, last, TriedLast{w});
}

void BuildMoveHeap(Worker& w, Move* list, int n) {
    for (int k = n / 2 - 1; k >= 1; --k) SiftMoveHeap(w, list, k, n - 1);
}

void SortRootMoves(Worker& w, Move* list, int n) {
    for (int k = n / 2 - 1; k >= 1; --k) SiftRootHeap(w, list, k, n - 1);
    for (int last = n - 1; last >= 1; --last) {
        SiftRootHeap(w, list, 0, last);
        const Move t = list[0];
        list[0] = list[last];
        list[last] = t;
    }
}

void StartPicking(Worker& w, MovePicker& picker, Move* list, int n) {
    BuildMoveHeap(w, list, n);
    picker.list = list;
    picker.left = n;
}

bool NextMove(Worker& w, MovePicker& picker, Move* move) {
    if (picker.left <= 0) return false;
    *move = TakeFirst(picker.list, picker.left, TriedFirst{w});
    return true;
}

void StartKeyedPicking(Worker& w, KeyedPicker& picker, const Move* list, int n) {
    StartKeyed(w, picker, list, n);
}
bool NextKeyedMove(KeyedPicker& picker, Move* move) {
    return NextKeyed(picker, move);
}
bool PeekKeyedMove(const KeyedPicker& picker, Move* move) {
    return PeekKeyed(picker, move);
}
