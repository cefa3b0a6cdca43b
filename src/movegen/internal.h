// Within move generation: the generator's working state, the modes its rules run in, the
// check analysis's pins and the attack tests around the king, shared by attacks.cpp,
// checks.cpp, generate.cpp and legal.cpp.
#pragma once
#include <cstdint>

#include "movegen/movegen.h"

namespace movegen {

// The geometry's 64-bit boards.
inline const LineBoards& rays = geo.bits;

// The generator's working state: the collection buffer, the side it generates for, and in an
// existence test whether a move has been found (the first one ends the search for more).
struct Generation {
    Move buffer[kMoveBufferSize];
    int count = 0;
    int side = 0;
    int opp = 1;
    bool found = false;
    // Before the endgame the king's moves end every list a second time. Where the generator
    // has listed them already, the second listing repeats that list: nothing it depends on
    // (board, rights, attack memo) has changed in between.
    bool kingListed = false;
    int kingCount = 0;
    Move kingMoves[10];
};
extern VEXARON_PER_THREAD constinit Generation gen;

inline bool IsOpp(PieceCode code) {
    return code != 0 && !(code & kOffBoard) && (code & 1) == gen.opp;
}
inline Square EnPassantTarget() {
    return hist.enPassantSquare[hist.ply];
}
inline bool OnPromotionRow(Square q) {
    return RankOf(q) == (gen.side ? 7 : 2);
}

// Every rule below is written once and runs in three modes: List writes the moves in the
// buffer; Any only notes that one exists and returns as soon as it does (Stop), which is the
// legal-move test of every quiescence leaf; Count only counts them (the leaves of a perft).
enum class Mode : uint8_t { List, Any, Count };
template <Mode kMode>
inline bool Stop() {
    return kMode == Mode::Any && gen.found;
}

template <Mode kMode = Mode::List>
inline void Add(Square from, Square to, PieceCode captured, PieceCode promotion, uint8_t kind);

// A king move, also kept for the second listing; with kCapturesOnly only a capture enters the
// buffer.
template <Mode kMode, bool kCapturesOnly = false>
inline void AddKingMove(Square from, Square to, PieceCode captured, uint8_t kind) {
    if constexpr (kMode == Mode::List)
        gen.kingMoves[gen.kingCount] = Move{from, to, captured, 0, kind};
    if constexpr (kMode != Mode::Any) ++gen.kingCount;
    if (!kCapturesOnly || captured != 0) Add<kMode>(from, to, captured, 0, kind);
}

template <Mode kMode>
inline void Add(Square from, Square to, PieceCode captured, PieceCode promotion, uint8_t kind) {
    if constexpr (kMode == Mode::Any) {
        gen.found = true;
        return;
    }
    if constexpr (kMode == Mode::Count) {
        ++gen.count;
        return;
    }
    if (gen.count >= kMoveBufferSize) return;
    Move& m = gen.buffer[gen.count++];
    m.from = from;
    m.to = to;
    m.captured = captured;
    m.promotion = promotion;
    m.kind = kind;
}

// Queen, knight, rook, bishop: the order in which every promotion is listed.
template <Mode kMode = Mode::List>
inline void AddPromotions(Square from, Square to, PieceCode captured, uint8_t kind) {
    Add<kMode>(from, to, captured, static_cast<PieceCode>(gen.side | kQueen), kind);
    if constexpr (kMode == Mode::Any) return;
    if constexpr (kMode == Mode::Count) {
        gen.count += 3;
        return;
    }
    Add(from, to, captured, static_cast<PieceCode>(gen.side | kKnight), kind);
    Add(from, to, captured, static_cast<PieceCode>(gen.side | kRook), kind);
    Add(from, to, captured, static_cast<PieceCode>(gen.side | kBishop), kind);
}

// The board offset of line direction d of the 64-bit boards.
inline int LineOffset(int d) {
    return d < 4 ? diagonalOffsets[d] : straightOffsets[d - 4];
}
// The bit of bits nearest to the start of a ray in direction d.
inline int NearestBit(int d, uint64_t bits) {
    return rays.rising[d] ? __builtin_ctzll(bits) : 63 - __builtin_clzll(bits);
}

inline bool DirectionAllowed(int pin, int offset) {
    return pin == 0 || pin == offset || pin == -offset;
}
inline bool PushAllowed(int pin) {
    return pin == 0 || pin == 16 || pin == -16;
}

// Walks a ray list to its first occupied square; 0 when the ray is empty.
template <int N>
inline Square FirstOccupied(const Square (&ray)[N]) {
    for (int i = 0; i < N && ray[i] != 0; ++i)
        if (pos.board[ray[i]] != 0) return ray[i];
    return 0;
}

// En passant rule: false when lifting both pawns opens the king's rank to a rook or queen.
bool EnPassantAllowed(Square from, Square target);

// Attack tests of the squares around the lifted king are remembered from one check analysis to
// the next: the legal-move test, the capture generator and the second pass over the king's
// moves ask the same questions about the same board. FindChecksAndPins forgets them: memoKnown
// holds the squares already tested, memoAttacked those of them found attacked.
extern VEXARON_PER_THREAD constinit uint64_t memoKnown, memoAttacked;

inline void ForgetAttackTests() {
    memoKnown = 0;
}

// The squares of the pins the latest analysis recorded.
extern VEXARON_PER_THREAD constinit uint64_t pinnedBoard;

// IsSquareAttacked(t, opponent) with the side to move's king lifted, from the type boards: a
// pawn, knight or king on a square that attacks t, or a slider on a line through t with
// nothing but the lifted king between them.
inline bool AttackedAfterAnalysis(int bt) {
    const int c = gen.opp;
    const uint64_t* enemy = pos.kinds[c];
    if ((rays.pawnCaptures[1 - c][bt] & enemy[KindIndex(kPawn)]) ||
        (rays.knightSteps[bt] & enemy[KindIndex(kKnight)]) ||
        (rays.kingSteps[bt] & enemy[KindIndex(kKing)]))
        return true;
    const uint64_t queens = enemy[KindIndex(kQueen)];
    uint64_t sliders = (rays.diagonalLines[bt] & (enemy[KindIndex(kBishop)] | queens)) |
                       (rays.straightLines[bt] & (enemy[KindIndex(kRook)] | queens));
    if (sliders == 0) return false;
    const Square k = pos.kingSquare[gen.side];
    const uint64_t occupied = (pos.occupied[0] | pos.occupied[1]) & ~(k != 0 ? SquareBit(k) : 0);
    for (; sliders != 0; sliders &= sliders - 1) {
        const int bq = __builtin_ctzll(sliders);
        const int d = rays.direction[bt][bq];
        if (((rays.ray[bt][d] ^ rays.ray[bq][d] ^ (uint64_t{1} << bq)) & occupied) == 0)
            return true;
    }
    return false;
}

// IsSquareAttacked by the opponent, with the side to move's king lifted; the square as a bit.
inline bool AttackedAroundKingAt(int bt) {
    const uint64_t bit = uint64_t{1} << bt;
    if (!(memoKnown & bit)) {
        memoKnown |= bit;
        if (AttackedAfterAnalysis(bt))
            memoAttacked |= bit;
        else
            memoAttacked &= ~bit;
    }
    return (memoAttacked & bit) != 0;
}
inline bool AttackedAroundKing(Square t) {
    return AttackedAroundKingAt(BitIndex(t));
}

// King-step rule with the king lifted, for a step by offset to the square of bit bt, which the
// side's own pieces do not hold.
inline bool KingStepAllowedAt(int bt, int offset) {
    if (chk.checkCount != 0) {
        const int d0 = chk.checkers[0].direction, d1 = chk.checkers[1].direction;
        if (!((pos.occupied[gen.opp] >> bt) & 1)) {
            if (d0 == offset || d0 == -offset || d1 == offset || d1 == -offset) return false;
        } else if (d0 == -offset || d1 == -offset) {
            return false;
        }
    }
    return !AttackedAroundKingAt(bt);
}

// Calls add(t) for each step of the lifted king from the square of bit bk onto the given
// squares that the king-step rule allows, in listing order, until the mode stops.
template <Mode kMode, typename AddStep>
inline void ForAllowedKingSteps(int bk, uint64_t squares, AddStep add) {
    if (kMode == Mode::Count && chk.checkCount == 0) {
        // Out of check only the attack test decides, and a count needs no listing order: the
        // squares are taken in bit order.
        for (uint64_t t = rays.kingSteps[bk] & squares; t != 0; t &= t - 1) {
            const int bt = __builtin_ctzll(t);
            if (!AttackedAroundKingAt(bt)) add(rays.square[bt]);
        }
        return;
    }
    for (int i = 0; i < 8 && !Stop<kMode>(); ++i) {
        const uint64_t step = rays.kingStep[bk][i] & squares;
        if (step == 0) continue;
        const int bt = __builtin_ctzll(step);
        if (KingStepAllowedAt(bt, kingOffsets[i])) add(rays.square[bt]);
    }
}

// Castling rule for the king standing on its home square.
inline bool CastlingAllowed(bool isShort) {
    if (chk.checkCount != 0) return false;
    const Castling& c = CastlingOf(gen.side, isShort);
    if (!(hist.castlingRights[hist.ply] & c.right)) return false;
    if (pos.kingSquare[gen.side] != c.kingFrom) return false;
    if ((pos.occupied[0] | pos.occupied[1]) & c.mustBeEmpty) return false;
    for (int i = 0; i < c.safeCount; ++i)
        if (AttackedAroundKing(c.mustBeSafe[i])) return false;
    // A rook or queen on the a-file that only the castling rook on b kept off the king's square.
    if (c.uncovered != 0) {
        const PieceCode x = pos.board[c.uncovered];
        if (x != 0 && (x & 1) == gen.opp && (x & (kRook | kQueen))) return false;
    }
    return true;
}

// Starts a generation for the side to move.
inline void BeginGeneration() {
    gen.side = pos.sideToMove;
    gen.opp = 1 - gen.side;
    gen.count = 0;
    gen.found = false;
    gen.kingListed = false;
}
// The moves of the side to move without check counted a board at a time (legal.cpp).
void CountUnchecked();

}  // namespace movegen
