// Static exchange evaluation: the material a capture wins or loses when both sides go on taking
// on its square with their least valuable piece, each free to stop.
#include <algorithm>

#include "eval/eval.h"
#include "search/search.h"
#include "worker/worker.h"

namespace {

// The first piece from bit t in direction d (0 when none) among the occupied squares.
inline uint64_t FirstOnRay(int t, int d, uint64_t occupied) {
    const uint64_t blockers = geo.bits.ray[t][d] & occupied;
    if (blockers == 0) return 0;
    const int b = geo.bits.rising[d] ? __builtin_ctzll(blockers) : 63 - __builtin_clzll(blockers);
    return uint64_t{1} << b;
}

// Every piece of either colour that attacks bit t with only the occupied squares in the way.
uint64_t AttackersOf(Worker& w, int t, uint64_t occupied) {
    const Position& p = w.pos;
    const LineBoards& g = geo.bits;
    uint64_t a = (g.pawnCaptures[kBlack][t] & p.kinds[kWhite][KindIndex(kPawn)]) |
                 (g.pawnCaptures[kWhite][t] & p.kinds[kBlack][KindIndex(kPawn)]);
    a |= g.knightSteps[t] & (p.kinds[0][KindIndex(kKnight)] | p.kinds[1][KindIndex(kKnight)]);
    a |= g.kingSteps[t] & (p.kinds[0][KindIndex(kKing)] | p.kinds[1][KindIndex(kKing)]);
    const uint64_t queens = p.kinds[0][KindIndex(kQueen)] | p.kinds[1][KindIndex(kQueen)];
    const uint64_t diagonal =
        p.kinds[0][KindIndex(kBishop)] | p.kinds[1][KindIndex(kBishop)] | queens;
    const uint64_t straight = p.kinds[0][KindIndex(kRook)] | p.kinds[1][KindIndex(kRook)] | queens;
    for (int d = 0; d < 4; ++d) a |= FirstOnRay(t, d, occupied) & diagonal;
    for (int d = 4; d < 8; ++d) a |= FirstOnRay(t, d, occupied) & straight;
    return a & occupied;
}

}  // namespace

int StaticExchange(Worker& w, const Move& m, const uint16_t* value) {
    const Position& p = w.pos;
    const int t = BitIndex(m.to);
    const int mover = p.sideToMove;
    uint64_t occupied = (p.occupied[0] | p.occupied[1]) & ~SquareBit(m.from);
    const int captured = m.captured ? value[m.captured & 127] : 0;
    if (m.kind & EnPassant)
        occupied &= ~SquareBit(static_cast<Square>(mover == kWhite ? m.to - 16 : m.to + 16));
    // gain[i]: what the side making the i-th capture has won when the sequence stops after it.
    int gain[34];
    int d = 0;
    gain[0] = captured;
    int onSquare = value[m.promotion ? m.promotion : p.board[m.from]];
    if (m.promotion) gain[0] += onSquare - value[p.board[m.from]];
    int side = 1 - mover;
    for (;;) {
        const uint64_t attackers = AttackersOf(w, t, occupied) & p.occupied[side];
        if (attackers == 0) break;
        uint64_t from = 0;
        int kind = KindIndex(kPawn);
        for (; kind <= KindIndex(kKing); ++kind) {
            const uint64_t b = attackers & p.kinds[side][kind];
            if (b != 0) {
                from = b & (~b + 1);
                break;
            }
        }
        ++d;
        gain[d] = onSquare - gain[d - 1];
        onSquare = value[p.board[geo.bits.square[__builtin_ctzll(from)]]];
        occupied &= ~from;
        side = 1 - side;
        if (d == 33) break;
    }
    // Each side takes only when taking beats stopping.
    for (; d > 0; --d) gain[d - 1] = -std::max(-gain[d - 1], gain[d]);
    return gain[0];
}
