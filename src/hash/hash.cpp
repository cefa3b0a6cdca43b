// Random generator, hash keys and the transposition table with its keep methods.
#include "hash/hash.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

#include "output/output.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "worker/worker.h"

namespace {
// The six piece tables in the drawing order, and their names for the uniqueness report.
KeyTable* const* const pieceTables = keyTableByKind + 1;
const char* const pieceTableNames[6] = {"pawn", "knight", "bishop", "rook", "queen", "king"};

// Calls visit for each of the 781 keys of the tables.
template <typename Visit>
void ForEachKey(Visit visit) {
    for (int f = 1; f <= 8; ++f)
        for (int r = 1; r <= 8; ++r)
            for (int i = 0; i < 6; ++i) {
                KeyTable* t = pieceTables[i];
                visit((*t)[1][MakeSquare(f, r)]);
                visit((*t)[0][MakeSquare(f, r)]);
            }
    for (int f = 1; f <= 8; ++f) visit(keys.enPassantHashTable[f]);
    visit(keys.movedHash);
    for (auto& row : keys.castlingHashTable)
        for (auto& x : row) visit(x);
}

inline uint64_t KeyValue(const HashKey& k) {
    return (static_cast<uint64_t>(k.indexWord) << 32) | k.lockWord;
}

// The keys of the tables, sorted, for counting copies by binary search.
uint64_t sortedKeys[781];

// The same answer as IsKeyUnique, from the sorted copy.
bool UniqueInSorted(const HashKey& k) {
    // Valid only after CheckHashKeys has filled and sorted the copy; keys changed later are not
    // seen. A range of length 1 is the key itself, 2 or more means a duplicate, and 0 means the
    // key is not in the tables.
    const uint64_t v = KeyValue(k);
    if (v == 0) return false;
    const auto range = std::equal_range(std::begin(sortedKeys), std::end(sortedKeys), v);
    return range.second - range.first == 1;
}
}  // namespace

bool IsKeyUnique(const HashKey& k) {
    if (k.indexWord == 0 && k.lockWord == 0) return false;
    // The key is expected to come from the tables and so to match itself once. A key that is not
    // in them counts 0 and is reported as not unique as well.
    uint16_t count = 0;
    ForEachKey([&](const HashKey& x) {
        if (SameKey(x, k)) ++count;
    });
    return count == 1;
}

void CheckHashKeys() {
    int n = 0;
    // Sorting once lets each of the 781 checks be a binary search instead of another pass over all
    // the keys.
    ForEachKey([&](const HashKey& x) { sortedKeys[n++] = KeyValue(x); });
    std::sort(std::begin(sortedKeys), std::end(sortedKeys));
    for (int f = 1; f <= 8; ++f) {
        for (int r = 1; r <= 8; ++r) {
            const Square s = MakeSquare(f, r);
            char name[3] = {static_cast<char>('a' + f - 1), static_cast<char>('0' + r), 0};
            for (int t = 0; t < 6; ++t) {
                if (!UniqueInSorted((*pieceTables[t])[1][s]))
                    Print("ERROR: %sHashTable[ White ][ %s ] not unique\n", pieceTableNames[t],
                          name);
                if (!UniqueInSorted((*pieceTables[t])[0][s]))
                    Print("ERROR: %sHashTable[ Black ][ %s ] not unique\n", pieceTableNames[t],
                          name);
            }
        }
        // Adding 64 turns file 1..8 into the letters A..H.
        if (!UniqueInSorted(keys.enPassantHashTable[f]))
            Print("ERROR: enPassantHashTable[ %c ] not unique\n", f + 64);
    }
    if (!UniqueInSorted(keys.movedHash)) Print("ERROR: movedHash not unique\n");
    for (int i = 0; i < 2; ++i) {
        if (!UniqueInSorted(keys.castlingHashTable[1][i]))
            Print("ERROR: castlingHashTable[ White ][ %d ] not unique\n", i);
        if (!UniqueInSorted(keys.castlingHashTable[0][i]))
            Print("ERROR: castlingHashTable[ Black ][ %d ] not unique\n", i);
    }
}

// ---- Move packing ----

namespace {
uint8_t kindToCode[256];
// Position in this array is the three-bit code written into a slot. The eight places are all
// taken, and the promotion index sits directly above the code in the packed word, so a ninth kind
// would need a new layout. A kind byte that is not listed packs as code 0.
const uint8_t codeToKind[8] = {0, 1, 2, 4, 24, 16, 32, 48};
}  // namespace

void InitMovePacking() {
    for (auto& v : kindToCode) v = 0;
    for (int c = 0; c < 8; ++c) kindToCode[codeToKind[c]] = static_cast<uint8_t>(c);
}

// Packing tables are ready from program start too, so probes never read unfilled tables.
namespace {
struct PackingInit {
    PackingInit() { InitMovePacking(); }
} packingInit;
}  // namespace

int KindCode(uint8_t kind) {
    return kindToCode[kind];
}
uint8_t CodeKind(int code) {
    return codeToKind[code & 7];
}

// ---- Transposition table ----

namespace {
// Indexed by keepMethod, so the order must follow the KeepMethod enum.
const char* const keepNames[5] = {"New", "Old", "Deep", "Big1", "BigAll"};
const char* Bool(int v) {
    return v ? "true" : "false";
}
}  // namespace

namespace {
// Table memory: a table of a mebibyte or more gets a block of its own (huge pages where the
// system offers them: every probe lands on a random slot, and with small pages nearly each one
// also misses the address cache); a smaller one comes from calloc. Both arrive zeroed.
bool IsLargeTable(size_t bytes) {
    // With 20-byte slots, 2^16 slots take 1,310,720 bytes and count as large, while 2^15 slots
    // take 655,360 and come from calloc.
    return bytes >= (size_t{1} << 20);
}

TtEntry* AllocateTableBlock(size_t bytes) {
    return static_cast<TtEntry*>(IsLargeTable(bytes) ? AllocateLargeBlock(bytes)
                                                     : calloc(bytes, 1));
}

void ReleaseTableBlock(TtEntry* table, uint32_t slots) {
    if (table == nullptr) return;
    // The size must be the one that was allocated, since it decides again which allocator owns the
    // block. Callers therefore pass allocatedSlots, not the size they are about to request.
    const size_t bytes = static_cast<size_t>(slots) * sizeof(TtEntry);
    if (IsLargeTable(bytes))
        ReleaseLargeBlock(table, bytes);
    else
        free(table);
}
}  // namespace

void InitTransTable(Worker& w) {
    TransTable& t = w.tt;
    t.transpo = t.ref = t.ttValue = t.ttMove = 1;
    const Settings& s = settings;
    int bits = s.requestedTtBits != 0 ? s.requestedTtBits : 19;
    // Only the sizes of the option tables reach here; anything else is kept within a byte.
    if (bits < 0 || bits > 30) bits = 19;
    t.nrTtBits = static_cast<uint8_t>(bits);
    if (s.useNew)
        t.keepMethod = kKeepNew;
    else if (s.useBig1)
        t.keepMethod = kKeepBig1;
    else if (s.useBigAll)
        t.keepMethod = kKeepBigAll;
    else if (s.useDeep)
        t.keepMethod = kKeepDeep;
    else if (s.useOld)
        t.keepMethod = kKeepOld;

    Print("Choosing default transpo %d\n", t.transpo);
    Print("Choosing default ref %d\n", t.ref);
    Print("Choosing default nrTtBits %d\n", t.nrTtBits);
    Print("Choosing default twoLevelTable %d\n", 1);
    Print("Choosing default ttValue %d\n", t.ttValue);
    Print("Choosing default ttMove %d\n", t.ttMove);
    Print("Choosing default timeStamp %d\n", 1);
    Print("Choosing default useFlag %d\n", 1);

    Print("\nSettings\n");
    Print("--------\n");
    Print("Refutation table   : %s\n", Bool(t.ref));
    Print("Transposition table: %s\n", Bool(t.transpo));
    Print("\nClearing entries with age %d ply\n", kAgeLimit + 1);
    Print("Keepmethod   : %s\n", keepNames[t.keepMethod]);
    Print("TwoLevelTable: %s\n", Bool(1));
    Print("UseTtValue   : %s\n", Bool(t.ttValue));
    Print("UseTtMove    : %s\n", Bool(t.ttMove));
    Print("useFlag      : %s\n", Bool(1));
    Print("timeStamp    : %s\n", Bool(1));

    const unsigned long n = 1UL << t.nrTtBits;
    Print("Initializing transposition table (%lu entries * %d)", n, 20);
    Print(" --> %lu bytes", n * 20);
    // A zero header marks an empty slot. A large table is allocated afresh, zeroed by the
    // system: it hands out zero pages as they are first used, so a new game does not spend
    // tens of milliseconds clearing memory (xboard starts its clock right after "new" and may
    // send it twice). A small one is kept when its size is unchanged and emptied by hand.
    const size_t bytes = n * sizeof(TtEntry);
    const bool large = IsLargeTable(bytes);
    if (t.table == nullptr || t.allocatedSlots != n || large) {
        ReleaseTableBlock(t.table, t.allocatedSlots);
        t.table = nullptr;
        t.allocatedSlots = 0;
        t.table = AllocateTableBlock(bytes);
        // A size the system cannot give is halved until it can, down to the smallest table;
        // only when even that fails does the engine give up.
        unsigned long slots = n;
        while (t.table == nullptr && slots > (1UL << 16)) {
            slots /= 2;
            t.nrTtBits = static_cast<uint8_t>(t.nrTtBits - 1);
            t.table = AllocateTableBlock(slots * sizeof(TtEntry));
        }
        if (t.table == nullptr) {
            Print("ERROR: malloc van ptr mislukt\n");
            exit(0);
        }
        if (slots != n) Print(" --> only %lu bytes available, %lu entries", slots * 20, slots);
        t.allocatedSlots = static_cast<uint32_t>(slots);
    } else {
        memset(t.table, 0, bytes);
    }
    Print("\n");
    t.nrTtBits = static_cast<uint8_t>(t.nrTtBits - 1);
    if (t.nrTtBits < 7 || t.nrTtBits > 30) {
        Print("\nERROR: nrTtBits must be at least %d.\n", 7);
        exit(0);
    }
}

namespace {
// The threads of one search share the table without locks: each word of a slot is read and
// written with a relaxed atomic access, and a slot's lock word is stored mixed with its other
// words (see SlotLock). A slot read while another thread writes it may hold words of two
// stores; its lock then fails the key test, and the slot counts as holding another position.
inline uint32_t LoadWord(const uint32_t& word) {
    return __atomic_load_n(&word, __ATOMIC_RELAXED);
}
inline void StoreWord(uint32_t& word, uint32_t v) {
    __atomic_store_n(&word, v, __ATOMIC_RELAXED);
}
inline TtEntry LoadSlot(const TtEntry& e) {
    return {LoadWord(e.header), LoadWord(e.lock), LoadWord(e.moveAndValue), LoadWord(e.nodes),
            LoadWord(e.stamp)};
}
inline void StoreSlot(TtEntry& e, const TtEntry& n) {
    StoreWord(e.header, n.header);
    StoreWord(e.lock, n.lock);
    StoreWord(e.moveAndValue, n.moveAndValue);
    StoreWord(e.nodes, n.nodes);
    StoreWord(e.stamp, n.stamp);
}
inline uint32_t DataWords(const TtEntry& e) {
    return e.header ^ e.moveAndValue ^ e.nodes ^ e.stamp;
}
inline bool SlotHolds(const TtEntry& e, const HashKey& key, int b) {
    return (e.lock ^ DataWords(e)) == key.lockWord && (e.header >> b) == (key.indexWord >> b);
}
}  // namespace

uint32_t SlotLock(const TtEntry& e) {
    return e.lock ^ DataWords(e);
}

TtResult ProbeTransTable(Worker& w, const HashKey& key, int ply, int startPly) {
    TransTable& t = w.tt;
    TtResult r;
    const int b = t.nrTtBits;
    const uint32_t mask = (1u << b) - 1;
    const uint32_t i = key.indexWord & mask;
    if ((LoadWord(t.table[i].header) & 3) == 0) {
        t.ttReads += 1;
        return r;
    }
    TtEntry e = LoadSlot(t.table[i]);
    if (SlotHolds(e, key, b)) {
        t.ttReads += 1;
        t.ttHits += 1;
    } else {
        t.ttReads += 2;
        e = LoadSlot(t.table[(1u << b) + i]);
        if ((e.header & 3) == 0 || !SlotHolds(e, key, b)) return r;
        t.ttHits += 1;
    }
    r.depth = static_cast<int>((e.header >> 2) & 31);
    r.flag = static_cast<int>(e.header & 3);
    r.nodes = e.nodes;
    const uint32_t mv = e.moveAndValue;
    int value = static_cast<int>(mv & 0x7FFF) - 16000;
    if (value >= kMateBound)
        value -= ply - startPly;
    else if (value <= -kMateBound)
        value += ply - startPly;
    r.value = static_cast<int16_t>(value);
    Move& m = r.move;
    m.from = BitSquare(static_cast<int>(mv >> 26) & 63);
    m.to = BitSquare(static_cast<int>(mv >> 20) & 63);
    m.kind = CodeKind(static_cast<int>(mv >> 15) & 7);
    static const PieceCode promotionTypes[4] = {kKnight, kBishop, kRook, kQueen};
    m.promotion = (m.kind & Promotion)
                      ? static_cast<PieceCode>(promotionTypes[(mv >> 18) & 3] | w.pos.sideToMove)
                      : 0;
    if (m.kind & Capture)
        m.captured = (m.kind & EnPassant) ? static_cast<PieceCode>((1 - w.pos.sideToMove) | kPawn)
                                          : w.pos.board[m.to];
    else
        m.captured = 0;
    return r;
}

bool CheckTtMove(Worker& w, const Move& m) {
    const uint8_t side = w.pos.sideToMove;
    const PieceCode mover = w.pos.board[m.from];
    if (mover == 0 || mover == kOffBoard || (mover & 1) != side) return false;
    if (m.kind & (CastleShort | CastleLong)) {
        // A castling needs its right, its king and rook at home and the squares between empty
        // (in Fischer random chess the king may land where its rook or itself stands).
        const Castling& c = CastlingOf(side, (m.kind & CastleShort) != 0);
        return (w.hist.castlingRights[w.hist.ply] & c.right) && m.from == c.kingFrom &&
               m.to == c.kingTo && mover == c.king && w.pos.board[c.rookFrom] == c.rook &&
               ((w.pos.occupied[0] | w.pos.occupied[1]) & c.mustBeEmpty) == 0;
    }
    const PieceCode target = w.pos.board[m.to];
    if (m.kind & Capture) {
        if (target == 0) return (m.kind & EnPassant) != 0;
        return target != kOffBoard && (target & 1) != side;
    }
    return target == 0;
}

void StoreTransTable(Worker& w, const HashKey& key, int depth, int flag, int value, const Move& m,
                     uint32_t nodes, int ply, int startPly) {
    TransTable& t = w.tt;
    t.ttWrites += 1;
    if (value >= kMateBound)
        value += ply - startPly;
    else if (value <= -kMateBound)
        value -= ply - startPly;
    const int b = t.nrTtBits;
    const uint32_t mask = (1u << b) - 1;
    const uint32_t i = key.indexWord & mask;
    if (depth > 31) depth = 31;
    if (depth < 0) depth = 0;
    int promotionIndex = 0;
    switch (m.promotion & ~1) {
        case kBishop:
            promotionIndex = 1;
            break;
        case kRook:
            promotionIndex = 2;
            break;
        case kQueen:
            promotionIndex = 3;
            break;
        default:
            promotionIndex = 0;
            break;
    }
    TtEntry n;
    n.header = (key.indexWord & ~mask) | (static_cast<uint32_t>(depth) << 2) |
               (static_cast<uint32_t>(flag) & 3);
    n.moveAndValue = (static_cast<uint32_t>(BitIndex(m.from)) << 26) |
                     (static_cast<uint32_t>(BitIndex(m.to)) << 20) |
                     (static_cast<uint32_t>(promotionIndex) << 18) |
                     (static_cast<uint32_t>(KindCode(m.kind)) << 15) |
                     (static_cast<uint32_t>(value + 16000) & 0x7FFF);
    n.nodes = nodes;
    n.stamp = static_cast<uint32_t>(startPly) & 0xFF;
    n.lock = key.lockWord ^ DataWords(n);

    TtEntry& first = t.table[i];
    TtEntry& second = t.table[(1u << b) + i];
    const TtEntry s1 = LoadSlot(first);
    if ((s1.header & 3) == 0 || SlotHolds(s1, key, b)) {
        StoreSlot(first, n);
        return;
    }
    if (kAgeLimit + static_cast<int>(s1.stamp & 0xFF) < startPly) {
        StoreSlot(second, s1);
        StoreSlot(first, n);
        return;
    }
    t.ttCollisions += 1;
    bool replaceFirst = false;
    switch (t.keepMethod) {
        case kKeepDeep:
            replaceFirst = depth >= static_cast<int>((s1.header >> 2) & 31);
            break;
        case kKeepBig1:
        case kKeepBigAll:
            replaceFirst = nodes >= s1.nodes;
            break;
        default:
            replaceFirst = false;
            break;
    }
    if (replaceFirst) {
        StoreSlot(second, s1);
        StoreSlot(first, n);
    } else {
        StoreSlot(second, n);
    }
}

void ClearTransTable(Worker& w) {
    if (w.tt.table != nullptr) memset(w.tt.table, 0, sizeof(TtEntry) * w.tt.allocatedSlots);
}

uint32_t CountFilledSlots(Worker& w) {
    if (w.tt.table == nullptr) return 0;
    const uint32_t slots = 2u << w.tt.nrTtBits;
    uint32_t n = 0;
    for (uint32_t i = 0; i < slots; ++i) n += (LoadWord(w.tt.table[i].header) & 3) != 0;
    return n;
}

int HashFullPermille(Worker& w) {
    if (w.tt.table == nullptr) return 0;
    // A sample from the table's start: the slots fill evenly, as keys are random.
    const uint32_t slots = 2u << w.tt.nrTtBits;
    const uint32_t sample = slots < 1000 ? slots : 1000;
    uint32_t n = 0;
    for (uint32_t i = 0; i < sample; ++i) n += (LoadWord(w.tt.table[i].header) & 3) != 0;
    return static_cast<int>(n * 1000 / sample);
}

unsigned long ExpectedCollisions(Worker& w, unsigned long n) {
    const double slots = static_cast<double>(2UL << w.tt.nrTtBits);
    const double x = static_cast<double>(n);
    return static_cast<unsigned long>(x - slots * (1.0 - std::exp(-x / slots)));
}
