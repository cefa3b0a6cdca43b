// The 48-bit random generator, the drawing order of the key tables, and the uniqueness check.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "hash/hash.h"
#include "support/support.h"
#include "worker/worker.h"

using testing_support::CaptureOutput;

namespace {

using testing_support::Sq;

constexpr uint64_t kMask48 = (uint64_t{1} << 48) - 1;
constexpr uint64_t kMultiplier = 0x5DEECE66DULL;

// An independent model of the generator: X' = (a X + 0xB) mod 2^48, u = X' / 2^48.
struct Reference {
    uint64_t x;
    explicit Reference(uint32_t t) : x((uint64_t{t} << 16) | 0x330E) {}
    double Next() {
        x = (kMultiplier * x + 0xB) & kMask48;
        return std::ldexp(static_cast<double>(x), -48);
    }
    uint32_t Word() {
        uint32_t word;
        do {
            word = static_cast<uint32_t>(Next() * 4294967295.0);
        } while (word == 0);
        return word;
    }
    HashKey Key() {
        HashKey k;
        k.indexWord = Word();
        k.lockWord = Word();
        return k;
    }
};

uint64_t StateOfGenerator() {
    return uint64_t{randomState.x[0]} | (uint64_t{randomState.x[1]} << 16) |
           (uint64_t{randomState.x[2]} << 32);
}

void SetGenerator(uint64_t x) {
    randomState.x[0] = static_cast<uint16_t>(x);
    randomState.x[1] = static_cast<uint16_t>(x >> 16);
    randomState.x[2] = static_cast<uint16_t>(x >> 32);
}

class RandomKeys : public ::testing::Test {
   protected:
    void SetUp() override { testing_support::ResetEngineState(); }
};

TEST_F(RandomKeys, SeedSetsStateMultiplierAndAddend) {
    SeedRandomWith(0x12345678);
    EXPECT_EQ(randomState.x[0], 0x330E);
    EXPECT_EQ(randomState.x[1], 0x5678);
    EXPECT_EQ(randomState.x[2], 0x1234);
    EXPECT_EQ(randomState.a[0], 0xE66D);
    EXPECT_EQ(randomState.a[1], 0xDEEC);
    EXPECT_EQ(randomState.a[2], 0x0005);
    EXPECT_EQ(randomState.c, 0xB);
}

TEST_F(RandomKeys, SeedFromTheClockInWholeSeconds) {
    fixedSeedEnabled = false;
    const uint32_t before = static_cast<uint32_t>(time(nullptr));
    SeedRandom();
    const uint32_t after = static_cast<uint32_t>(time(nullptr));
    const uint64_t x = StateOfGenerator();
    EXPECT_EQ(x & 0xFFFF, 0x330Eu);
    const uint32_t t = static_cast<uint32_t>(x >> 16);
    EXPECT_TRUE(t == before || t == after) << t;
    fixedSeedEnabled = true;
}

TEST_F(RandomKeys, DrawsFollowTheDrand48Sequence) {
    for (uint32_t t : {0u, 1u, 12345u, 0x12345678u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(t);
        SeedRandomWith(t);
        Reference ref(t);
#ifndef _WIN32
        unsigned short xsubi[3] = {0x330E, static_cast<unsigned short>(t & 0xFFFF),
                                   static_cast<unsigned short>(t >> 16)};
#endif
        for (int i = 0; i < 20; ++i) {
            const double expected = ref.Next();
            const double u = DrawRandom();
            EXPECT_EQ(u, expected) << "draw " << i;
#ifndef _WIN32
            EXPECT_EQ(u, erand48(xsubi)) << "draw " << i;  // the C library's own (none on Windows)
#endif
            EXPECT_GE(u, 0.0);
            EXPECT_LT(u, 1.0);
            EXPECT_EQ(StateOfGenerator(), ref.x);
        }
    }
    // The first value after seeding with t = 0: X = 0x5DEECE66D * 0x330E + 0xB.
    SeedRandomWith(0);
    EXPECT_EQ(DrawRandom(),
              std::ldexp(static_cast<double>((0x5DEECE66DULL * 0x330E + 0xB) & kMask48), -48));
}

TEST_F(RandomKeys, KeyWordsAreTruncatedProducts) {
    SeedRandomWith(777);
    Reference ref(777);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(DrawKeyWord(), ref.Word()) << i;
}

TEST_F(RandomKeys, ZeroKeyWordIsDrawnAgain) {
    // Put the generator one step before X = 5, whose word 5 / 2^48 * (2^32 - 1) truncates to 0.
    uint64_t inverse = kMultiplier;  // Newton's iteration for the inverse modulo 2^64
    for (int i = 0; i < 6; ++i) inverse *= 2 - kMultiplier * inverse;
    ASSERT_EQ(kMultiplier * inverse, 1u);
    const uint64_t previous = ((5 - 0xB) * inverse) & kMask48;
    SeedRandomWith(0);
    SetGenerator(previous);
    const uint32_t word = DrawKeyWord();
    EXPECT_NE(word, 0u);
    const uint64_t next = (kMultiplier * 5 + 0xB) & kMask48;
    EXPECT_EQ(word,
              static_cast<uint32_t>(std::ldexp(static_cast<double>(next), -48) * 4294967295.0));
    EXPECT_EQ(StateOfGenerator(), next);
}

TEST_F(RandomKeys, TablesAreDrawnInTheirFixedOrder) {
    fixedSeed = 424242;
    InitHashKeys();
    Reference ref(424242);
    KeyTable* tables[6] = {&keys.pawnHashTable, &keys.knightHashTable, &keys.bishopHashTable,
                           &keys.rookHashTable, &keys.queenHashTable,  &keys.kingHashTable};
    HashKey movedHash, castling[2][2], enPassant[9];
    for (int f = 1; f <= 8; ++f) {
        for (int r = 1; r <= 8; ++r) {
            const Square s = MakeSquare(f, r);
            for (int t = 0; t < 6; ++t) {
                const HashKey white = ref.Key();
                const HashKey black = ref.Key();
                EXPECT_TRUE(SameKey((*tables[t])[1][s], white)) << "table " << t << " square " << s;
                EXPECT_TRUE(SameKey((*tables[t])[0][s], black)) << "table " << t << " square " << s;
            }
            enPassant[f] = ref.Key();
        }
        movedHash = ref.Key();
        castling[1][0] = ref.Key();
        castling[1][1] = ref.Key();
        castling[0][0] = ref.Key();
        castling[0][1] = ref.Key();
    }
    for (int f = 1; f <= 8; ++f)
        EXPECT_TRUE(SameKey(keys.enPassantHashTable[f], enPassant[f])) << f;
    EXPECT_TRUE(SameKey(keys.movedHash, movedHash));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(SameKey(keys.castlingHashTable[c][i], castling[c][i]));
    // Cells that are no square of the board stay zero.
    for (int s : {0, 32, 41, 57}) {
        EXPECT_TRUE(SameKey(keys.pawnHashTable[1][s], HashKey{})) << s;
        EXPECT_TRUE(SameKey(keys.kingHashTable[0][s], HashKey{})) << s;
    }
}

TEST_F(RandomKeys, SameSeedSameTablesOtherSeedOtherTables) {
    fixedSeed = 1000;
    InitHashKeys();
    const HashKeys first = keys;
    InitHashKeys();
    EXPECT_EQ(memcmp(&first, &keys, sizeof keys), 0);
    fixedSeed = 1001;
    InitHashKeys();
    EXPECT_FALSE(SameKey(first.pawnHashTable[1][Sq("a1")], keys.pawnHashTable[1][Sq("a1")]));
    EXPECT_FALSE(SameKey(first.movedHash, keys.movedHash));
}

TEST_F(RandomKeys, FreshTablesHaveNoDuplicates) {
    for (uint32_t seed : {1u, 12345u, 1700000000u}) {
        fixedSeed = seed;
        InitHashKeys();
        EXPECT_EQ(CaptureOutput([] { CheckHashKeys(); }), "") << seed;
        EXPECT_TRUE(IsKeyUnique(keys.rookHashTable[0][Sq("h8")]));
        EXPECT_TRUE(IsKeyUnique(keys.castlingHashTable[1][1]));
    }
}

TEST_F(RandomKeys, DuplicatesAndZeroKeysAreReported) {
    InitHashKeys();
    keys.movedHash = keys.pawnHashTable[1][Sq("a1")];
    keys.castlingHashTable[0][1] = keys.kingHashTable[0][Sq("h8")];
    keys.enPassantHashTable[3] = HashKey{};
    EXPECT_EQ(CaptureOutput([] { CheckHashKeys(); }),
              "ERROR: pawnHashTable[ White ][ a1 ] not unique\n"
              "ERROR: enPassantHashTable[ C ] not unique\n"
              "ERROR: kingHashTable[ Black ][ h8 ] not unique\n"
              "ERROR: movedHash not unique\n"
              "ERROR: castlingHashTable[ Black ][ 1 ] not unique\n");
    // Nothing is redrawn.
    EXPECT_TRUE(SameKey(keys.enPassantHashTable[3], HashKey{}));
}

TEST_F(RandomKeys, IsKeyUnique) {
    InitHashKeys();
    EXPECT_FALSE(IsKeyUnique(HashKey{}));
    EXPECT_TRUE(IsKeyUnique(keys.queenHashTable[1][Sq("d1")]));
    // A key found nowhere is not unique either: its count is 0.
    HashKey stranger = keys.queenHashTable[1][Sq("d1")];
    stranger.lockWord ^= 1;
    EXPECT_FALSE(IsKeyUnique(stranger));
    // Both words must match: equal index words alone are no duplicate.
    keys.knightHashTable[0][Sq("c3")].indexWord = keys.queenHashTable[1][Sq("d1")].indexWord;
    EXPECT_TRUE(IsKeyUnique(keys.queenHashTable[1][Sq("d1")]));
    keys.knightHashTable[0][Sq("c3")] = keys.queenHashTable[1][Sq("d1")];
    EXPECT_FALSE(IsKeyUnique(keys.queenHashTable[1][Sq("d1")]));
}

TEST_F(RandomKeys, GetHashTableByTypeBit) {
    EXPECT_EQ(GetHashTable(2), &keys.pawnHashTable);
    EXPECT_EQ(GetHashTable(5), &keys.knightHashTable);
    EXPECT_EQ(GetHashTable(8), &keys.bishopHashTable);
    EXPECT_EQ(GetHashTable(17), &keys.rookHashTable);
    EXPECT_EQ(GetHashTable(32), &keys.queenHashTable);
    EXPECT_EQ(GetHashTable(65), &keys.kingHashTable);
    EXPECT_EQ(GetHashTable(4 | 32), &keys.knightHashTable);
    for (int code : {0, 1, 128, 129}) {
        KeyTable* table = &keys.pawnHashTable;
        const std::string out =
            CaptureOutput([&] { table = GetHashTable(static_cast<PieceCode>(code)); });
        EXPECT_EQ(table, nullptr) << code;
        EXPECT_EQ(out, "ERROR: wrong piece " + std::to_string(code) + " in GetHashTable\n");
    }
}

TEST_F(RandomKeys, KeyFromScratchOfTheInitialPosition) {
    testing_support::SetUpInitialPosition();
    HashKey expected;
    const PieceCode codes[8] = {16, 4, 8, 32, 64, 8, 4, 16};
    for (int f = 1; f <= 8; ++f) {
        XorKey(expected, (*GetHashTable(codes[f - 1]))[1][MakeSquare(f, 1)]);
        XorKey(expected, (*GetHashTable(codes[f - 1]))[0][MakeSquare(f, 8)]);
        XorKey(expected, keys.pawnHashTable[1][MakeSquare(f, 2)]);
        XorKey(expected, keys.pawnHashTable[0][MakeSquare(f, 7)]);
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2; ++i) XorKey(expected, keys.castlingHashTable[c][i]);
    EXPECT_TRUE(SameKey(mainWorker.hist.hashKeys[0], expected));
    EXPECT_TRUE(SameKey(ComputeKeyFromScratch(mainWorker, 0), expected));
    // One move made adds movedHash once.
    XorKey(expected, keys.movedHash);
    EXPECT_TRUE(SameKey(ComputeKeyFromScratch(mainWorker, 1), expected));
}

}  // namespace
