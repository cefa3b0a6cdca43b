// Check and pin analysis of the side to move: the checkers, with the direction of a sliding
// one, and the pin direction of each pinned piece.
#include "movegen/internal.h"
#include "worker/worker.h"

using namespace movegen;

namespace movegen {}  // namespace movegen

void FindChecksAndPins(Worker& w) {
    ForgetAttackTests(w);
    w.chk.key = w.hist.hashKeys[w.hist.ply];
    const int s = w.pos.sideToMove;
    const int o = 1 - s;
    int count = 0;
    w.chk.checkers[0].direction = w.chk.checkers[1].direction = 0;
    auto addChecker = [&](Square sq, int16_t dir) {
        if (count < 2) w.chk.checkers[count] = {sq, dir};
        if (count < 255) ++count;
    };
    // Only the squares pinned at the previous analysis can hold a direction: clearing them
    // leaves every entry 0 but this analysis's pins.
    for (uint64_t p = w.pinnedBoard; p != 0; p &= p - 1)
        w.chk.pinDirection[rays.square[__builtin_ctzll(p)]] = 0;
    w.pinnedBoard = 0;
    const Square k = w.pos.kingSquare[s];
    // Only lines on which an enemy slider of the matching kind stands can hold a check or a pin,
    // so the others are not walked at all.
    const uint64_t* enemyKinds = w.pos.kinds[o];
    const int bk = k != 0 ? BitIndex(k) : 0;
    const uint64_t queens = enemyKinds[KindIndex(kQueen)];
    const uint64_t diagonalSliders = enemyKinds[KindIndex(kBishop)] | queens;
    const uint64_t straightSliders = enemyKinds[KindIndex(kRook)] | queens;
    unsigned lineMask = 0;
    if (k != 0) {
        for (uint64_t q = (rays.diagonalLines[bk] & diagonalSliders) |
                          (rays.straightLines[bk] & straightSliders);
             q != 0; q &= q - 1)
            lineMask |= 1u << rays.direction[bk][__builtin_ctzll(q)];
    }
    // The first piece on the line from the king: an enemy slider of the kind gives check; an own
    // piece followed by such a slider is pinned along the line.
    const uint64_t occupied = w.pos.occupied[0] | w.pos.occupied[1];
    auto walkLine = [&](int d, int offset, uint64_t sliders) {
        uint64_t blockers = rays.ray[bk][d] & occupied;
        if (blockers == 0) return;
        const int first =
            rays.rising[d] ? __builtin_ctzll(blockers) : 63 - __builtin_clzll(blockers);
        const uint64_t firstBit = uint64_t{1} << first;
        if (sliders & firstBit) {
            addChecker(rays.square[first], static_cast<int16_t>(offset));
            return;
        }
        blockers &= ~firstBit;
        if (!(w.pos.occupied[s] & firstBit) || blockers == 0) return;
        const int second =
            rays.rising[d] ? __builtin_ctzll(blockers) : 63 - __builtin_clzll(blockers);
        if (sliders & (uint64_t{1} << second)) {
            const Square q = rays.square[first];
            w.chk.pinDirection[q] = static_cast<int16_t>(offset);
            w.pinnedBoard |= firstBit;
        }
    };
    for (int d = 0; d < 4 && lineMask; ++d) {
        if (lineMask & (1u << d)) walkLine(d, diagonalOffsets[d], diagonalSliders);
        if (lineMask & (1u << (d + 4))) walkLine(d + 4, straightOffsets[d], straightSliders);
    }
    // Checking knights in the order of the king's knight steps, as the squares are listed; the
    // steps are looked at only when a knight stands on one of them.
    if (k != 0 && (rays.knightSteps[bk] & enemyKinds[KindIndex(kKnight)]) != 0) {
        for (Square t : geo.knightSteps[k]) {
            if (t == 0) break;
            if (w.pos.board[t] == (o | kKnight)) addChecker(t, 0);
        }
    }
    // Pawns: only when an enemy pawn stands where it would give check.
    if (k != 0 && (rays.pawnCaptures[s][bk] & enemyKinds[KindIndex(kPawn)]) != 0) {
        for (Square t : geo.pawnCaptureTable[s][k]) {
            if (t != 0 && w.pos.board[t] == (o | kPawn)) addChecker(t, 0);
        }
    }
    w.chk.checkCount = static_cast<uint8_t>(count);
}
