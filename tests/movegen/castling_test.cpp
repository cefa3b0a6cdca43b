// Castling against an independent generator: for each castling, positions where one of its
// conditions fails (a square between king and rook occupied, a square the king crosses or
// lands on attacked, the king in check, the right missing) and positions where a condition
// that does not count holds (the rook's corner or b1/b8 attacked). The counts are Stockfish's
// `go perft 1` in the position and after the castling move.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "support/support.h"
#include "worker/worker.h"

namespace {

struct CastlingCase {
    const char* name;
    const char* fen;
    int legalMoves;
    int afterShort;  // legal replies after the short castling, -1 when it is not legal
    int afterLong;   // the same after the long castling
};

const CastlingCase kCases[] = {
    {"white: both castlings", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 26, 23, 23},
    {"black: both castlings", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", 26, 23, 23},
    {"white: f1 occupied", "r3k2r/8/8/8/8/8/8/R3KB1R w KQkq - 0 1", 30, -1, 23},
    {"black: f1 occupied", "r3kb1r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", 30, -1, 23},
    {"white: g1 occupied", "r3k2r/8/8/8/8/8/8/R3K1NR w KQkq - 0 1", 26, -1, 23},
    {"black: g1 occupied", "r3k1nr/8/8/8/8/8/8/R3K2R b KQkq - 0 1", 26, -1, 23},
    {"white: b1 occupied", "r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", 25, 23, -1},
    {"black: b1 occupied", "rn2k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", 25, 23, -1},
    {"white: c1 occupied", "r3k2r/8/8/8/8/8/8/R1B1K2R w KQkq - 0 1", 30, 23, -1},
    {"black: c1 occupied", "r1b1k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", 30, 23, -1},
    {"white: d1 occupied", "r3k2r/8/8/8/8/8/8/R2QK2R w KQkq - 0 1", 39, 20, -1},
    {"black: d1 occupied", "r2qk2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", 39, 20, -1},
    {"white: f1 attacked", "r3k2r/8/8/8/8/7b/8/R3K2R w KQkq - 0 1", 19, -1, 27},
    {"black: f1 attacked", "r3k2r/8/7B/8/8/8/8/R3K2R b KQkq - 0 1", 19, -1, 27},
    {"white: g1 attacked", "r3k2r/8/8/8/8/8/7b/R3K2R w KQkq - 0 1", 19, -1, 28},
    {"black: g1 attacked", "r3k2r/7B/8/8/8/8/8/R3K2R b KQkq - 0 1", 19, -1, 28},
    {"white: h1 attacked", "r3k2r/8/8/7r/8/8/8/R3K2R w KQkq - 0 1", 23, 31, 31},
    {"black: h1 attacked", "r3k2r/8/8/8/7R/8/8/R3K2R b KQkq - 0 1", 23, 31, 31},
    {"white: a1 attacked", "r3k2r/8/8/r7/8/8/8/R3K2R w KQkq - 0 1", 23, 31, 31},
    {"black: a1 attacked", "r3k2r/8/8/8/R7/8/8/R3K2R b KQkq - 0 1", 23, 31, 31},
    {"white: b1 attacked", "r3k2r/8/8/8/8/8/b7/R3K2R w KQkq - 0 1", 20, 28, 28},
    {"black: b1 attacked", "r3k2r/B7/8/8/8/8/8/R3K2R b KQkq - 0 1", 20, 28, 28},
    {"white: c1 attacked", "r3k2r/8/8/8/8/b7/8/R3K2R w KQkq - 0 1", 20, 27, -1},
    {"black: c1 attacked", "r3k2r/8/B7/8/8/8/8/R3K2R b KQkq - 0 1", 20, 27, -1},
    {"white: d1 attacked", "r3k2r/8/8/8/8/1b6/8/R3K2R w KQkq - 0 1", 24, 32, -1},
    {"black: d1 attacked", "r3k2r/8/1B6/8/8/8/8/R3K2R b KQkq - 0 1", 24, 32, -1},
    {"white: king in check", "r3k2r/8/8/8/1b6/8/8/R3K2R w KQkq - 0 1", 4, -1, -1},
    {"black: king in check", "r3k2r/8/8/1B6/8/8/8/R3K2R b KQkq - 0 1", 4, -1, -1},
    {"white: short right only", "r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1", 25, 23, -1},
    {"black: short right only", "r3k2r/8/8/8/8/8/8/R3K2R b KQk - 0 1", 25, 23, -1},
    {"white: long right only", "r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", 25, -1, 23},
    {"black: long right only", "r3k2r/8/8/8/8/8/8/R3K2R b KQq - 0 1", 25, -1, 23},
    {"white: no right", "r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1", 24, -1, -1},
    {"black: no right", "r3k2r/8/8/8/8/8/8/R3K2R b KQ - 0 1", 24, -1, -1},
};

void PrintTo(const CastlingCase& c, std::ostream* os) {
    *os << c.name << " (" << c.fen << ")";
}

// The castling move of the list, or nullptr when the list holds none of that kind.
const Move* FindCastling(const Move* list, int n, uint8_t kind) {
    for (int i = 0; i < n; ++i)
        if (list[i].kind & kind) return &list[i];
    return nullptr;
}

class CastlingRules : public ::testing::TestWithParam<CastlingCase> {};

TEST_P(CastlingRules, MovesAndRepliesMatchAnIndependentGenerator) {
    const CastlingCase& c = GetParam();
    testing_support::SetUpFen(c.fen);
    // Each legal move once: the endgame form lists king moves a single time.
    mainWorker.evalState.endgameReached = 1;
    EXPECT_EQ(CountLegalMoves(mainWorker), c.legalMoves);
    EXPECT_EQ(HasLegalMove(mainWorker), c.legalMoves > 0);
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateMoves(mainWorker, &list, &n);
    EXPECT_EQ(n, c.legalMoves);
    const int side = mainWorker.pos.sideToMove;
    const std::pair<uint8_t, int> wings[2] = {{CastleShort, c.afterShort},
                                              {CastleLong, c.afterLong}};
    for (const auto& [kind, replies] : wings) {
        const Move* m = FindCastling(list, n, kind);
        ASSERT_EQ(m != nullptr, replies >= 0) << (kind == CastleShort ? "short" : "long");
        if (m == nullptr) continue;
        const Castling& facts = CastlingOf(side, kind == CastleShort);
        EXPECT_EQ(m->from, facts.kingFrom);
        EXPECT_EQ(m->to, facts.kingTo);
        const Move made = *m;
        MakeMove(mainWorker, made);
        EXPECT_STREQ(PositionProblem(mainWorker), "");
        EXPECT_EQ(mainWorker.pos.board[facts.rookTo], facts.rook);
        EXPECT_EQ(mainWorker.pos.board[facts.rookFrom], 0);
        EXPECT_EQ(mainWorker.hist.castlingRights[mainWorker.hist.ply] & RightsOf(side), 0);
        EXPECT_EQ(CountLegalMoves(mainWorker), replies) << (kind == CastleShort ? "short" : "long");
        UnmakeMove(mainWorker);
        EXPECT_STREQ(PositionProblem(mainWorker), "");
    }
    if (n) FreeMoveList(mainWorker, list);
}

INSTANTIATE_TEST_SUITE_P(EachCondition, CastlingRules, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CastlingCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

}  // namespace
