// The board diagram with its status line.
#include <cstdlib>

#include "output/output.h"
#include "shell/shell.h"
#include "worker/worker.h"

// Prints mainWorker's current position without changing it: side to move and material come from
// pos, while en passant, castling rights and hash key come from the history entry at the current
// ply. Every output line starts with prefix, so a caller in protocol mode can pass "# " and have
// clients skip the whole diagram.
void PrintBoard(const char* prefix) {
    const int ply = mainWorker.hist.ply;
    Print("%s%s\t", prefix, mainWorker.pos.sideToMove ? "WTM" : "BTM");
    const uint16_t ep = mainWorker.hist.enPassantSquare[ply];
    // The value 1 means no en passant square; anything else is printed as one.
    if (ep != 1) {
        // The low four bits hold the file counted from 1, so 5 | 96 gives 101, 'e'.
        char square[3] = {static_cast<char>((ep & 15) | 96), static_cast<char>('0' + RankOf(ep)),
                          0};
        Print("%s\t", square);
    }
    const uint8_t rights = mainWorker.hist.castlingRights[ply];
    if (rights & 1) Print("WS ");
    if (rights & 2) Print("WL ");
    if (rights & 4) Print("BS ");
    if (rights & 8) Print("BL ");
    // White (index 1) comes first; the sign is printed apart from the absolute value, so a sum of
    // 0 shows as "+0" and -35 as "-35".
    Print("%ld%c%d %ld%c%d", static_cast<long>(mainWorker.pos.material[1]),
          mainWorker.pos.tableSum[1] < 0 ? '-' : '+', abs(mainWorker.pos.tableSum[1]),
          static_cast<long>(mainWorker.pos.material[0]), mainWorker.pos.tableSum[0] < 0 ? '-' : '+',
          abs(mainWorker.pos.tableSum[0]));
    Print("\t(%lx,%lx)", static_cast<unsigned long>(mainWorker.hist.hashKeys[ply].indexWord),
          static_cast<unsigned long>(mainWorker.hist.hashKeys[ply].lockWord));
    Print("\n%s+--------------------------+\n", prefix);
    for (int r = 8; r >= 1; --r) {
        Print("%s%d |", prefix, r);
        for (int c = 1; c <= 8; ++c) {
            // An odd sum is a light square: h1 gives 9 and ':', a1 gives 2 and a blank.
            const char m = (c + r) % 2 ? ':' : ' ';
            const PieceCode code = mainWorker.pos.board[MakeSquare(c, r)];
            const char middle = code ? static_cast<char>(pieceLetter[code]) : m;
            Print("%c%c%c", m, middle, m);
        }
        Print("|\n");
    }
    Print("%s+--------------------------+\n", prefix);
    Print("%s    A  B  C  D  E  F  G  H\n", prefix);
}
