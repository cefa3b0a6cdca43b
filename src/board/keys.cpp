// The 48-bit random generator and the key tables it fills: the keys of pieces on squares, of
// castling rights, of en passant files and of the side to move.
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "board/board.h"
#include "output/output.h"
#include "worker/worker.h"

// Fills tables of random keys and combines them into the hash key of a position. InitHashKeys
// seeds the generator, then draws each key through DrawKey, DrawKeyWord and DrawRandom as two
// nonzero words. The generator state and the tables are shared globals, so InitHashKeys has to run
// before ComputeKeyFromScratch, and running it again with another seed leaves earlier keys without
// a match.
RandomState randomState;
HashKeys keys;
bool fixedSeedEnabled = false;
uint32_t fixedSeed = 0;

// Indexed by kind, 1 to 6 for pawn to king. InitHashKeys draws in this order, so swapping entries
// changes the keys that a given fixed seed produces.
KeyTable* const keyTableByKind[8] = {nullptr,
                                     &keys.pawnHashTable,
                                     &keys.knightHashTable,
                                     &keys.bishopHashTable,
                                     &keys.rookHashTable,
                                     &keys.queenHashTable,
                                     &keys.kingHashTable,
                                     nullptr};

KeyTable* GetHashTable(PieceCode code) {
    if (code & kPawn) return &keys.pawnHashTable;
    if (code & kKnight) return &keys.knightHashTable;
    if (code & kBishop) return &keys.bishopHashTable;
    if (code & kRook) return &keys.rookHashTable;
    if (code & kQueen) return &keys.queenHashTable;
    if (code & kKing) return &keys.kingHashTable;
    Print("ERROR: wrong piece %d in GetHashTable\n", code);
    return nullptr;
}

HashKey ComputeKeyFromScratch(Worker& w, int movesMade) {
    HashKey k;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < w.pos.pieceCount[c] && i < kListSize; ++i) {
            const PieceEntry& p = w.pos.pieceList[c][i];
            if (KeyTable* t = GetHashTable(p.code)) XorKey(k, (*t)[c][p.square]);
        }
    const uint8_t rights = w.hist.castlingRights[w.hist.ply];
    for (const Castling& c : castlingLayout.castlings)
        if (rights & c.right) XorKey(k, keys.castlingHashTable[c.colour][c.wing]);
    const uint16_t ep = w.hist.enPassantSquare[w.hist.ply];
    // The value 1 stands for no en passant square, so no key is mixed in for it.
    if (ep != 1) XorKey(k, keys.enPassantHashTable[FileOf(ep)]);
    if (movesMade & 1) XorKey(k, keys.movedHash);
    return k;
}

// Sets x to t * 65536 + 0x330E in 16-bit limbs, lowest first, with the constants of the standard
// drand48 generator; t = 1 gives x = 0x1330E.
void SeedRandomWith(uint32_t t) {
    RandomState& r = randomState;
    r.x[0] = 0x330E;
    r.x[1] = static_cast<uint16_t>(t & 0xFFFF);
    r.x[2] = static_cast<uint16_t>(t >> 16);
    r.a[0] = 0xE66D;
    r.a[1] = 0xDEEC;
    r.a[2] = 0x0005;
    r.c = 0xB;
}

void SeedRandom() {
    SeedRandomWith(fixedSeedEnabled ? fixedSeed : static_cast<uint32_t>(time(nullptr)));
}

// Steps x to (a * x + c) mod 2^48 and returns x / 2^48, which lies in [0, 1). Each sum passes its
// upper 16 bits on as the carry into the next limb.
double DrawRandom() {
    RandomState& r = randomState;
    const uint32_t x0 = r.x[0], x1 = r.x[1], x2 = r.x[2];
    const uint32_t a0 = r.a[0], a1 = r.a[1], a2 = r.a[2];
    // Products from the old limbs; wrap-around at 32 bits never reaches the kept 48 bits.
    const uint32_t s0 = a0 * x0 + r.c;
    const uint32_t s1 = a0 * x1 + a1 * x0 + (s0 >> 16);
    const uint32_t s2 = a0 * x2 + a1 * x1 + a2 * x0 + (s1 >> 16);
    r.x[0] = static_cast<uint16_t>(s0);
    r.x[1] = static_cast<uint16_t>(s1);
    r.x[2] = static_cast<uint16_t>(s2);
    return std::ldexp(static_cast<double>(r.x[0]), -48) +
           std::ldexp(static_cast<double>(r.x[1]), -32) +
           std::ldexp(static_cast<double>(r.x[2]), -16);
}

uint32_t DrawKeyWord() {
    uint32_t word;
    do {
        // The draw stays below 1, so truncation yields 0 to 4294967294; the loop rejects 0.
        word = static_cast<uint32_t>(DrawRandom() * 4294967295.0);
    } while (word == 0);
    return word;
}

namespace {

HashKey DrawKey() {
    HashKey k;
    k.indexWord = DrawKeyWord();
    k.lockWord = DrawKeyWord();
    return k;
}

}  // namespace

void InitHashKeys() {
    SeedRandom();
    keys = HashKeys{};
    for (int f = 1; f <= 8; ++f) {
        for (int r = 1; r <= 8; ++r) {
            const Square s = MakeSquare(f, r);
            for (int kind = 1; kind <= 6; ++kind) {
                KeyTable* t = keyTableByKind[kind];
                (*t)[1][s] = DrawKey();
                (*t)[0][s] = DrawKey();
            }
            keys.enPassantHashTable[f] = DrawKey();
        }
        // These five keys are drawn anew for each file and the ones from f = 8 remain. The
        // overwritten draws still advance the generator, so dropping them would change later keys
        // for the same seed.
        keys.movedHash = DrawKey();
        keys.castlingHashTable[1][0] = DrawKey();
        keys.castlingHashTable[1][1] = DrawKey();
        keys.castlingHashTable[0][0] = DrawKey();
        keys.castlingHashTable[0][1] = DrawKey();
    }
}
