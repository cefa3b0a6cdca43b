// The legal-move test and the legal-move count: the same rules as the move list in their
// existence-test and count modes, and the count of the moves without check a board at a time.
#include "movegen/movegen.h"
#include "movegen/rules.h"
#include "worker/worker.h"

using namespace movegen;

namespace {
// The moves of the pawns that are not pinned, counted a whole board at a time: pushes onto empty
// squares, double steps over them, captures of the opponent's pieces, and a promotion as four
// moves. En passant and the pinned pawns go through the per-pawn rules.
void CountPawnMoves(Worker& w) {
    const int side = w.gen.side;
    uint64_t pawns = w.pos.kinds[side][KindIndex(kPawn)];
    for (uint64_t p = pawns & w.pinnedBoard; p != 0; p &= p - 1) {
        const Square q = rays.square[__builtin_ctzll(p)];
        GeneratePawnMoves<Mode::Count>(w, q, w.chk.pinDirection[q]);
    }
    pawns &= ~w.pinnedBoard;
    if (pawns == 0) return;
    constexpr uint64_t kFileA = 0x0101010101010101ULL, kFileH = kFileA << 7;
    const uint64_t opponent = w.pos.occupied[w.gen.opp];
    const uint64_t empty = ~(opponent | w.pos.occupied[side]);
    uint64_t single, doubles, left, right, lastRank;
    if (side == kWhite) {
        single = (pawns << 8) & empty;
        doubles = ((single & 0x0000000000FF0000ULL) << 8) & empty;
        left = ((pawns & ~kFileA) << 7) & opponent;
        right = ((pawns & ~kFileH) << 9) & opponent;
        lastRank = 0xFF00000000000000ULL;
    } else {
        single = (pawns >> 8) & empty;
        doubles = ((single & 0x0000FF0000000000ULL) >> 8) & empty;
        left = ((pawns & ~kFileA) >> 9) & opponent;
        right = ((pawns & ~kFileH) >> 7) & opponent;
        lastRank = 0x00000000000000FFULL;
    }
    w.gen.count += CountBits(single) + CountBits(doubles) + CountBits(left) + CountBits(right);
    if ((single | left | right) & lastRank)
        w.gen.count += 3 * (CountBits(single & lastRank) + CountBits(left & lastRank) +
                            CountBits(right & lastRank));
    const Square ep = EnPassantTarget(w);
    if (ep == 1) return;
    for (Square q : geo.pawnCaptureTable[w.gen.opp][ep])
        if (q != 0 && (pawns & SquareBit(q)) && EnPassantAllowed(w, q, ep)) ++w.gen.count;
}

// The usual answer of the legal-move test out of check, from the boards alone: a knight that is
// not pinned and has a square not held by its own side, or a pawn that is not pinned with an
// empty square in front of it. False says nothing; the rules then decide.
bool FreePieceMayMove(Worker& w) {
    const int side = w.gen.side;
    const uint64_t* own = w.pos.kinds[side];
    const uint64_t pinned = w.pinnedBoard;
    for (uint64_t k = own[KindIndex(kKnight)] & ~pinned; k != 0; k &= k - 1)
        if (rays.knightSteps[__builtin_ctzll(k)] & ~w.pos.occupied[side]) return true;
    const uint64_t pawns = own[KindIndex(kPawn)] & ~pinned;
    const uint64_t empty = ~(w.pos.occupied[0] | w.pos.occupied[1]);
    return ((side == kWhite ? pawns << 8 : pawns >> 8) & empty) != 0;
}
}  // namespace

namespace movegen {
// Count mode without check: the pawns at once, then each kind of piece from its type board by
// the rules of the list. Only pinned pieces need their pin direction; the others move freely.
void CountUnchecked(Worker& w) {
    CountPawnMoves(w);
    const uint64_t* own = w.pos.kinds[w.gen.side];
    const uint64_t pinned = w.pinnedBoard;
    for (uint64_t k = own[KindIndex(kKnight)] & ~pinned; k != 0; k &= k - 1)
        GenerateKnightMoves<Mode::Count>(w, rays.square[__builtin_ctzll(k)]);
    for (uint64_t q = own[KindIndex(kBishop)] | own[KindIndex(kRook)] | own[KindIndex(kQueen)];
         q != 0; q &= q - 1) {
        const int b = __builtin_ctzll(q);
        const Square square = rays.square[b];
        GenerateSlides<Mode::Count>(w, square, w.pos.board[square],
                                    (pinned >> b) & 1 ? w.chk.pinDirection[square] : 0);
    }
    // Like the list, every king of the side counts the moves of its recorded king.
    for (uint64_t k = own[KindIndex(kKing)]; k != 0; k &= k - 1) GenerateKingMoves<Mode::Count>(w);
}

}  // namespace movegen

int CountLegalMoves(Worker& w) {
    CollectMoves<Mode::Count>(w);
    // A list never holds more than the buffer (no real position comes near it).
    return w.gen.count < kMoveBufferSize ? w.gen.count : kMoveBufferSize;
}

namespace {
// The rest of the legal-move test, kept out of line so that the usual answer above it runs
// without the registers the full generator needs.
[[gnu::noinline]] bool AnyLegalMoveByTheRules(Worker& w) {
    GenerateLegal<Mode::Any>(w);
    return w.gen.found;
}
}  // namespace

bool HasLegalMove(Worker& w) {
    BeginGeneration(w);
    FindChecksAndPins(w);
    if (w.chk.checkCount == 0 && FreePieceMayMove(w)) return w.gen.found = true;
    return AnyLegalMoveByTheRules(w);
}
