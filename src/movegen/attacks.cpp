// Attack tests: whether a square is attacked, the same with the king lifted (remembered
// between the generator's passes), and the en passant rule's discovered-attack test.
#include "movegen/internal.h"
#include "worker/worker.h"

using namespace movegen;

bool SideToMoveInCheck(const Worker& w) {
    const Position& p = w.pos;
    const Square k = p.kingSquare[p.sideToMove];
    if (k == 0) return false;
    return AttackedOnBoards(p, BitIndex(k), 1 - p.sideToMove, p.occupied[0] | p.occupied[1]);
}

namespace movegen {

// En passant rule: false when lifting both pawns opens the king's rank to a rook or queen.
bool EnPassantAllowed(Worker& w, Square from, Square target) {
    const Square king = w.pos.kingSquare[w.gen.side];
    if (king == 0 || RankOf(king) != (w.gen.side ? 5 : 4)) return true;
    const Square victim = geo.pawnPushTable[w.gen.opp][target].single;
    w.pos.board[from] = 0;
    w.pos.board[victim] = 0;
    bool exposed = false;
    for (int d = 2; d <= 3 && !exposed; ++d) {
        if (const Square q = FirstOccupied(w, geo.straightRays[king][d]))
            exposed = IsOpp(w, w.pos.board[q]) && (w.pos.board[q] & (kRook | kQueen));
    }
    w.pos.board[from] = static_cast<PieceCode>(w.gen.side | kPawn);
    w.pos.board[victim] = static_cast<PieceCode>(w.gen.opp | kPawn);
    return !exposed;
}

}  // namespace movegen

bool IsSquareAttacked(Worker& w, Square s, int c) {
    // The answer does not depend on the order of the tests: the cheap single-square ones
    // (pawns, knights, king) come before the ray walks.
    const uint8_t* b = w.pos.board;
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
        Square q = FirstOccupied(w, geo.diagonalRays[s][d]);
        if (q && (b[q] == bishop || b[q] == queen)) return true;
        q = FirstOccupied(w, geo.straightRays[s][d]);
        if (q && (b[q] == rook || b[q] == queen)) return true;
    }
    return false;
}
