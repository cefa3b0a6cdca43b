// Transposition table: size and report, store and probe, move packing, keep methods, statistics.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "hash/hash.h"
#include "settings/settings.h"
#include "support/support.h"
#include "worker/worker.h"

using testing_support::CaptureOutput;

namespace {

// A slot in the second level lies this many entries after its partner in the first, so the tests
// reach it as tt.table[kLevelSlots + i].
constexpr uint32_t kLevelSlots = 1u << 15;  // 16 requested bits: two levels of 2^15 slots

// The report InitTransTable prints for the given requested bits and keep method name.
std::string TableReport(int bits, const char* keep) {
    // The text is compared whole, so the order of the lines and each blank count. Only the bit
    // count and the name of the keep method vary.
    std::string text;
    for (const char* name : {"transpo", "ref"})
        text += std::string("Choosing default ") + name + " 1\n";
    text += "Choosing default nrTtBits " + std::to_string(bits) + "\n";
    for (const char* name : {"twoLevelTable", "ttValue", "ttMove", "timeStamp", "useFlag"})
        text += std::string("Choosing default ") + name + " 1\n";
    text +=
        "\nSettings\n--------\nRefutation table   : true\nTransposition table: true\n"
        "\nClearing entries with age 721 ply\n";
    text += std::string("Keepmethod   : ") + keep + "\n";
    text +=
        "TwoLevelTable: true\nUseTtValue   : true\nUseTtMove    : true\nuseFlag      : true\n"
        "timeStamp    : true\n";
    // The report counts the slots of both levels together, from the requested bits and not the
    // halved ones: 16 bits give 65536 entries and 1310720 bytes.
    const unsigned long n = 1UL << bits;
    text += "Initializing transposition table (" + std::to_string(n) + " entries * 20) --> " +
            std::to_string(n * 20) + " bytes\n";
    return text;
}

// A position with pieces on the squares the packed moves below refer to; white to move.
void SetUpSmallTable() {
    testing_support::SetUpFen("r3k3/1P6/8/3pP3/8/5n2/4P3/R3K1NR w KQ d6 0 1");
    settings.requestedTtBits = 16;
    CaptureOutput([] { InitTransTable(mainWorker); });
    mainWorker.tt.ttReads = mainWorker.tt.ttHits = mainWorker.tt.ttWrites =
        mainWorker.tt.ttCollisions = 0;
}

// Piece codes of either colour.
constexpr PieceCode W(PieceCode type) {
    // The lowest bit marks white, so a black piece's code is its bare type: a knight is 5 for
    // white and 4 for black.
    return static_cast<PieceCode>(type | 1);
}
constexpr PieceCode B(PieceCode type) {
    return type;
}

using testing_support::Sq;

// The captured field is left at its default. What a probe later reports as captured can therefore
// not come from the move that was stored.
Move MakeTestMove(const char* from, const char* to, uint8_t kind, PieceCode promotion = 0) {
    Move m;
    m.from = Sq(from);
    m.to = Sq(to);
    m.kind = kind;
    m.promotion = promotion;
    return m;
}

// With 16 requested bits, the low 15 bits of the index word pick the slot. The bits above them and
// the lock word identify the position.
HashKey Key(uint32_t indexWord, uint32_t lockWord) {
    HashKey k;
    k.indexWord = indexWord;
    k.lockWord = lockWord;
    return k;
}

void Store(const HashKey& k, int depth, uint32_t nodes, int flag = 1, int value = 0) {
    StoreTransTable(mainWorker, k, depth, flag, value, MakeTestMove("e2", "e4", DoublePush), nodes,
                    0, 0);
}

}  // namespace

TEST(TransTableInit, ReportsSizeAndHalvesTheBits) {
    testing_support::ResetEngineState();
    settings.requestedTtBits = 16;
    const std::string out = CaptureOutput([] { InitTransTable(mainWorker); });
    EXPECT_EQ(out, TableReport(16, "Big1"));
    EXPECT_EQ(mainWorker.tt.nrTtBits, 15);
    EXPECT_EQ(CountFilledSlots(mainWorker), 0u);

    settings.requestedTtBits = 0;  // the default size
    EXPECT_EQ(CaptureOutput([] { InitTransTable(mainWorker); }), TableReport(19, "Big1"));
    EXPECT_EQ(mainWorker.tt.nrTtBits, 18);
}

TEST(TransTableInit, KeepsAnUnchangedBlockButEmptiesIt) {
    SetUpSmallTable();
    Store(Key(0x00010005, 7), 3, 10);
    ASSERT_EQ(CountFilledSlots(mainWorker), 1u);
    // 2^16 slots (1.25 MiB) are a large table: it comes afresh, zeroed.
    CaptureOutput([] { InitTransTable(mainWorker); });
    EXPECT_EQ(CountFilledSlots(mainWorker), 0u);
    EXPECT_EQ(ProbeTransTable(mainWorker, Key(0x00010005, 7), 0, 0).depth, -1);
    // A small one (2^10 slots, as fuzzing uses) is kept and emptied by hand.
    settings.requestedTtBits = 10;
    CaptureOutput([] { InitTransTable(mainWorker); });
    Store(Key(0x00010005, 7), 3, 10);
    ASSERT_EQ(CountFilledSlots(mainWorker), 1u);
    const TtEntry* before = mainWorker.tt.table;
    CaptureOutput([] { InitTransTable(mainWorker); });
    EXPECT_EQ(mainWorker.tt.table, before);
    EXPECT_EQ(CountFilledSlots(mainWorker), 0u);

    settings.requestedTtBits = 17;
    CaptureOutput([] { InitTransTable(mainWorker); });
    EXPECT_EQ(mainWorker.tt.nrTtBits, 16);
    EXPECT_EQ(CountFilledSlots(mainWorker), 0u);
    Store(Key(0xFFFF0005, 9), 2, 1);  // touches the last slots of the larger block
    EXPECT_EQ(CountFilledSlots(mainWorker), 1u);
}

TEST(TransTableInit, ChoosesTheKeepMethodFromTheSettings) {
    struct Case {
        int useNew, useBig1, useBigAll, useDeep, useOld;
        KeepMethod before, expected;
        const char* name;
    } cases[] = {
        {1, 1, 1, 1, 1, kKeepOld, kKeepNew, "New"},
        {0, 1, 1, 1, 1, kKeepNew, kKeepBig1, "Big1"},
        {0, 0, 1, 1, 1, kKeepNew, kKeepBigAll, "BigAll"},
        {0, 0, 0, 1, 1, kKeepNew, kKeepDeep, "Deep"},
        {0, 0, 0, 0, 1, kKeepNew, kKeepOld, "Old"},
        {0, 0, 0, 0, 0, kKeepDeep, kKeepDeep, "Deep"},
        {0, 0, 0, 0, 0, kKeepBigAll, kKeepBigAll, "BigAll"},
    };
    for (const Case& c : cases) {
        testing_support::ResetEngineState();
        settings.requestedTtBits = 16;
        settings.useNew = c.useNew;
        settings.useBig1 = c.useBig1;
        settings.useBigAll = c.useBigAll;
        settings.useDeep = c.useDeep;
        settings.useOld = c.useOld;
        mainWorker.tt.keepMethod = c.before;
        const std::string out = CaptureOutput([] { InitTransTable(mainWorker); });
        EXPECT_EQ(mainWorker.tt.keepMethod, c.expected) << c.name;
        EXPECT_EQ(out, TableReport(16, c.name));
    }
}

TEST(TransTableProbe, ReturnsBoundsDepthAndValues) {
    struct Case {
        int depth, flag, value;
        int readDepth;
        int16_t readValue;
    } cases[] = {
        {0, 1, 0, 0, 0},           {5, 1, 37, 5, 37},           {7, 2, -120, 7, -120},
        {9, 3, 250, 9, 250},       {31, 1, 1, 31, 1},           {40, 3, -5, 31, -5},
        {12, 2, 16000, 12, 16000}, {12, 3, -16000, 12, -16000}, {3, 1, 9899, 3, 9899},
    };
    SetUpSmallTable();
    uint32_t slot = 1;
    for (const Case& c : cases) {
        const HashKey k = Key(0x5A000000u | slot, 0x1000u + slot);
        StoreTransTable(mainWorker, k, c.depth, c.flag, c.value, MakeTestMove("g1", "h3", 0),
                        1000 + slot, 4, 4);
        const TtResult r = ProbeTransTable(mainWorker, k, 4, 4);
        EXPECT_EQ(r.depth, c.readDepth) << "depth " << c.depth;
        EXPECT_EQ(r.flag, c.flag) << "depth " << c.depth;
        EXPECT_EQ(r.value, c.readValue) << "value " << c.value;
        EXPECT_EQ(r.nodes, 1000 + slot);
        ++slot;
    }
}

TEST(TransTableProbe, MateScoresCountFromTheRoot) {
    struct Case {
        int value, storePly, readPly;
        int stored;  // value + 16000 in the low 15 bits of the slot
        int16_t read;
    } cases[] = {
        {9950, 3, 5, 9953, 9948},    {-9950, 3, 5, -9953, -9948}, {9900, 2, 2, 9902, 9900},
        {-9900, 1, 0, -9901, -9901}, {9899, 3, 5, 9899, 9899},    {-9899, 3, 5, -9899, -9899},
    };
    SetUpSmallTable();
    uint32_t slot = 1;
    for (const Case& c : cases) {
        const HashKey k = Key(0x3C000000u | slot, 0x77u + slot);
        StoreTransTable(mainWorker, k, 4, 1, c.value, MakeTestMove("g1", "h3", 0), 1, c.storePly,
                        0);
        EXPECT_EQ(static_cast<int>(mainWorker.tt.table[slot].moveAndValue & 0x7FFF),
                  c.stored + 16000)
            << c.value;
        EXPECT_EQ(ProbeTransTable(mainWorker, k, c.readPly, 0).value, c.read) << c.value;
        ++slot;
    }
}

TEST(TransTableProbe, PacksEveryMoveKindAndPromotion) {
    struct Case {
        const char* from;
        const char* to;
        uint8_t kind;
        PieceCode promotion;
        uint8_t readKind;
        PieceCode readCaptured, readPromotion;
        int code;  // kind code in bits 17..15
    } cases[] = {
        {"g1", "h3", 0, 0, 0, 0, 0, 0},
        {"e2", "e4", DoublePush, 0, DoublePush, 0, 0, 1},
        {"e1", "g1", CastleShort, 0, CastleShort, 0, 0, 2},
        {"e1", "c1", CastleLong, 0, CastleLong, 0, 0, 3},
        {"e5", "d6", EnPassant | Capture, 0, EnPassant | Capture, B(kPawn), 0, 4},
        {"g1", "f3", Capture, 0, Capture, B(kKnight), 0, 5},
        {"b7", "b8", Promotion, W(kKnight), Promotion, 0, W(kKnight), 6},
        {"b7", "b8", Promotion, W(kBishop), Promotion, 0, W(kBishop), 6},
        {"b7", "b8", Promotion, W(kRook), Promotion, 0, W(kRook), 6},
        {"b7", "b8", Promotion, W(kQueen), Promotion, 0, W(kQueen), 6},
        {"b7", "a8", Promotion | Capture, W(kKnight), Promotion | Capture, B(kRook), W(kKnight), 7},
        {"b7", "a8", Promotion | Capture, W(kBishop), Promotion | Capture, B(kRook), W(kBishop), 7},
        {"b7", "a8", Promotion | Capture, W(kRook), Promotion | Capture, B(kRook), W(kRook), 7},
        {"b7", "a8", Promotion | Capture, W(kQueen), Promotion | Capture, B(kRook), W(kQueen), 7},
        // En passant without the capture bit is no kind of its own: stored as code 0.
        {"e5", "d6", EnPassant, 0, 0, 0, 0, 0},
        // The corners of the square index.
        {"a1", "h8", 0, 0, 0, 0, 0, 0},
        {"h8", "a1", 0, 0, 0, 0, 0, 0},
    };
    SetUpSmallTable();
    uint32_t slot = 100;
    for (const Case& c : cases) {
        const HashKey k = Key(0x0F000000u | slot, 0x500u + slot);
        StoreTransTable(mainWorker, k, 2, 1, 0, MakeTestMove(c.from, c.to, c.kind, c.promotion), 1,
                        0, 0);
        const uint32_t word = mainWorker.tt.table[slot].moveAndValue;
        const Square from = Sq(c.from), to = Sq(c.to);
        EXPECT_EQ(word >> 26, static_cast<uint32_t>(8 * (RankOf(from) - 1) + FileOf(from) - 1))
            << c.from << c.to;
        EXPECT_EQ((word >> 20) & 63, static_cast<uint32_t>(8 * (RankOf(to) - 1) + FileOf(to) - 1))
            << c.from << c.to;
        EXPECT_EQ(static_cast<int>((word >> 15) & 7), c.code) << static_cast<int>(c.kind);
        const TtResult r = ProbeTransTable(mainWorker, k, 0, 0);
        ASSERT_EQ(r.depth, 2);
        EXPECT_EQ(r.move.from, from) << c.from << c.to;
        EXPECT_EQ(r.move.to, to) << c.from << c.to;
        EXPECT_EQ(r.move.kind, c.readKind) << static_cast<int>(c.kind);
        EXPECT_EQ(r.move.captured, c.readCaptured)
            << c.from << c.to << " kind " << static_cast<int>(c.kind);
        EXPECT_EQ(r.move.promotion, c.readPromotion)
            << c.from << c.to << " promotion " << static_cast<int>(c.promotion);
        ++slot;
    }
}

TEST(TransTableProbe, PromotionTakesTheColourOfTheSideToMove) {
    testing_support::SetUpFen("4k3/8/8/8/8/8/1p6/4K3 b - - 0 1");
    settings.requestedTtBits = 16;
    CaptureOutput([] { InitTransTable(mainWorker); });
    const HashKey k = Key(0x00000042, 0x42);
    StoreTransTable(mainWorker, k, 1, 1, 0, MakeTestMove("b2", "b1", Promotion, B(kRook)), 1, 0, 0);
    const TtResult r = ProbeTransTable(mainWorker, k, 0, 0);
    EXPECT_EQ(r.move.promotion, B(kRook));
}

TEST(TransTableProbe, NothingFoundGivesAnEmptyResult) {
    SetUpSmallTable();
    const TtResult r = ProbeTransTable(mainWorker, Key(0x12345678, 0x9ABCDEF0), 3, 1);
    EXPECT_EQ(r.depth, -1);
    EXPECT_EQ(r.flag, 0);
    EXPECT_EQ(r.value, 0);
    EXPECT_EQ(r.nodes, 0u);
    EXPECT_EQ(r.move.from, 0);
    EXPECT_EQ(mainWorker.tt.ttReads, 1u);
    EXPECT_EQ(mainWorker.tt.ttHits, 0u);
}

TEST(TransTableProbe, PositionIsTheLockAndTheHighIndexBits) {
    SetUpSmallTable();
    mainWorker.tt.keepMethod = kKeepNew;
    const HashKey a = Key(0x00010005, 0xCAFE);
    const HashKey sameLockOtherIndex = Key(0x00020005, 0xCAFE);
    const HashKey otherLock = Key(0x00010005, 0xBEEF);
    Store(a, 6, 50);
    EXPECT_EQ(ProbeTransTable(mainWorker, a, 0, 0).depth, 6);
    EXPECT_EQ(ProbeTransTable(mainWorker, sameLockOtherIndex, 0, 0).depth, -1);
    EXPECT_EQ(ProbeTransTable(mainWorker, otherLock, 0, 0).depth, -1);
    // The header keeps the key bits above the level size; the bits below are the slot number.
    EXPECT_EQ(mainWorker.tt.table[5].header >> 15, 0x00010005u >> 15);
    EXPECT_EQ(mainWorker.tt.table[5].header & 0x7F, (6u << 2) | 1u);
    EXPECT_EQ(mainWorker.tt.table[5].header & 0x7F80, 0u);
    EXPECT_EQ(SlotLock(mainWorker.tt.table[5]), 0xCAFEu);
}

TEST(TransTableProbe, SecondSlotIsFoundAndAnEmptyFirstSlotEndsTheProbe) {
    SetUpSmallTable();
    mainWorker.tt.keepMethod = kKeepNew;
    const HashKey a = Key(0x00010009, 1), b = Key(0x00020009, 2);
    Store(a, 3, 10);
    Store(b, 4, 20);  // collides in the first slot: goes to the second level
    EXPECT_EQ(SlotLock(mainWorker.tt.table[kLevelSlots + 9]), 2u);
    mainWorker.tt.ttReads = mainWorker.tt.ttHits = 0;
    TtResult r = ProbeTransTable(mainWorker, b, 0, 0);
    EXPECT_EQ(r.depth, 4);
    EXPECT_EQ(r.nodes, 20u);
    EXPECT_EQ(mainWorker.tt.ttReads, 2u);
    EXPECT_EQ(mainWorker.tt.ttHits, 1u);

    mainWorker.tt.table[9].header = 0;  // the first slot emptied: the second is never looked at
    r = ProbeTransTable(mainWorker, b, 0, 0);
    EXPECT_EQ(r.depth, -1);
    EXPECT_EQ(mainWorker.tt.ttReads, 3u);
    EXPECT_EQ(mainWorker.tt.ttHits, 1u);
}

TEST(TransTableStore, KeepMethodsChooseTheFirstSlot) {
    struct Case {
        KeepMethod method;
        int depthA;
        uint32_t nodesA;
        int depthB;
        uint32_t nodesB;
        bool newInFirst;
    } cases[] = {
        {kKeepNew, 2, 10, 20, 9000, false},        {kKeepOld, 2, 10, 20, 9000, false},
        {kKeepDeep, 5, 900, 9, 1, true},           {kKeepDeep, 5, 900, 5, 1, true},
        {kKeepDeep, 5, 1, 4, 900, false},          {kKeepDeep, 31, 1, 40, 1, true},
        {kKeepBig1, 9, 100, 1, 100, true},         {kKeepBig1, 1, 100, 9, 99, false},
        {kKeepBig1, 9, 100, 1, 0xFFFFFFFFu, true}, {kKeepBigAll, 9, 100, 1, 101, true},
        {kKeepBigAll, 1, 200, 9, 199, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SetUpSmallTable();
        mainWorker.tt.keepMethod = c.method;
        const uint32_t i = 0x1234;
        const HashKey a = Key(0x00100000 | i, 0xA), b = Key(0x00200000 | i, 0xB),
                      old = Key(0x00300000 | i, 0xC);
        // A third position already in the second slot is lost whichever entry moves there.
        Store(old, 1, 0);
        mainWorker.tt.table[kLevelSlots + i] = mainWorker.tt.table[i];
        mainWorker.tt.table[i].header = 0;
        Store(a, c.depthA, c.nodesA);
        ASSERT_EQ(SlotLock(mainWorker.tt.table[kLevelSlots + i]), 0xCu);
        mainWorker.tt.ttCollisions = 0;
        Store(b, c.depthB, c.nodesB);
        EXPECT_EQ(mainWorker.tt.ttCollisions, 1u) << "case " << n;
        EXPECT_EQ(SlotLock(mainWorker.tt.table[i]), c.newInFirst ? 0xBu : 0xAu) << "case " << n;
        EXPECT_EQ(SlotLock(mainWorker.tt.table[kLevelSlots + i]), c.newInFirst ? 0xAu : 0xBu)
            << "case " << n;
        EXPECT_EQ(ProbeTransTable(mainWorker, a, 0, 0).nodes, c.nodesA) << "case " << n;
        EXPECT_EQ(ProbeTransTable(mainWorker, b, 0, 0).nodes, c.nodesB) << "case " << n;
        EXPECT_EQ(ProbeTransTable(mainWorker, old, 0, 0).depth, -1) << "case " << n;
        EXPECT_EQ(CountFilledSlots(mainWorker), 2u) << "case " << n;
        ++n;
    }
}

TEST(TransTableStore, SamePositionInTheFirstSlotIsOverwritten) {
    SetUpSmallTable();
    mainWorker.tt.keepMethod = kKeepDeep;
    const HashKey a = Key(0x00400011, 0xD);
    Store(a, 9, 500, 3, 80);
    Store(a, 2, 7, 2, -30);  // shallower, yet the same position: replaced, no collision
    const TtResult r = ProbeTransTable(mainWorker, a, 0, 0);
    EXPECT_EQ(r.depth, 2);
    EXPECT_EQ(r.flag, 2);
    EXPECT_EQ(r.value, -30);
    EXPECT_EQ(mainWorker.tt.ttCollisions, 0u);
    EXPECT_EQ(CountFilledSlots(mainWorker), 1u);
}

TEST(TransTableStore, StaleFirstSlotMovesToTheSecond) {
    SetUpSmallTable();
    mainWorker.tt.keepMethod = kKeepNew;
    const uint32_t i = 0x0777;
    const HashKey a = Key(0x01000000 | i, 0xA), b = Key(0x02000000 | i, 0xB),
                  c = Key(0x03000000 | i, 0xC);
    StoreTransTable(mainWorker, a, 3, 1, 0, Move{}, 1, 300, 300);  // stamp 300 & 255 = 44
    EXPECT_EQ(mainWorker.tt.table[i].stamp, 44u);
    // 720 + 44 is not below 764: no stale slot, a collision handled by the keep method.
    StoreTransTable(mainWorker, b, 3, 1, 0, Move{}, 1, 764, 764);
    EXPECT_EQ(mainWorker.tt.ttCollisions, 1u);
    EXPECT_EQ(SlotLock(mainWorker.tt.table[i]), 0xAu);
    EXPECT_EQ(SlotLock(mainWorker.tt.table[kLevelSlots + i]), 0xBu);
    // At 765 the first slot is stale: it moves to the second slot even under New.
    StoreTransTable(mainWorker, c, 3, 1, 0, Move{}, 1, 765, 765);
    EXPECT_EQ(mainWorker.tt.ttCollisions, 1u);
    EXPECT_EQ(SlotLock(mainWorker.tt.table[i]), 0xCu);
    EXPECT_EQ(SlotLock(mainWorker.tt.table[kLevelSlots + i]), 0xAu);
    EXPECT_EQ(mainWorker.tt.table[kLevelSlots + i].stamp, 44u);
}

TEST(TransTableStatistics, CountersFollowProbesAndStores) {
    SetUpSmallTable();
    mainWorker.tt.keepMethod = kKeepOld;
    const HashKey k1 = Key(0x00010022, 1), k2 = Key(0x00020022, 2), k3 = Key(0x00030022, 3);
    struct Step {
        char action;  // 'p' probe, 's' store
        const HashKey* key;
        uint32_t reads, hits, writes, collisions;
    } steps[] = {
        {'p', &k1, 1, 0, 0, 0},                          // empty first slot
        {'s', &k1, 1, 0, 1, 0}, {'p', &k1, 2, 1, 1, 0},  // found in the first slot
        {'s', &k2, 2, 1, 2, 1},                          // another position: collision, second slot
        {'p', &k2, 4, 2, 2, 1},                          // two slots read
        {'p', &k3, 6, 2, 2, 1},                          // two slots read, nothing found
        {'s', &k1, 6, 2, 3, 1},                          // same position in the first slot
        {'s', &k2, 6, 2, 4, 2},  // only the first slot is compared: a collision again
    };
    int n = 0;
    for (const Step& s : steps) {
        if (s.action == 'p')
            ProbeTransTable(mainWorker, *s.key, 0, 0);
        else
            Store(*s.key, 2, 5);
        EXPECT_EQ(mainWorker.tt.ttReads, s.reads) << "step " << n;
        EXPECT_EQ(mainWorker.tt.ttHits, s.hits) << "step " << n;
        EXPECT_EQ(mainWorker.tt.ttWrites, s.writes) << "step " << n;
        EXPECT_EQ(mainWorker.tt.ttCollisions, s.collisions) << "step " << n;
        ++n;
    }
    EXPECT_EQ(CountFilledSlots(mainWorker), 2u);
}

TEST(TransTableStatistics, FilledSlotsAndExpectedCollisions) {
    SetUpSmallTable();
    mainWorker.tt.keepMethod = kKeepNew;
    for (uint32_t i = 0; i < 300; ++i) Store(Key(0x00100000 | i, 0x100 + i), 1, 1);
    EXPECT_EQ(CountFilledSlots(mainWorker), 300u);
    for (uint32_t i = 0; i < 50; ++i) Store(Key(0x00200000 | i, 0x900 + i), 1, 1);
    EXPECT_EQ(CountFilledSlots(mainWorker), 350u);
    // The last slot of the second level counts too.
    Store(Key(0x00100000 | (kLevelSlots - 1), 1), 1, 1);
    Store(Key(0x00200000 | (kLevelSlots - 1), 2), 1, 1);
    EXPECT_EQ(CountFilledSlots(mainWorker), 352u);

    // n - N (1 - e^(-n/N)) with N = 2^16 slots in both levels.
    const unsigned long n[] = {0, 1, 1000, 65536, 200000};
    const unsigned long expected[] = {0, 0, 7, 24109, 137562};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ExpectedCollisions(mainWorker, n[i]), expected[i]) << n[i];
}

TEST(TransTableMove, CheckTtMoveFitsTheBoard) {
    testing_support::SetUpFen("r3k3/1P6/8/3pP3/8/5n2/4P3/R3K1NR w KQ d6 0 1");
    struct Case {
        const char* from;
        const char* to;
        uint8_t kind;
        bool fits;
    } cases[] = {
        {"g1", "h3", 0, true},  // own piece to an empty square
        {"e2", "e4", DoublePush, true},
        {"g1", "f3", Capture, true},              // captures a black knight
        {"e5", "d6", EnPassant | Capture, true},  // en passant onto an empty square
        {"g1", "h3", Capture, false},             // capture of nothing
        {"g1", "e2", Capture, false},             // capture of an own piece
        {"g1", "f3", 0, false},                   // quiet move onto a piece
        {"d5", "d4", 0, false},                   // the other side's piece
        {"c3", "c4", 0, false},                   // empty from-square
        {"b7", "a8", Promotion | Capture, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckTtMove(mainWorker, MakeTestMove(c.from, c.to, c.kind)), c.fits)
            << c.from << c.to;
}

TEST(TransTableSharing, ASlotMadeOfTwoStoresHoldsNeitherKey) {
    // Two stores to the same first-level slot, then a slot with the words of both, as a reader
    // could see one while another thread writes it: the probe finds neither key there.
    SetUpSmallTable();
    mainWorker.tt.keepMethod = kKeepNew;
    const HashKey a = Key(0x00010011, 0x1111), b = Key(0x00010011, 0x2222);
    Store(a, 5, 100, kBoundExact, 40);
    const TtEntry first = mainWorker.tt.table[0x11];
    ClearTransTable(mainWorker);
    Store(b, 7, 300, kBoundLower, -25);
    const TtEntry second = mainWorker.tt.table[0x11];
    // Each word taken from one store or the other; the mixes that hold a word of each.
    for (int mask = 1; mask < 31; ++mask) {
        uint32_t TtEntry::*const words[5] = {&TtEntry::header, &TtEntry::lock,
                                             &TtEntry::moveAndValue, &TtEntry::nodes,
                                             &TtEntry::stamp};
        TtEntry mixed = first;
        for (int slot = 0; slot < 5; ++slot)
            if (mask & (1 << slot)) mixed.*words[slot] = second.*words[slot];
        // Words equal in both stores make some mixes equal to one of them.
        const bool isFirst = !memcmp(&mixed, &first, sizeof mixed);
        const bool isSecond = !memcmp(&mixed, &second, sizeof mixed);
        mainWorker.tt.table[0x11] = mixed;
        EXPECT_EQ(ProbeTransTable(mainWorker, a, 0, 0).depth, isFirst ? 5 : -1) << "mask " << mask;
        EXPECT_EQ(ProbeTransTable(mainWorker, b, 0, 0).depth, isSecond ? 7 : -1) << "mask " << mask;
    }
}

TEST(TransTableSharing, ThreadsStoringAndProbingTheSameSlotsOnlyFindWhatTheirKeyStored) {
    // Four threads store and probe the same few keys, which share a handful of slots. Each key's
    // entry is a function of the key (depth, value, nodes), so a hit that returns anything else
    // read a slot torn between two stores. (Under ThreadSanitizer this also checks that the slot
    // accesses are free of data races.)
    SetUpSmallTable();
    mainWorker.tt.keepMethod = kKeepBig1;
    const TransTable shared = mainWorker.tt;
    constexpr int kThreads = 4;
    std::atomic<int> wrong{0}, hits{0};
    std::atomic<int> started{0};
    auto work = [&](int t) {
        // Each thread with a worker of its own, as the search's helpers have: only the slots
        // are shared.
        Worker* const made = NewWorker();
        if (made == nullptr) return;
        started.fetch_add(1, std::memory_order_relaxed);
        Worker& w = *made;
        w.tt = shared;
        uint32_t x = 0x9E3779B9u * static_cast<uint32_t>(t + 1);
        for (int i = 0; i < 200000; ++i) {
            x = x * 1664525u + 1013904223u;
            // 32 keys over four slots: the threads keep storing over each other's entries.
            const uint32_t lock = 0x01000193u * (1 + (x >> 29));
            const HashKey k = Key(0x00010000u | ((x >> 26) & 3), lock);
            const int depth = static_cast<int>(lock % 31);
            const int value = static_cast<int>(lock % 2000) - 1000;
            const uint32_t nodes = lock * 7u;
            if (i & 1) {
                StoreTransTable(w, k, depth, kBoundExact, value, Move{}, nodes, 0, 0);
            } else {
                const TtResult r = ProbeTransTable(w, k, 0, 0);
                if (r.depth < 0) continue;
                hits.fetch_add(1, std::memory_order_relaxed);
                if (r.depth != depth || r.value != value || r.nodes != nodes)
                    wrong.fetch_add(1, std::memory_order_relaxed);
            }
        }
        DeleteWorker(made);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
    for (auto& th : threads) th.join();
    EXPECT_EQ(started.load(), kThreads);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(hits.load(), 0);
}
