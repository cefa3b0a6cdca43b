// The full evaluation: its terms counted against hand counts, the tuner's record against the
// search's sums (with the pawn table), colour symmetry, and the known draws.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "settings/settings.h"
#include "support/support.h"
#include "worker/worker.h"

namespace {

// The index of a weight pair in the array view of the weights.
int IndexOf(const EvalPair& w) {
    return static_cast<int>(&w - reinterpret_cast<const EvalPair*>(&evalWeights));
}

// Random weights, so that every term shows in the score.
void RandomWeights(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-60, 60);
    EvalPair* p = reinterpret_cast<EvalPair*>(&evalWeights);
    for (int i = 0; i < kEvalWeightCount; ++i)
        p[i] = {static_cast<int16_t>(d(rng)), static_cast<int16_t>(d(rng))};
    EvalWeights& w = evalWeights;
    const int16_t values[5] = {100, 320, 330, 500, 950};
    for (int k = 0; k < 5; ++k) w.material[k] = {values[k], values[k]};
    ClearPawnTable(mainWorker);
}

// The position with colours swapped and the board mirrored top to bottom.
std::string Flip(const std::string& fen) {
    std::vector<std::string> f;
    size_t at = 0;
    while (at <= fen.size()) {
        const size_t next = fen.find(' ', at);
        f.push_back(fen.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) break;
        at = next + 1;
    }
    std::vector<std::string> ranks;
    at = 0;
    for (;;) {
        const size_t next = f[0].find('/', at);
        ranks.push_back(f[0].substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) break;
        at = next + 1;
    }
    std::string board;
    for (int i = static_cast<int>(ranks.size()) - 1; i >= 0; --i) {
        for (char c : ranks[i]) board += isalpha(c) ? (isupper(c) ? tolower(c) : toupper(c)) : c;
        if (i > 0) board += '/';
    }
    std::string castling;
    for (char c : f[2]) castling += c == '-' ? c : (isupper(c) ? tolower(c) : toupper(c));
    std::string ep = f[3];
    if (ep != "-") ep[1] = ep[1] == '3' ? '6' : '3';
    return board + (f[1] == "w" ? " b " : " w ") + castling + " " + ep;
}

std::vector<std::string> RandomGamePositions() {
    std::ifstream in(VEXARON_TEST_DATA "/random_games.epd");
    std::vector<std::string> fens;
    std::string line;
    while (std::getline(in, line)) {
        const size_t semi = line.find(';');
        std::string fen = line.substr(0, semi);
        while (!fen.empty() && fen.back() == ' ') fen.pop_back();
        if (!fen.empty()) fens.push_back(fen);
    }
    return fens;
}

class Terms : public ::testing::Test {
   protected:
    void SetUp() override { testing_support::ResetEngineState(); }
    void TearDown() override {
        evalWeights = kTunedWeights;
        ClearPawnTable(mainWorker);
        testing_support::ResetEngineState();
    }
};

// Pawn and piece terms by hand count: how often each weight entered (White's less Black's).
TEST_F(Terms, CountsMatchHandCounts) {
    const EvalWeights& w = evalWeights;
    struct Case {
        const char* fen;
        std::vector<std::pair<const EvalPair*, int>> counts;
    };
    const Case cases[] = {
        // a2 isolated and passed, c2 and d5 passed (c2 backed by nothing, d5 free), no black pawns.
        {"4k3/8/8/3P4/8/8/P1P5/4K3 w - -",
         {{&w.passedPawn[1], 2},
          {&w.passedPawn[4], 1},
          {&w.isolatedPawn, 1},
          {&w.doubledPawn, 0},
          {&w.connectedPawn[1], 0},
          {&w.backwardPawn, 0}}},
        // Doubled c-pawns (the rear one counts), both isolated, as is black's b7; no pawn is
        // passed (the c-pawns stand on a file beside b7, ahead of it).
        {"4k3/1p6/8/8/8/2P5/2P5/4K3 w - -",
         {{&w.doubledPawn, 1},
          {&w.isolatedPawn, 2 - 1},
          {&w.passedPawn[1], 0},
          {&w.passedPawn[2], 0}}},
        // d4 and e4 side by side (connected on the fourth rank); f2 neither defended nor beside
        // one.
        {"4k3/8/8/8/3PP3/8/5P2/4K3 w - -",
         {{&w.connectedPawn[3], 2},
          {&w.isolatedPawn, 0},
          {&w.passedPawn[3], 2},
          {&w.passedPawn[1], 1}}},
        // Backward d3: no pawn beside or behind it on c or e, its stop square d4 is hit by e5.
        {"4k3/8/8/4p3/2P5/3P4/8/4K3 w - -", {{&w.backwardPawn, 1}, {&w.connectedPawn[2], 0}}},
        // Rooks: a1 on an open file, e1 on a half-open file (black e-pawn), h7 on the seventh.
        {"4k3/4p3/8/8/8/8/1PP3P1/R3R1K1 w - -",
         {{&w.rookOpenFile, 1}, {&w.rookHalfOpenFile, 1}, {&w.rookSeventh, 0}}},
        {"4k3/7R/8/8/8/8/8/4K3 w - -", {{&w.rookSeventh, 1}, {&w.rookOpenFile, 1}}},
        // Bishop pairs on both sides cancel; one pair counts.
        {"2b1kb2/8/8/8/8/8/8/2B1KB2 w - -", {{&w.bishopPair, 0}}},
        {"4kb2/8/8/8/8/8/8/2B1KB2 w - -", {{&w.bishopPair, 1}}},
        // Mobility: a knight in the corner reaches 2 squares; with b3 hit by a black pawn, 1.
        {"4k3/8/8/8/8/8/8/N3K3 w - -", {{&w.knightMobility[2], 1}}},
        {"4k3/8/8/8/p7/8/8/N3K3 w - -", {{&w.knightMobility[1], 1}, {&w.knightMobility[2], 0}}},
        // A rook on a1 behind its own pawn on a2 and beside its king on e1: b1 c1 d1.
        {"4k3/8/8/8/8/8/P7/R3K3 w - -", {{&w.rookMobility[3], 1}}},
        // King shield: g1 king with f2 g2 one rank ahead and h3 two ranks ahead; e-file king of
        // black on an open file.
        {"4k3/8/8/8/8/7P/5PP1/6K1 w - -",
         {{&w.pawnShield[0], 2}, {&w.pawnShield[1], 1}, {&w.kingOpenFile, 0 - 1}}},
        // Attacks on the black king's e8 and the squares beside it: the queen on e2 hits e7 and
        // e8, the knight on f6 hits e8 and d7.
        {"4k3/8/5N2/8/8/8/4Q3/4K3 w - -", {{&w.kingZoneAttack[3], 2}, {&w.kingZoneAttack[0], 2}}},
        // Threats: d4 hits the knight on c5 and the bishop on e5, neither of which anything
        // defends.
        {"4k3/8/8/2n1b3/3P4/8/8/4K3 w - -",
         {{&w.pawnThreat[0], 1}, {&w.pawnThreat[1], 1}, {&w.hangingPiece, 2}}},
        // The knight on e3 hits the rook on d5 and the queen on f5, which defend each other;
        // the knight itself is attacked by nothing.
        {"4k3/8/8/3r1q2/8/4N3/8/4K3 w - -",
         {{&w.minorThreat[0], 1}, {&w.minorThreat[1], 1}, {&w.hangingPiece, 0}}},
        // The rook on d1 hits the queen on d8; each is defended by its king.
        {"3qk3/8/8/8/8/8/8/3RK3 w - -", {{&w.rookThreat, 1}, {&w.hangingPiece, 0}}},
        // Black's threats count against White: a5 hits the bishop on b4, which nothing defends.
        {"4k3/8/8/p7/1B6/8/8/4K3 w - -", {{&w.pawnThreat[1], -1}, {&w.hangingPiece, -1}}},
        // King attackers: the queen on e2 and the knight on f6 both reach the black king's zone
        // (two attackers); the rook on a1 does not.
        {"4k3/8/5N2/8/8/8/4Q3/R3K3 w - -",
         {{&w.kingAttackers[1], 1}, {&w.kingAttackers[0], 0}, {&w.kingAttackers[2], 0}}},
        // Outposts: the knight on d5 is defended by e4 and no black pawn on c or e can reach
        // it; the bishop on f5 is defended by e4 but g7 could advance to hit it.
        {"4k3/6p1/8/3N1B2/4P3/8/8/4K3 w - -", {{&w.knightOutpost, 1}, {&w.bishopOutpost, 0}}},
        // A knight on the third rank is no outpost, even defended.
        {"4k3/8/8/8/8/3N4/4P3/4K3 w - -", {{&w.knightOutpost, 0}}},
        // Black's outposts count against White: the knight on e4 (fourth rank from Black's side)
        // is defended by d5.
        {"4k3/8/8/3p4/4n3/8/8/4K3 w - -", {{&w.knightOutpost, -1}}},
    };
    for (const Case& c : cases) {
        testing_support::SetUpFen(c.fen);
        EvalTrace trace;
        TraceEvaluation(mainWorker, &trace);
        for (const auto& [weight, expected] : c.counts)
            EXPECT_EQ(trace.count[IndexOf(*weight)], expected)
                << c.fen << " weight pair " << IndexOf(*weight);
    }
}

// The tuner's record, weighted and blended by hand, gives the search's score, with the pawn
// table both missing and hitting; over positions from random games, with random weights.
TEST_F(Terms, TraceGivesTheSearchScore) {
    RandomWeights(7);
    const EvalPair* p = reinterpret_cast<const EvalPair*>(&evalWeights);
    int checked = 0;
    for (const std::string& fen : RandomGamePositions()) {
        testing_support::SetUpFen(fen);
        EvalTrace trace;
        TraceEvaluation(mainWorker, &trace);
        long mg = 0, eg = 0;
        for (int i = 0; i < kEvalWeightCount; ++i) {
            mg += long{p[i].mg} * trace.count[i];
            eg += long{p[i].eg} * trace.count[i];
        }
        long white = (mg * trace.phase + eg * (24 - trace.phase)) / 24 * trace.scale / 64;
        if (white > 5000) white = 5000;
        if (white < -5000) white = -5000;
        const int side = mainWorker.pos.sideToMove == kWhite ? 1 : -1;
        EXPECT_EQ(EvaluateFull(mainWorker), side * white) << fen;
        EXPECT_EQ(EvaluateFull(mainWorker), side * white) << fen << " (pawn table hit)";
        // The copy for processors without the bit-count instruction gives the same score.
        EXPECT_EQ(EvaluateFullCounting(mainWorker), side * white) << fen;
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

// Mirroring the board and swapping the colours (and the side to move) keeps the score of the
// side to move, under random weights, so that every term counts.
TEST_F(Terms, ColourSymmetry) {
    int nonzero = 0, total = 0;
    for (unsigned seed : {11u, 12u, 13u}) {
        RandomWeights(seed);
        for (const std::string& fen : RandomGamePositions()) {
            ++total;
            auto evaluate = [&](const std::string& position) {
                testing_support::SetUpFen(position);
                return EvaluateFull(mainWorker);
            };
            const int score = evaluate(fen);
            nonzero += score != 0;
            EXPECT_EQ(evaluate(Flip(fen)), score) << fen << " seed " << seed;
        }
    }
    EXPECT_GT(nonzero, total * 9 / 10);  // the scores say something
}

// Known draws: scores scaled by the ending's chances. The unscaled score is the weights times
// the trace's counts, as the tuner reads them.
TEST_F(Terms, KnownDrawsScale) {
    struct Case {
        const char* fen;
        int scale;  // out of 64
    };
    const Case cases[] = {
        {"8/8/4k3/8/8/3NK3/8/8 w - -", 0},           // a knight alone
        {"8/8/4k3/8/8/3BK3/8/8 b - -", 0},           // a bishop alone
        {"8/8/4k3/8/8/2NNK3/8/8 w - -", 0},          // two knights against a bare king
        {"8/8/4k3/8/3b4/3RK3/8/8 w - -", 16},        // rook against bishop
        {"8/8/4k3/8/8/3QK3/8/8 w - -", 64},          // a queen wins
        {"k7/8/8/P7/8/8/8/1B2K3 w - -", 64},         // the bishop covers a8 (light)
        {"k7/8/8/P7/8/8/8/2B1K3 w - -", 0},          // the wrong bishop, black king in the corner
        {"8/8/3k4/P7/8/8/8/2B1K3 w - -", 64},        // the wrong bishop, the king too far away
        {"4k3/5p2/4b3/8/4P3/4B2P/8/4K3 w - -", 32},  // bishops of opposite colours
        {"4k3/5p2/3b4/8/4P3/4B2P/8/4K3 w - -", 64},  // bishops of the same colour
    };
    const EvalPair* p = reinterpret_cast<const EvalPair*>(&evalWeights);
    for (const Case& c : cases) {
        testing_support::SetUpFen(c.fen);
        EvalTrace trace;
        TraceEvaluation(mainWorker, &trace);
        EXPECT_EQ(trace.scale, c.scale) << c.fen;
        long mg = 0, eg = 0;
        for (int i = 0; i < kEvalWeightCount; ++i) {
            mg += long{p[i].mg} * trace.count[i];
            eg += long{p[i].eg} * trace.count[i];
        }
        const long plain = (mg * trace.phase + eg * (24 - trace.phase)) / 24;
        EXPECT_NE(plain, 0) << c.fen;
        const int side = mainWorker.pos.sideToMove == kWhite ? 1 : -1;
        EXPECT_EQ(EvaluateFull(mainWorker), side * plain * c.scale / 64) << c.fen;
    }
}

}  // namespace
