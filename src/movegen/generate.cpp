// The move lists: every legal move of the side to move, and the captures and promotions that
// the quiescence search looks at (all evasions in check).
#include <cstring>

#include "movegen/movegen.h"
#include "movegen/rules.h"
#include "movegen/storage.h"

using namespace movegen;

MoveStats moveStats;

namespace movegen {
Generation gen;
}  // namespace movegen

namespace {
// The captures of a bishop, rook or queen on q along the directions its pin allows, in the
// order of the ray walk: diagonals first, each direction's first piece if it is the opponent's.
// The opponent's pieces on the slider's lines are looked at one by one: a piece with nothing
// between it and the slider is taken. At most one per direction, so the captures found are kept
// by direction and added in direction order.
inline void AddSliderCaptures(Square q, PieceCode code, int pin) {
    const uint64_t opponent = pos.occupied[gen.opp];
    const int b = BitIndex(q);
    const uint64_t reach = ((code & (kBishop | kQueen)) ? rays.diagonalLines[b] : 0) |
                           ((code & (kRook | kQueen)) ? rays.straightLines[b] : 0);
    uint64_t targets = reach & opponent;
    if (targets == 0) return;
    const uint64_t occupied = pos.occupied[gen.side] | opponent;
    unsigned found = 0;
    uint8_t at[8];
    for (; targets != 0; targets &= targets - 1) {
        const int bt = __builtin_ctzll(targets);
        const int d = rays.direction[b][bt];
        if (pin != 0 && !DirectionAllowed(pin, d < 4 ? diagonalOffsets[d] : straightOffsets[d - 4]))
            continue;
        if (((rays.ray[b][d] ^ rays.ray[bt][d] ^ (uint64_t{1} << bt)) & occupied) == 0) {
            found |= 1u << d;
            at[d] = static_cast<uint8_t>(bt);
        }
    }
    for (; found != 0; found &= found - 1) {
        const Square t = rays.square[at[__builtin_ctz(found)]];
        Add(q, t, pos.board[t], 0, Capture);
    }
}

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
    } else if (chk.checkCount == 2) {
        GenerateKingMoves();
    } else if (chk.checkCount == 0) {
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
            const Square q = pos.pieceList[gen.side][i].square;
            const PieceCode code = pos.pieceList[gen.side][i].code;
            if (code & kPawn) {
                const int pin = chk.pinDirection[q];
                if (PushAllowed(pin) && OnPromotionRow(q)) {
                    const Square t = geo.pawnPushTable[gen.side][q].single;
                    if (pos.board[t] == 0) AddPromotions(q, t, 0, Promotion);
                }
                if ((capturers >> BitIndex(q)) & 1) GeneratePawnCapturesOnly(q, pin);
                continue;
            }
            const int pin = chk.pinDirection[q];
            if (code & kKnight) {
                if (pin != 0 || (rays.knightSteps[BitIndex(q)] & pos.occupied[gen.opp]) == 0)
                    continue;
                for (Square t : geo.knightSteps[q]) {
                    if (t == 0) break;
                    if (IsOpp(pos.board[t])) Add(q, t, pos.board[t], 0, Capture);
                }
            } else if ((code & kKing) && !evalState.endgameReached &&
                       q == pos.kingSquare[gen.side]) {
                // The whole list is made for the second listing at the end; here only its
                // captures are kept, in the same order as the captures-only pass below.
                const int first = gen.count;
                GenerateKingMoves();
                gen.count = first;
                for (int j = 0; j < gen.kingCount; ++j) {
                    const Move& m = gen.kingMoves[j];
                    if (m.captured != 0) Add(m.from, m.to, m.captured, 0, Capture);
                }
            } else if (code & kKing) {
                const Square k = q;
                pos.board[k] = 0;
                ForAllowedKingSteps<Mode::List>(BitIndex(k), pos.occupied[gen.opp], [k](Square t) {
                    Add(k, t, pos.board[t], 0, Capture);
                });
                pos.board[k] = static_cast<PieceCode>(gen.side | kKing);
            } else {
                AddSliderCaptures(q, code, pin);
            }
        }
    }
    if (!evalState.endgameReached) ListKingMovesAgain();
    FinishGeneration(list, count);
}
