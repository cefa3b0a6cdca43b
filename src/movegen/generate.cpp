// The move lists: every legal move of the side to move, and the captures and promotions that
// the quiescence search looks at (all evasions in check).
#include <cstring>

#include "movegen/movegen.h"
#include "movegen/rules.h"
#include "movegen/storage.h"
#include "worker/worker.h"

using namespace movegen;

namespace movegen {}  // namespace movegen

namespace {
void FinishGeneration(Worker& w, Move** list, uint8_t* count) {
    const int n = w.gen.count;
    *count = static_cast<uint8_t>(n);
    if (n != 0) {
        Move* array = AllocateList(w, n);
        memcpy(array, w.gen.buffer, sizeof(Move) * static_cast<size_t>(n));
        *list = array;
        ++w.moveStats.moveListCount;
    }
    ++w.moveStats.generatorCalls;
    w.moveStats.generatedMoves += static_cast<uint32_t>(n);
}
}  // namespace

void GenerateMoves(Worker& w, Move** list, uint8_t* count) {
    CollectMoves<Mode::List>(w);
    FinishGeneration(w, list, count);
}

void GenerateCaptures(Worker& w, Move** list, uint8_t* count) {
    BeginGeneration(w);
    if (!SameKey(w.chk.key, w.hist.hashKeys[w.hist.ply])) FindChecksAndPins(w);
    if (w.chk.checkCount == 1) {
        GenerateEvasions(w);
    } else if (w.chk.checkCount >= 2) {
        GenerateKingMoves(w);  // double check (or more, in a set-up by hand): the king only
    } else {
        const uint64_t pawnTargets = PawnTargets(w);
        const uint64_t capturers = PawnsThatMayCapture(w, pawnTargets);
        const uint64_t activePawns = capturers | PawnsBeforePromotion(w);
        // The pieces are taken in list order, but most pawns can neither take nor promote: the
        // list places of the other pieces and of the pawns that can are marked, and only those
        // are visited.
        const uint64_t pieces =
            (w.pos.occupied[w.gen.side] & ~w.pos.kinds[w.gen.side][KindIndex(kPawn)]) | activePawns;
        static_assert(kListSize <= 32 && (kListSize & (kListSize - 1)) == 0,
                      "list places fit the mask");
        uint32_t visit = 0;
        for (uint64_t b = pieces; b != 0; b &= b - 1)
            visit |= 1u << (w.pos.pieceIndex[rays.square[__builtin_ctzll(b)]] & (kListSize - 1));
        for (; visit != 0; visit &= visit - 1) {
            const int i = __builtin_ctz(visit);
            GeneratePieceMoves<Mode::List, true>(w, w.pos.pieceList[w.gen.side][i].square,
                                                 w.pos.pieceList[w.gen.side][i].code);
        }
    }
    if (!w.evalState.endgameReached) ListKingMovesAgain(w);
    FinishGeneration(w, list, count);
}
