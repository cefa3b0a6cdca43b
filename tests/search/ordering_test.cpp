// Move ordering: the comparison rules, the selection heap with its tie rules, the selection loop
// of the tree search and the heap sort of the root list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "search/search.h"
#include "support/support.h"
#include "worker/worker.h"

namespace {

using testing_support::Sq;

Move M(const char* from, const char* to, PieceCode captured = 0, PieceCode promotion = 0) {
    Move m;
    m.from = Sq(from);
    m.to = Sq(to);
    m.captured = captured;
    m.promotion = promotion;
    m.kind = static_cast<uint8_t>((captured ? Capture : 0) | (promotion ? Promotion : 0));
    return m;
}

std::string Name(const Move& m) {
    std::string s;
    s += static_cast<char>('a' + FileOf(m.from) - 1);
    s += static_cast<char>('0' + RankOf(m.from));
    s += static_cast<char>('a' + FileOf(m.to) - 1);
    s += static_cast<char>('0' + RankOf(m.to));
    if (m.promotion) s += "?pnbrqk"[__builtin_ctz(m.promotion & ~1)];
    return s;
}

std::vector<std::string> Names(const std::vector<Move>& list) {
    std::vector<std::string> out;
    for (const Move& m : list) out.push_back(Name(m));
    return out;
}

int Sign(int v) {
    return (v > 0) - (v < 0);
}

// White: pawns b7 c4, knight e4, bishop d2, rooks a1 h1, queen d1, king e1.
// Black: rook a8 and d5, queen g5, pawn f6, king e8. White to move.
const char* const kOrderingFen = "r3k3/1P6/5p2/3r2q1/2P1N3/8/3B4/R2QK2R w - - 0 1";

constexpr PieceCode kBlackPawn = kPawn, kBlackRook = kRook, kBlackQueen = kQueen;
constexpr PieceCode kWhiteQueen = kQueen | 1, kWhiteRook = kRook | 1, kWhiteKnight = kKnight | 1;

// The order in which the tree search's move selection hands out a list.
std::vector<Move> SelectionOrder(std::vector<Move> list) {
    std::vector<Move> out;
    MovePicker picker;
    StartPicking(mainWorker, picker, list.data(), static_cast<int>(list.size()));
    Move m;
    while (NextMove(mainWorker, picker, &m)) out.push_back(m);
    return out;
}

// Bishop moves from d2 whose history counters are given: equal counters tie.
struct Ranked {
    const char* to;
    uint16_t history;
};
std::vector<Move> BishopMoves(const std::vector<Ranked>& ranked) {
    std::vector<Move> list;
    for (const Ranked& r : ranked) {
        list.push_back(M("d2", r.to));
        mainWorker.historyTable[kWhite][Sq("d2")][Sq(r.to)] = r.history;
    }
    return list;
}

std::vector<std::string> Targets(const std::vector<Move>& list) {
    std::vector<std::string> out;
    for (const Move& m : list) out.push_back(Name(m).substr(2, 2));
    return out;
}

class Ordering : public ::testing::Test {
   protected:
    void SetUp() override {
        testing_support::SetUpFen(kOrderingFen);
        ClearHistoryTable(mainWorker);
    }
    void TearDown() override { ClearHistoryTable(mainWorker); }
};

}  // namespace

TEST_F(Ordering, CompareMovesRules) {
    struct Case {
        const char* what;
        const char* lastTo;  // nullptr: no recapture square
        Move a, b;
        int expected;  // +1 a first, -1 b first, 0 tie
    } cases[] = {
        {"quiet recapture before the capture of a queen elsewhere", "e3", M("d2", "e3"),
         M("e4", "g5", kBlackQueen), 1},
        {"quiet recapture before a queen promotion elsewhere", "e3", M("d2", "e3"),
         M("b7", "b8", 0, kWhiteQueen), 1},
        {"promotions onto the recapture square: promotion and victim skipped, tie", "a8",
         M("b7", "a8", kBlackRook, kWhiteKnight), M("b7", "a8", kBlackRook, kWhiteQueen), 0},
        {"two recaptures: least valuable attacker first", "d5", M("d1", "d5", kBlackRook),
         M("c4", "d5", kBlackRook), -1},
        {"without the recapture square the queen promotion comes first", nullptr,
         M("b7", "a8", kBlackRook, kWhiteKnight), M("b7", "a8", kBlackRook, kWhiteQueen), -1},
        {"queen promotion before rook promotion", nullptr, M("b7", "b8", 0, kWhiteQueen),
         M("b7", "b8", 0, kWhiteRook), 1},
        {"any promotion before the capture of a queen", nullptr, M("e4", "g5", kBlackQueen),
         M("b7", "b8", 0, kWhiteKnight), -1},
        {"most valuable victim first", nullptr, M("e4", "f6", kBlackPawn),
         M("e4", "g5", kBlackQueen), -1},
        {"pawn takes rook before queen takes the same rook", nullptr, M("c4", "d5", kBlackRook),
         M("d1", "d5", kBlackRook), 1},
        {"knight takes pawn before a quiet pawn move", nullptr, M("c4", "c5"),
         M("e4", "f6", kBlackPawn), -1},
        {"quiet: pawn before knight", nullptr, M("c4", "c5"), M("e4", "c3"), 1},
        {"quiet: knight before bishop", nullptr, M("d2", "e3"), M("e4", "c3"), -1},
        {"quiet: bishop before rook", nullptr, M("d2", "e3"), M("h1", "g1"), 1},
        {"quiet: rook before queen", nullptr, M("d1", "c2"), M("a1", "b1"), -1},
        {"quiet: queen before king", nullptr, M("d1", "c2"), M("e1", "f1"), 1},
        {"same mover, same history: tie", nullptr, M("d2", "e3"), M("d2", "c3"), 0},
    };
    for (const Case& c : cases) {
        mainWorker.hist.lastMoveTo = c.lastTo ? Sq(c.lastTo) : 0;
        EXPECT_EQ(Sign(CompareMoves(mainWorker, c.a, c.b)), c.expected) << c.what;
        EXPECT_EQ(Sign(CompareMoves(mainWorker, c.b, c.a)), -c.expected) << c.what << " (swapped)";
    }
}

TEST_F(Ordering, HistoryOfTheSideToMoveBreaksTheLastTie) {
    const Move e3 = M("d2", "e3"), c3 = M("d2", "c3");
    mainWorker.historyTable[kWhite][Sq("d2")][Sq("c3")] = 5;
    mainWorker.historyTable[kWhite][Sq("d2")][Sq("e3")] = 3;
    mainWorker.historyTable[kBlack][Sq("d2")][Sq("e3")] =
        60000;  // the other colour's table is not read
    EXPECT_LT(CompareMoves(mainWorker, e3, c3), 0);
    EXPECT_GT(CompareMoves(mainWorker, c3, e3), 0);
    // History never outranks the earlier rules: a bishop move with a huge counter still comes
    // after a pawn move without one.
    mainWorker.historyTable[kWhite][Sq("d2")][Sq("e3")] = 65535;
    EXPECT_LT(CompareMoves(mainWorker, e3, M("c4", "c5")), 0);
}

TEST_F(Ordering, SiftMoveHeapTieRules) {
    struct Case {
        const char* what;
        std::vector<Ranked> list;
        std::vector<std::string> expected;
    } cases[] = {
        {"tied children: the left one rises",
         {{"e3", 1}, {"c3", 5}, {"f4", 5}},
         {"c3", "e3", "f4"}},
        {"child tied with the sifted move: nothing moves",
         {{"e3", 5}, {"c3", 5}, {"f4", 2}},
         {"e3", "c3", "f4"}},
        {"right child strictly first: it rises",
         {{"e3", 1}, {"c3", 3}, {"f4", 5}},
         {"f4", "c3", "e3"}},
        {"single child first: it rises", {{"e3", 1}, {"c3", 3}}, {"c3", "e3"}},
        {"sinks two levels, left child kept on the tie below",
         {{"e3", 0}, {"c3", 5}, {"f4", 4}, {"c1", 7}, {"e1", 7}, {"b4", 1}, {"a5", 1}},
         {"c3", "c1", "f4", "e3", "e1", "b4", "a5"}},
    };
    for (const Case& c : cases) {
        std::vector<Move> list = BishopMoves(c.list);
        SiftMoveHeap(mainWorker, list.data(), 0, static_cast<int>(list.size()) - 1);
        EXPECT_EQ(Targets(list), c.expected) << c.what;
    }
}

TEST_F(Ordering, SiftRootHeapIsTheReverseWithTheSameTieRules) {
    struct Case {
        const char* what;
        std::vector<Ranked> list;
        std::vector<std::string> expected;
    } cases[] = {
        {"tied children, both after the sifted move: left rises",
         {{"e3", 5}, {"c3", 1}, {"f4", 1}},
         {"c3", "e3", "f4"}},
        {"child tied with the sifted move: nothing moves",
         {{"e3", 1}, {"c3", 1}, {"f4", 3}},
         {"e3", "c3", "f4"}},
        {"right child strictly after the left: it rises",
         {{"e3", 5}, {"c3", 3}, {"f4", 1}},
         {"f4", "c3", "e3"}},
    };
    for (const Case& c : cases) {
        std::vector<Move> list = BishopMoves(c.list);
        SiftRootHeap(mainWorker, list.data(), 0, static_cast<int>(list.size()) - 1);
        EXPECT_EQ(Targets(list), c.expected) << c.what;
    }
}

TEST_F(Ordering, BuildMoveHeapLeavesIndexZeroAndShortLists) {
    // Three moves: nothing is sifted, even out of order.
    std::vector<Move> three = BishopMoves({{"e3", 1}, {"c3", 2}, {"f4", 3}});
    BuildMoveHeap(mainWorker, three.data(), 3);
    EXPECT_EQ(Targets(three), (std::vector<std::string>{"e3", "c3", "f4"}));
    // Five moves: index 1 is sifted (its child 3 rises), index 0 is left as it is.
    std::vector<Move> five = BishopMoves({{"e3", 0}, {"c3", 1}, {"f4", 2}, {"c1", 9}, {"e1", 3}});
    BuildMoveHeap(mainWorker, five.data(), 5);
    EXPECT_EQ(Targets(five), (std::vector<std::string>{"e3", "c1", "f4", "c3", "e1"}));
}

TEST_F(Ordering, SelectionLoopYieldsTheMovesInPreferenceOrder) {
    // Distinct preferences: the loop hands them out best first, whatever the start order.
    const std::vector<Move> ranked = {
        M("d2", "e3"),                  // recapture (last move went to e3)
        M("b7", "b8", 0, kWhiteQueen),  // queen promotion
        M("b7", "b8", 0, kWhiteRook),   // rook promotion
        M("e4", "g5", kBlackQueen),     // knight takes queen
        M("c4", "d5", kBlackRook),      // pawn takes rook
        M("d1", "d5", kBlackRook),      // queen takes rook
        M("e4", "f6", kBlackPawn),      // knight takes pawn
        M("c4", "c5"),                  // quiet pawn
        M("e4", "c3"),                  // quiet knight
        M("a1", "b1"),                  // quiet rook
        M("d1", "c2"),                  // quiet queen
        M("e1", "f1"),                  // quiet king
    };
    mainWorker.hist.lastMoveTo = Sq("e3");
    std::vector<Move> list = ranked;
    for (int round = 0; round < 6; ++round) {
        std::rotate(list.begin(), list.begin() + 5, list.end());
        if (round % 2) std::reverse(list.begin(), list.end());
        for (size_t n = 1; n <= list.size(); ++n) {
            std::vector<Move> part(list.begin(), list.begin() + static_cast<long>(n));
            std::vector<Move> expected;
            for (const Move& m : ranked)
                for (const Move& p : part)
                    if (SameMove(m, p)) expected.push_back(m);
            EXPECT_EQ(Names(SelectionOrder(part)), Names(expected))
                << "round " << round << ", " << n << " moves";
        }
    }
}

TEST_F(Ordering, SelectionLoopTieOrder) {
    // Four tied moves: the heap build and each sift leave ties in place; extraction takes
    // entry 0 and copies the last entry over it, so the order is first, fourth, third, second.
    std::vector<Move> tied = BishopMoves({{"e3", 0}, {"c3", 0}, {"f4", 0}, {"c1", 0}});
    EXPECT_EQ(Targets(SelectionOrder(tied)), (std::vector<std::string>{"e3", "c1", "f4", "c3"}));
    // A single move is handed out as it is.
    std::vector<Move> one = {M("b7", "b8", 0, kWhiteQueen)};
    EXPECT_EQ(Names(SelectionOrder(one)), (std::vector<std::string>{"b7b8q"}));
}

// The keyed selection of quiescence nodes against the heap of moves: the same moves in the same
// order for lists with recaptures (which ignore the piece taken), promotions, captures, moves
// that tie on everything and moves told apart only by the mover or the history counter, whatever
// the start order and length; and the peeked move is always the one handed out next.
TEST_F(Ordering, KeyedSelectionHandsOutTheHeapsOrder) {
    const std::vector<Move> moves = {
        M("c4", "d5", kBlackRook),      // recapture by a pawn (last move went to d5)
        M("d1", "d5", kBlackRook),      // recapture by the queen
        M("b7", "b8", 0, kWhiteQueen),  // queen promotion
        M("b7", "b8", 0, kWhiteRook),   // rook promotion
        M("e4", "g5", kBlackQueen),     // knight takes queen
        M("e4", "f6", kBlackPawn),      // knight takes pawn
        M("d2", "e3"),
        M("d2", "c3"),
        M("d2", "f4"),
        M("d2", "c1"),  // bishop moves, two tied
        M("e4", "c3"),  // quiet knight, tied with nothing
        M("e1", "f1"),
        M("e1", "f2"),  // king moves, tied
        M("a1", "b1"),  // quiet rook
    };
    mainWorker.historyTable[kWhite][Sq("d2")][Sq("e3")] = 7;
    mainWorker.historyTable[kWhite][Sq("d2")][Sq("c3")] = 7;
    mainWorker.historyTable[kWhite][Sq("d2")][Sq("f4")] = 300;
    mainWorker.historyTable[kWhite][Sq("a1")][Sq("b1")] = 65535;
    mainWorker.hist.lastMoveTo = Sq("d5");
    auto keyedOrder = [](const std::vector<Move>& list) {
        std::vector<Move> out;
        KeyedPicker picker;
        StartKeyedPicking(mainWorker, picker, list.data(), static_cast<int>(list.size()));
        for (;;) {
            Move peeked, m;
            const bool hasNext = PeekKeyedMove(picker, &peeked);
            if (!NextKeyedMove(picker, &m)) {
                EXPECT_FALSE(hasNext);
                break;
            }
            EXPECT_TRUE(hasNext && SameMove(peeked, m))
                << Name(peeked) << " peeked, " << Name(m) << " handed out";
            out.push_back(m);
        }
        return out;
    };
    std::vector<Move> list = moves;
    for (int round = 0; round < 8; ++round) {
        std::rotate(list.begin(), list.begin() + 3, list.end());
        if (round % 3 == 1) std::reverse(list.begin(), list.end());
        for (size_t n = 1; n <= list.size(); ++n) {
            const std::vector<Move> part(list.begin(), list.begin() + static_cast<long>(n));
            EXPECT_EQ(Names(keyedOrder(part)), Names(SelectionOrder(part)))
                << "round " << round << ", " << n << " moves";
        }
    }
    // Ties only: the heap's own tie order (first, fourth, third, second) comes out too.
    const std::vector<Move> tied = BishopMoves({{"e3", 0}, {"c3", 0}, {"f4", 0}, {"c1", 0}});
    EXPECT_EQ(Targets(keyedOrder(tied)), (std::vector<std::string>{"e3", "c1", "f4", "c3"}));
}

TEST_F(Ordering, SortRootMovesSmallLists) {
    // One move: unchanged.
    std::vector<Move> one = BishopMoves({{"e3", 0}});
    SortRootMoves(mainWorker, one.data(), 1);
    EXPECT_EQ(Targets(one), (std::vector<std::string>{"e3"}));
    // Ties: each step swaps the top with the last entry, so the list turns left by one.
    std::vector<Move> two = BishopMoves({{"e3", 0}, {"c3", 0}});
    SortRootMoves(mainWorker, two.data(), 2);
    EXPECT_EQ(Targets(two), (std::vector<std::string>{"c3", "e3"}));
    std::vector<Move> six =
        BishopMoves({{"e3", 0}, {"c3", 0}, {"f4", 0}, {"c1", 0}, {"e1", 0}, {"b4", 0}});
    SortRootMoves(mainWorker, six.data(), 6);
    EXPECT_EQ(Targets(six), (std::vector<std::string>{"c3", "f4", "c1", "e1", "b4", "e3"}));
    // Distinct preferences: fully sorted, best first.
    std::vector<Move> mixed = {M("e1", "f1"),
                               M("c4", "c5"),
                               M("e4", "f6", kBlackPawn),
                               M("b7", "b8", 0, kWhiteRook),
                               M("d1", "c2"),
                               M("e4", "g5", kBlackQueen),
                               M("b7", "b8", 0, kWhiteQueen),
                               M("d2", "e3"),
                               M("c4", "d5", kBlackRook),
                               M("e4", "c3")};
    SortRootMoves(mainWorker, mixed.data(), static_cast<int>(mixed.size()));
    EXPECT_EQ(Names(mixed), (std::vector<std::string>{"b7b8q", "b7b8r", "e4g5", "c4d5", "e4f6",
                                                      "c4c5", "e4c3", "d2e3", "d1c2", "e1f1"}));
}

TEST(OrderingInitialPosition, SortRootMovesOfTheTwentyOpeningMoves) {
    testing_support::SetUpInitialPosition();
    ClearHistoryTable(mainWorker);
    const char* const input[] = {"b1a3", "b1c3", "a2a3", "a2a4", "b2b3", "b2b4", "c2c3",
                                 "c2c4", "d2d3", "d2d4", "e2e3", "e2e4", "f2f3", "f2f4",
                                 "g2g3", "g2g4", "h2h3", "h2h4", "g1f3", "g1h3"};
    std::vector<Move> list;
    for (const char* name : input) list.push_back(M(name, name + 2));
    SortRootMoves(mainWorker, list.data(), static_cast<int>(list.size()));
    // Pawn moves (the least valuable mover) before knight moves; within each group the heap's
    // tie rules decide, traced by hand from the sort's steps.
    const std::vector<std::string> expected = {
        "h2h4", "a2a3", "d2d4", "d2d3", "b2b4", "c2c3", "c2c4", "a2a4", "b2b3", "e2e3",
        "e2e4", "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "g1h3", "g1f3", "b1c3", "b1a3"};
    EXPECT_EQ(Names(list), expected);
}

TEST_F(Ordering, ListsOfUpTo255MovesAreOrderedThroughout) {
    // Rook moves from a1 and h1 with distinct history counters: the order is the counters' order.
    std::vector<Move> list;
    std::vector<uint16_t> counter;
    for (int from : {Sq("a1"), Sq("h1")}) {
        for (int to = 1; to < kSquares && list.size() < 255; ++to) {
            Move m;
            m.from = static_cast<Square>(from);
            m.to = static_cast<Square>(to);
            // A scrambled but distinct counter for every move.
            const uint16_t h = static_cast<uint16_t>((list.size() * 97) % 255 + 1);
            mainWorker.historyTable[kWhite][from][to] = h;
            list.push_back(m);
            counter.push_back(h);
        }
    }
    ASSERT_EQ(list.size(), 255u);
    mainWorker.hist.lastMoveTo = 0;
    auto descending = [](const std::vector<Move>& l) {
        std::vector<uint16_t> v;
        for (const Move& m : l) v.push_back(mainWorker.historyTable[kWhite][m.from][m.to]);
        return v;
    };
    std::vector<uint16_t> sorted = counter;
    std::sort(sorted.rbegin(), sorted.rend());

    EXPECT_EQ(descending(SelectionOrder(list)), sorted);
    std::vector<Move> root = list;
    SortRootMoves(mainWorker, root.data(), 255);
    EXPECT_EQ(descending(root), sorted);
}
