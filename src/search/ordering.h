// Within the search: the move order's heap mechanics, the keyed order below the horizon and the
// prefetch of the next child's table slots, inline for the tree search and quiescence loops.
#pragma once

#include "board/board.h"
#include "eval/eval.h"
#include "hash/hash.h"
#include "search/search.h"
#include "worker/worker.h"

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

// The heaps' orders at the worker's node: a rises over b when CompareMoves puts it first (the
// tree's heap) or last (the root's sort, whose heap leaves the best move at the front).
struct TriedFirst {
    Worker& w;
    bool operator()(const Move& a, const Move& b) const { return CompareMoves(w, a, b) > 0; }
};
struct TriedLast {
    Worker& w;
    bool operator()(const Move& a, const Move& b) const { return CompareMoves(w, a, b) < 0; }
};

// The move NextMove would return next, without changing the heap; false when none is left.
inline bool PeekNextMove(Worker& w, const MovePicker& picker, Move* move) {
    if (picker.left <= 0) return false;
    *move = PeekFirst(picker.list, picker.left, TriedFirst{w});
    return true;
}

// Starts loading the table slots of the position after the move m, which the node tries next
// while the move before it is searched. The key is the one MakeMove will make, leaving out the
// rare parts (castling rights, the rook of a castling, en passant squares): a wrong guess only
// loads a slot that is not used. Forced inline (and so are its callers): as a function of its
// own, GCC judges it free of effects and deletes its calls.
[[gnu::always_inline]] inline void PrefetchChild(Worker& w, const Move& m) {
    const int s = w.pos.sideToMove;
    const PieceCode piece = w.pos.board[m.from];
    const PieceCode arriving = m.promotion ? m.promotion : piece;
    KeyTable* from = keyTableByKind[KindIndex(piece)];
    KeyTable* to = keyTableByKind[KindIndex(arriving)];
    if (from == nullptr || to == nullptr) return;
    HashKey key = w.hist.hashKeys[w.hist.ply];
    XorKey(key, (*from)[s][m.from]);
    XorKey(key, (*to)[s][m.to]);
    if (m.captured != 0 && !(m.kind & EnPassant))
        if (KeyTable* victim = keyTableByKind[KindIndex(m.captured)])
            XorKey(key, (*victim)[1 - s][m.to]);
    XorKey(key, keys.movedHash);
    PrefetchTransTable(w.tt, key);
}

[[gnu::always_inline]] inline void PrefetchNextChild(Worker& w, const MovePicker& picker) {
    Move m;
    if (w.tt.transpo && PeekNextMove(w, picker, &m)) PrefetchChild(w, m);
}

// The key of a move: the recapture flag, then (for other moves) the promotion piece and the
// piece taken, then the mover's code reversed, then the history counter. A larger key is tried
// first; equal keys are equal moves for CompareMoves.
inline uint64_t OrderKey(Worker& w, const Move& m, Square last,
                         const uint16_t (*history)[kSquares]) {
    uint64_t key = m.to == last ? uint64_t{1} << 40
                                : (uint64_t{m.promotion} << 32) | (uint64_t{m.captured} << 24);
    key |= uint64_t{static_cast<uint8_t>(255 - w.pos.board[m.from])} << 16;
    return key | history[m.from][m.to];
}

inline bool TriedBefore(uint64_t a, uint64_t b) {
    return (a >> 8) > (b >> 8);
}

// The bodies of the three functions below, inlined into the quiescence loop.
inline void StartKeyed(Worker& w, KeyedPicker& picker, const Move* list, int n) {
    const Square last = w.hist.lastMoveTo;
    const uint16_t(*history)[kSquares] = w.historyTable[w.pos.sideToMove];
    for (int i = 0; i < n; ++i)
        picker.entries[i] = OrderKey(w, list[i], last, history) << 8 | static_cast<uint64_t>(i);
    for (int k = n / 2 - 1; k >= 1; --k) SiftDown(picker.entries, k, n - 1, TriedBefore);
    picker.list = list;
    picker.left = n;
}

// The keyed order of the history order (the played search's): captures and promotions as in
// OrderKey, before every quiet move; the quiet moves by their history-order score. With exchange
// (as the played search has it), a capture that loses material by the static exchange evaluation
// comes after the quiet moves, the captures among themselves still in OrderKey's order. With cont
// (a row of the continuation history, or nullptr), a quiet move's score is the sum of both.
constexpr uint64_t kQuietKeyBase = uint64_t{1} << 20;  // below every OrderKey of a capture
inline void StartHistoryKeyed(Worker& w, KeyedPicker& picker, const Move* list, int n,
                              bool exchange, const int16_t* cont = nullptr) {
    const Square last = w.hist.lastMoveTo;
    const uint16_t(*history)[kSquares] = w.historyTable[w.pos.sideToMove];
    const int16_t(*scores)[kSquares] = w.quietHistory[w.pos.sideToMove];
    const uint16_t* value = w.search.pieceValue;
    for (int i = 0; i < n; ++i) {
        const Move& m = list[i];
        uint64_t key;
        if ((m.kind & (Capture | Promotion)) || m.to == last) {
            key = OrderKey(w, m, last, history);
            if (exchange && (m.kind & Capture) && !(m.kind & Promotion) &&
                value[w.pos.board[m.from]] > value[m.captured & 127] &&
                StaticExchange(w, m, value) < 0)
                key >>= 24;  // the OrderKey's own order, below kQuietKeyBase
        } else {
            key = kQuietKeyBase + static_cast<uint64_t>(scores[m.from][m.to] + kHistoryLimit);
            if (cont != nullptr) {
                const int slot = ContSlot(w.pos.board[m.from], m.to);
                if (slot >= 0) key += static_cast<uint64_t>(cont[slot] + kHistoryLimit);
            }
        }
        picker.entries[i] = key << 8 | static_cast<uint64_t>(i);
    }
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

[[gnu::always_inline]] inline void PrefetchNextChild(Worker& w, const KeyedPicker& picker) {
    Move m;
    if (w.tt.transpo && PeekKeyed(picker, &m)) PrefetchChild(w, m);
}
