// Within move generation: the generator's working state, the modes its rules run in, the
// check analysis's pins and the attack tests around the king, shared by attacks.cpp,
// checks.cpp, generate.cpp and legal.cpp.
#pragma once
#include <cstdint>

#include "movegen/movegen.h"
#include "worker/worker.h"

namespace movegen {

// The geometry's 64-bit boards.
inline const LineBoards& rays = geo.bits;

inline bool IsOpp(Worker& w, PieceCode code) {
    return code != 0 && !(code & kOffBoard) && (code & 1) == w.gen.opp;
}
inline Square EnPassantTarget(Worker& w) {
    return w.hist.enPassantSquare[w.hist.ply];
}
inline bool OnPromotionRow(Worker& w, Square q) {
    return RankOf(q) == (w.gen.side ? 7 : 2);
}

// Every rule below is written once and runs in three modes: List writes the moves in the
// buffer; Any only notes that one exists and returns as soon as it does (Stop), which is the
// legal-move test of every quiescence leaf; Count only counts them (the leaves of a perft).
enum class Mode : uint8_t { List, Any, Count };
template <Mode kMode>
inline bool Stop(Worker& w) {
    return kMode == Mode::Any && w.gen.found;
}

template <Mode kMode = Mode::List>
inline void Add(Worker& w, Square from, Square to, PieceCode captured, PieceCode promotion,
                uint8_t kind);

// A king move, also kept for the second listing; with kCapturesOnly only a capture enters the
// buffer.
template <Mode kMode, bool kCapturesOnly = false>
inline void AddKingMove(Worker& w, Square from, Square to, PieceCode captured, uint8_t kind) {
    if constexpr (kMode == Mode::List)
        w.gen.kingMoves[w.gen.kingCount] = Move{from, to, captured, 0, kind};
    if constexpr (kMode != Mode::Any) ++w.gen.kingCount;
    if (!kCapturesOnly || captured != 0) Add<kMode>(w, from, to, captured, 0, kind);
}

template <Mode kMode>
inline void Add(Worker& w, Square from, Square to, PieceCode captured, PieceCode promotion,
                uint8_t kind) {
    if constexpr (kMode == Mode::Any) {
        w.gen.found = true;
        return;
    }
    if constexpr (kMode == Mode::Count) {
        ++w.gen.count;
        return;
    }
    if (w.gen.count >= kMoveBufferSize) return;
    Move& m = w.gen.buffer[w.gen.count++];
    m.from = from;
    m.to = to;
    m.captured = captured;
    m.promotion = promotion;
    m.kind = kind;
}

// Queen, knight, rook, bishop: the order in which every promotion is listed.
template <Mode kMode = Mode::List>
inline void AddPromotions(Worker& w, Square from, Square to, PieceCode captured, uint8_t kind) {
    Add<kMode>(w, from, to, captured, static_cast<PieceCode>(w.gen.side | kQueen), kind);
    if constexpr (kMode == Mode::Any) return;
    if constexpr (kMode == Mode::Count) {
        w.gen.count += 3;
        return;
    }
    Add(w, from, to, captured, static_cast<PieceCode>(w.gen.side | kKnight), kind);
    Add(w, from, to, captured, static_cast<PieceCode>(w.gen.side | kRook), kind);
    Add(w, from, to, captured, static_cast<PieceCode>(w.gen.side | kBishop), kind);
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
inline Square FirstOccupied(Worker& w, const Square (&ray)[N]) {
    for (int i = 0; i < N && ray[i] != 0; ++i)
        if (w.pos.board[ray[i]] != 0) return ray[i];
    return 0;
}

// En passant rule: false when lifting both pawns opens the king's rank to a rook or queen.
bool EnPassantAllowed(Worker& w, Square from, Square target);

// Attack tests of the squares around the lifted king are remembered from one check analysis to
// the next: the legal-move test, the capture generator and the second pass over the king's
// moves ask the same questions about the same board. FindChecksAndPins forgets them.
inline void ForgetAttackTests(Worker& w) {
    w.memoKnown = 0;
}

// Whether colour c attacks the square of bit bt, from the type boards, with the sliders' lines
// blocked by the squares of occupied: a pawn, knight or king on a square that attacks it, or a
// slider on a line through it with nothing of occupied between them.
inline bool AttackedOnBoards(const Position& p, int bt, int c, uint64_t occupied) {
    const uint64_t* enemy = p.kinds[c];
    if ((rays.pawnCaptures[1 - c][bt] & enemy[KindIndex(kPawn)]) ||
        (rays.knightSteps[bt] & enemy[KindIndex(kKnight)]) ||
        (rays.kingSteps[bt] & enemy[KindIndex(kKing)]))
        return true;
    const uint64_t queens = enemy[KindIndex(kQueen)];
    uint64_t sliders = (rays.diagonalLines[bt] & (enemy[KindIndex(kBishop)] | queens)) |
                       (rays.straightLines[bt] & (enemy[KindIndex(kRook)] | queens));
    for (; sliders != 0; sliders &= sliders - 1) {
        const int bq = __builtin_ctzll(sliders);
        const int d = rays.direction[bt][bq];
        if (((rays.ray[bt][d] ^ rays.ray[bq][d] ^ (uint64_t{1} << bq)) & occupied) == 0)
            return true;
    }
    return false;
}

// IsSquareAttacked(t, opponent) with the side to move's king lifted, from the type boards: a
// pawn, knight or king on a square that attacks t, or a slider on a line through t with
// nothing but the lifted king between them.
inline bool AttackedAfterAnalysis(Worker& w, int bt) {
    const Square k = w.pos.kingSquare[w.gen.side];
    const uint64_t occupied =
        (w.pos.occupied[0] | w.pos.occupied[1]) & ~(k != 0 ? SquareBit(k) : 0);
    return AttackedOnBoards(w.pos, bt, w.gen.opp, occupied);
}

// IsSquareAttacked by the opponent, with the side to move's king lifted; the square as a bit.
inline bool AttackedAroundKingAt(Worker& w, int bt) {
    const uint64_t bit = uint64_t{1} << bt;
    if (!(w.memoKnown & bit)) {
        w.memoKnown |= bit;
        if (AttackedAfterAnalysis(w, bt))
            w.memoAttacked |= bit;
        else
            w.memoAttacked &= ~bit;
    }
    return (w.memoAttacked & bit) != 0;
}
inline bool AttackedAroundKing(Worker& w, Square t) {
    return AttackedAroundKingAt(w, BitIndex(t));
}

// King-step rule with the king lifted, for a step by offset to the square of bit bt, which the
// side's own pieces do not hold.
inline bool KingStepAllowedAt(Worker& w, int bt, int offset) {
    if (w.chk.checkCount != 0) {
        const int d0 = w.chk.checkers[0].direction, d1 = w.chk.checkers[1].direction;
        if (!((w.pos.occupied[w.gen.opp] >> bt) & 1)) {
            if (d0 == offset || d0 == -offset || d1 == offset || d1 == -offset) return false;
        } else if (d0 == -offset || d1 == -offset) {
            return false;
        }
    }
    return !AttackedAroundKingAt(w, bt);
}

// Calls add(t) for each step of the lifted king from the square of bit bk onto the given
// squares that the king-step rule allows, in listing order, until the mode stops.
template <Mode kMode, typename AddStep>
inline void ForAllowedKingSteps(Worker& w, int bk, uint64_t squares, AddStep add) {
    if (kMode == Mode::Count && w.chk.checkCount == 0) {
        // Out of check only the attack test decides, and a count needs no listing order: the
        // squares are taken in bit order.
        for (uint64_t t = rays.kingSteps[bk] & squares; t != 0; t &= t - 1) {
            const int bt = __builtin_ctzll(t);
            if (!AttackedAroundKingAt(w, bt)) add(rays.square[bt]);
        }
        return;
    }
    for (int i = 0; i < 8 && !Stop<kMode>(w); ++i) {
        const uint64_t step = rays.kingStep[bk][i] & squares;
        if (step == 0) continue;
        const int bt = __builtin_ctzll(step);
        if (KingStepAllowedAt(w, bt, kingOffsets[i])) add(rays.square[bt]);
    }
}

// Castling rule for the king standing on its home square.
inline bool CastlingAllowed(Worker& w, bool isShort) {
    if (w.chk.checkCount != 0) return false;
    const Castling& c = CastlingOf(w.gen.side, isShort);
    if (!(w.hist.castlingRights[w.hist.ply] & c.right)) return false;
    if (w.pos.kingSquare[w.gen.side] != c.kingFrom) return false;
    if ((w.pos.occupied[0] | w.pos.occupied[1]) & c.mustBeEmpty) return false;
    for (int i = 0; i < c.safeCount; ++i)
        if (AttackedAroundKing(w, c.mustBeSafe[i])) return false;
    // A rook or queen on the a-file that only the castling rook on b kept off the king's square.
    if (c.uncovered != 0) {
        const PieceCode x = w.pos.board[c.uncovered];
        if (x != 0 && (x & 1) == w.gen.opp && (x & (kRook | kQueen))) return false;
    }
    return true;
}

// Starts a generation for the side to move.
inline void BeginGeneration(Worker& w) {
    w.gen.side = w.pos.sideToMove;
    w.gen.opp = 1 - w.gen.side;
    w.gen.count = 0;
    w.gen.found = false;
    w.gen.kingListed = false;
}
// The moves of the side to move without check counted a board at a time (legal.cpp).
void CountUnchecked(Worker& w);

}  // namespace movegen
