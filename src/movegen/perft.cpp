// Perft: the leaves of the legal-move tree, for checking the generator against published counts.
#include "movegen/movegen.h"

uint64_t Perft(Worker& w, int depth, bool bulk) {
    if (depth <= 0) return 1;
    // Bulk counting takes the last ply from the number of moves, without making a list.
    if (bulk && depth == 1) return static_cast<uint64_t>(CountLegalMoves(w));
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateMoves(w, &list, &n);
    if (n == 0) return 0;
    uint64_t total = 0;
    for (int i = 0; i < n; ++i) {
        MakeMove(w, list[i]);
        total += Perft(w, depth - 1, bulk);
        UnmakeMove(w);
    }
    FreeMoveList(w, list);
    return total;
}

int PerftByMove(Worker& w, int depth, bool bulk, Move* moves, uint64_t* leaves) {
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateMoves(w, &list, &n);
    for (int i = 0; i < n; ++i) {
        moves[i] = list[i];
        MakeMove(w, list[i]);
        leaves[i] = Perft(w, depth - 1, bulk);
        UnmakeMove(w);
    }
    if (n > 0) FreeMoveList(w, list);
    return n;
}
