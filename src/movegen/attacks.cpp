// Attack tests: whether a square is attacked, the same with the king lifted (remembered
// between the generator's passes), and the en passant rule's discovered-attack test.
#include "movegen/internal.h"

using namespace movegen;

namespace movegen {

VEXARON_PER_THREAD constinit uint64_t memoKnown = 0, memoAttacked = 0;

// En passant rule: false when lifting both pawns opens the king's rank to a rook or queen.
bool EnPassantAllowed(Square from, Square target) {
    const Square king = pos.kingSquare[gen.side];
    if (king == 0 || RankOf(king) != (gen.side ? 5 : 4)) return true;
    const Square victim = geo.pawnPushTable[gen.opp][target].single;
    pos.board[from] = 0;
    pos.board[victim] = 0;
    bool exposed = false;
    for (int d = 2; d <= 3 && !exposed; ++d) {
        if (const Square q = FirstOccupied(geo.straightRays[king][d]))
            exposed = IsOpp(pos.board[q]) && (pos.board[q] & (kRook | kQueen));
    }
    pos.board[from] = static_cast<PieceCode>(gen.side | kPawn);
    pos.board[victim] = static_cast<PieceCode>(gen.opp | kPawn);
    return !exposed;
}

}  // namespace movegen

bool IsSquareAttacked(Square s, int c) {
    // The answer does not depend on the order of the tests: the cheap single-square ones
    // (pawns, knights, king) come before the ray walks.
    const uint8_t* b = pos.board;
    for (Square t : geo.pawnCaptureTable[1 - c][s]) {
        if (t != 0 && b[t] == (c | kPawn)) return true;
    }
    const PieceCode knight = static_cast<PieceCode>(c | kKnight),
                    king = static_cast<PieceCode>(c | kKing);
    for (Square t : geo.knightSteps[s]) {
        if (t == 0) break;
        if (b[t] == knight) return true;
    }
    for (int d = 0; d < 4; ++d) {
        const Square t1 = geo.diagonalRays[s][d][0], t2 = geo.straightRays[s][d][0];
        if ((t1 && b[t1] == king) || (t2 && b[t2] == king)) return true;
    }
    const unsigned bishop = static_cast<unsigned>(c) | kBishop,
                   queen = static_cast<unsigned>(c) | kQueen;
    const unsigned rook = static_cast<unsigned>(c) | kRook;
    for (int d = 0; d < 4; ++d) {
        Square q = FirstOccupied(geo.diagonalRays[s][d]);
        if (q && (b[q] == bishop || b[q] == queen)) return true;
        q = FirstOccupied(geo.straightRays[s][d]);
        if (q && (b[q] == rook || b[q] == queen)) return true;
    }
    return false;
}
