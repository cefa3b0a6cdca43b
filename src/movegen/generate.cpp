// The move lists: every legal move of the side to move, and the captures and promotions that
// the quiescence search looks at (all evasions in check).
#include <cstring>

#include "movegen/movegen.h"
#include "movegen/rules.h"
#include "movegen/storage.h"

using namespace movegen;

VEXARON_PER_THREAD constinit MoveStats moveStats{};

namespace movegen {
alignas(64) VEXARON_PER_THREAD constinit Generation gen{};
}  // namespace movegen

namespace {
void FinishGeneration(Move** list, uint8_t* count) {
    const int n = gen.count;
    *count = static_cast<uint8_t>(n);
    if (n != 0) {
        Move* array = AllocateList(n);
        memcpy(array, gen.buffer, sizeof(Move) * static_cast<size_t>(n));
        *list = array;
        ++moveStats.moveListCount;
    }
    ++moveStats.generatorCalls;
    moveStats.generatedMoves += static_cast<uint32_t>(n);
}
}  // namespace

void GenerateMoves(Move** list, uint8_t* count) {
    CollectMoves<Mode::List>();
    FinishGeneration(list, count);
}

void GenerateCaptures(Move** list, uint8_t* count) {
    BeginGeneration();
    if (!SameKey(chk.key, hist.hashKeys[hist.ply])) FindChecksAndPins();
    if (chk.checkCount == 1) {
        GenerateEvasions();
    } else if (chk.checkCount >= 2) {
        GenerateKingMoves();  // double check (or more, in a set-up by hand): the king only
    } else {
        const uint64_t pawnTargets = PawnTargets();
        const uint64_t capturers = PawnsThatMayCapture(pawnTargets);
        const uint64_t activePawns = capturers | PawnsBeforePromotion();
        // The pieces are taken in list order, but most pawns can neither take nor promote: the
        // list places of the other pieces and of the pawns that can are marked, and only those
        // are visited.
        const uint64_t pieces =
            (pos.occupied[gen.side] & ~pos.kinds[gen.side][KindIndex(kPawn)]) | activePawns;
        static_assert(kListSize <= 32 && (kListSize & (kListSize - 1)) == 0,
                      "list places fit the mask");
        uint32_t visit = 0;
        for (uint64_t b = pieces; b != 0; b &= b - 1)
            visit |= 1u << (pos.pieceIndex[rays.square[__builtin_ctzll(b)]] & (kListSize - 1));
        for (; visit != 0; visit &= visit - 1) {
            const int i = __builtin_ctz(visit);
            GeneratePieceMoves<Mode::List, true>(pos.pieceList[gen.side][i].square,
                                                 pos.pieceList[gen.side][i].code);
        }
    }
    if (!evalState.endgameReached) ListKingMovesAgain();
    FinishGeneration(list, count);
}
