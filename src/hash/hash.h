// The two-level transposition table and the uniqueness check of the hash keys.
#pragma once
#include <cstdint>

#include "board/board.h"

struct Worker;

// Reports keys of the tables that are not unique.
void CheckHashKeys();
bool IsKeyUnique(const HashKey& k);

// ---- Transposition table ----
struct TtEntry {
    uint32_t header;
    uint32_t lock;
    uint32_t moveAndValue;
    uint32_t nodes;
    uint32_t stamp;
};
static_assert(sizeof(TtEntry) == 20, "a slot is five words");
// The position's lock word a slot holds: the stored lock word is the key's mixed with the slot's
// other four words, so that a slot made of words of two different stores shows a wrong lock.
uint32_t SlotLock(const TtEntry& e);

// What a stored value says of the true score: it is exact, at most the value (the search
// failed low), or at least the value (it failed high); 0 marks an empty slot.
enum TtBound : int { kBoundExact = 1, kBoundUpper = 2, kBoundLower = 3 };
// Scores at or beyond these bounds are mate scores, whose distance counts from the root.
constexpr int kMateBound = 9900;

struct TtResult {
    int depth = -1;  // -1 nothing found; the search uses -2 for not probed yet
    int flag = 0;    // a TtBound
    int16_t value = 0;
    uint32_t nodes = 0;
    Move move;
};

enum KeepMethod : uint8_t {
    kKeepNew = 0,
    kKeepOld = 1,
    kKeepDeep = 2,
    kKeepBig1 = 3,
    kKeepBigAll = 4
};

struct TransTable {
    // Switches of the table's use, all on once the table is set up. The table always has two
    // levels and stores a stamp and a bound flag in each slot; the set-up report names those
    // properties as switches too, but nothing could turn them off, so they are no fields.
    uint8_t transpo = 0, ref = 0, ttValue = 0, ttMove = 0;
    uint8_t nrTtBits = 0;  // after initialisation: log2 of the slots of one level
    uint8_t keepMethod = kKeepNew;
    TtEntry* table = nullptr;
    uint32_t allocatedSlots = 0;
    uint32_t ttReads = 0, ttHits = 0, ttWrites = 0, ttCollisions = 0, ttIllegalMoves = 0;
};
constexpr int kAgeLimit = 720;

void InitTransTable(Worker& w);
void InitMovePacking();
TtResult ProbeTransTable(Worker& w, const HashKey& key, int ply, int startPly);
// Starts loading both slots of a key into the cache, so that the probe that follows (the next
// node's, right after the move that made the key) does not wait on memory. Forced inline: GCC
// otherwise judges a function that only prefetches free of effects and deletes its calls.
[[gnu::always_inline]] inline void PrefetchTransTable(const TransTable& t, const HashKey& key) {
    if (t.transpo && t.table != nullptr) {
        const uint32_t i = key.indexWord & ((1u << t.nrTtBits) - 1);
        __builtin_prefetch(&t.table[i]);
        __builtin_prefetch(&t.table[(1u << t.nrTtBits) + i]);
    }
}
bool CheckTtMove(Worker& w, const Move& m);
void StoreTransTable(Worker& w, const HashKey& key, int depth, int flag, int value, const Move& m,
                     uint32_t nodes, int ply, int startPly);
uint32_t CountFilledSlots(Worker& w);
// Thousandths of the table in use, from a sample of its slots (UCI's "hashfull").
int HashFullPermille(Worker& w);
// Empties every slot of the table (the interface's "Clear Hash").
void ClearTransTable(Worker& w);
unsigned long ExpectedCollisions(Worker& w, unsigned long n);
// Kind bits to the three-bit code and back (a slot's move keeps its squares as BitIndex).
int KindCode(uint8_t kind);
uint8_t CodeKind(int code);
