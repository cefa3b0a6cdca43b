// The board diagram and its status line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "eval/eval.h"
#include "shell/shell.h"
#include "support/support.h"
#include "worker/worker.h"

using testing_support::CaptureOutput;

namespace {

std::string KeyText() {
    char buf[40];
    snprintf(buf, sizeof buf, "\t(%x,%x)\n",
             mainWorker.hist.hashKeys[mainWorker.hist.ply].indexWord,
             mainWorker.hist.hashKeys[mainWorker.hist.ply].lockWord);
    return buf;
}

const char* kFrame = "+--------------------------+\n";
const char* kFiles = "    A  B  C  D  E  F  G  H\n";

std::string InitialRanks(const char* rank4, const char* rank2) {
    return std::string("8 |:r: n :b: q :k: b :n: r |\n") +
           "7 | p :p: p :p: p :p: p :p:|\n"
           "6 |:::   :::   :::   :::   |\n"
           "5 |   :::   :::   :::   :::|\n" +
           rank4 + "3 |   :::   :::   :::   :::|\n" + rank2 + "1 | R :N: B :Q: K :B: N :R:|\n";
}

TEST(BoardDisplay, InitialPosition) {
    testing_support::SetUpInitialPosition();
    const std::string expected =
        "WTM\tWS WL BS BL 7020+0 7020+0" + KeyText() + kFrame +
        InitialRanks("4 |:::   :::   :::   :::   |\n", "2 |:P: P :P: P :P: P :P: P |\n") + kFrame +
        kFiles;
    EXPECT_EQ(CaptureOutput([] { PrintBoard(); }), expected);
}

TEST(BoardDisplay, AfterDoubleStepWithTableSums) {
    testing_support::SetUpInitialPosition();
    CaptureOutput([] { PrepareEvalTables(mainWorker); });
    // White 462, black 447 under the middle-game tables.
    EXPECT_EQ(CaptureOutput([] { PrintBoard(); }).substr(0, 33),
              "WTM\tWS WL BS BL 7020+462 7020+447");
    MakeMove(mainWorker, testing_support::FindMove("e2e4"));
    // The e4 pawn scores 18 / 12 + 54 - 24 = 31 instead of 43.
    const std::string expected =
        "BTM\te3\tWS WL BS BL 7020+450 7020+447" + KeyText() + kFrame +
        InitialRanks("4 |:::   :::   :P:   :::   |\n", "2 |:P: P :P: P ::: P :P: P |\n") + kFrame +
        kFiles;
    EXPECT_EQ(CaptureOutput([] { PrintBoard(); }), expected);
}

TEST(BoardDisplay, StatusLineFields) {
    struct Case {
        const char* fen;
        int16_t whiteSum, blackSum;
        const char* header;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", -7, 5, "WTM\tWS 3700-7 3200+5"},
        {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", 0, -300, "BTM\tBL 3200+0 3700-300"},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", 12, 0, "BTM\td3\t3280+12 3280+0"},
        {"4k3/8/8/8/8/8/8/4K3 w Kk - 0 1", 0, 0, "WTM\tWS BS 3200+0 3200+0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        testing_support::SetUpFen(c.fen);
        mainWorker.pos.tableSum[kWhite] = c.whiteSum;
        mainWorker.pos.tableSum[kBlack] = c.blackSum;
        const std::string out = CaptureOutput([] { PrintBoard(); });
        const std::string firstLine = out.substr(0, out.find('\n') + 1);
        EXPECT_EQ(firstLine, c.header + KeyText());
    }
}

TEST(BoardDisplay, EmptySquaresAndBlackPieces) {
    testing_support::SetUpFen("7k/8/8/8/8/8/8/K7 w - - 0 1");
    const std::string expected = "WTM\t3200+0 3200+0" + KeyText() + kFrame +
                                 "8 |:::   :::   :::   ::: k |\n"
                                 "7 |   :::   :::   :::   :::|\n"
                                 "6 |:::   :::   :::   :::   |\n"
                                 "5 |   :::   :::   :::   :::|\n"
                                 "4 |:::   :::   :::   :::   |\n"
                                 "3 |   :::   :::   :::   :::|\n"
                                 "2 |:::   :::   :::   :::   |\n"
                                 "1 | K :::   :::   :::   :::|\n" +
                                 kFrame + kFiles;
    EXPECT_EQ(CaptureOutput([] { PrintBoard(); }), expected);
}

}  // namespace
