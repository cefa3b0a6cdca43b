// Perft: the leaves of the legal-move tree, for checking the generator against published counts.
#include "movegen/movegen.h"

uint64_t Perft(int depth, bool bulk) {
    if (depth <= 0) return 1;
    // Bulk counting takes the last ply from the number of moves, without making a list.
    if (bulk && depth == 1) return static_cast<uint64_t>(CountLegalMoves());
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateMoves(&list, &n);
    if (n == 0) return 0;
    uint64_t total = 0;
    for (int i = 0; i < n; ++i) {
        MakeMove(list[i]);
        total += Perft(depth - 1, bulk);
        UnmakeMove();
    }
    FreeMoveList(list);
    return total;
}

int PerftByMove(int depth, bool bulk, Move* moves, uint64_t* leaves) {
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateMoves(&list, &n);
    for (int i = 0; i < n; ++i) {
        moves[i] = list[i];
        MakeMove(list[i]);
        leaves[i] = Perft(depth - 1, bulk);
        UnmakeMove();
    }
    if (n > 0) FreeMoveList(list);
    return n;
}
