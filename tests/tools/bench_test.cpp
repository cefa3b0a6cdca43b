// The bench node count is the search's signature: a change that must not alter the search
// leaves it equal. Update tests/data/bench_signature.txt only with a change that alters the
// search on purpose, and say why in that commit.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/support.h"

namespace {

std::string RunBench(const std::string& args, int* status) {
    const std::string command = std::string("'") + VEXARON_BENCH_BINARY + "' " + args;
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    if (pipe == nullptr) return out;
    char buf[512];
    while (fgets(buf, sizeof buf, pipe)) out += buf;
    *status = pclose(pipe);
    return out;
}

unsigned long long NodesSearched(const std::string& out) {
    const size_t at = out.find("Nodes searched: ");
    if (at == std::string::npos) return 0;
    return std::stoull(out.substr(at + 16));
}

}  // namespace

TEST(Bench, NodeCountMatchesTheSignature) {
    std::ifstream in(std::string(VEXARON_TEST_DATA) + "/bench_signature.txt");
    unsigned long long expected = 0;
    ASSERT_TRUE(in >> expected) << "bench_signature.txt missing";
    int status = -1;
    const std::string out = RunBench("--depth 4", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("Nodes/second: "), std::string::npos);
    EXPECT_EQ(NodesSearched(out), expected) << out;
}

TEST(Bench, SameCountTwiceAndForASingleFen) {
    int status = -1;
    const std::string fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    const unsigned long long first =
        NodesSearched(RunBench("--depth 3 --fen '" + fen + "'", &status));
    EXPECT_EQ(status, 0);
    EXPECT_GT(first, 0u);
    EXPECT_EQ(NodesSearched(RunBench("--depth 3 --fen '" + fen + "'", &status)), first);
}

TEST(Bench, RejectsBadArguments) {
    int status = -1;
    RunBench("--depth 0 2>/dev/null", &status);
    EXPECT_NE(status, 0);
}

// "vexaron bench": the played engine (the recommended settings built into the binary) on the
// same positions. Its node count is held in tests/data/played_bench_signature.txt; a change that
// alters the played engine on purpose (its search, evaluation or vexaron.ini) updates it with
//   build/vexaron bench | tail -n 1 | cut -d' ' -f1 > tests/data/played_bench_signature.txt
// and says why in that commit.
namespace {

struct PlayedBench {
    std::string out;
    int status = -1;
    unsigned long long nodes = 0, nps = 0, positionSum = 0;
    int positions = 0;
    bool lastLineForm = false;
};

// Runs the engine's bench in a fresh folder holding the files (the engine's working folder).
PlayedBench RunPlayedBench(const std::vector<std::string>& args,
                           const std::vector<std::pair<std::string, std::string>>& files = {}) {
    std::vector<std::string> all{"bench"};
    all.insert(all.end(), args.begin(), args.end());
    const auto run = testing_support::RunEngineBinary("", files, all);
    PlayedBench b;
    b.out = run.output;
    b.status = run.exitStatus;
    const std::vector<std::string> lines = testing_support::Lines(run.output);
    static const std::regex last("^(\\d+) nodes (\\d+) nps$");
    static const std::regex position("^Position +\\d+: +(\\d+) nodes +[0-9.]+ s$");
    std::smatch m;
    if (!lines.empty() && std::regex_match(lines.back(), m, last)) {
        b.lastLineForm = true;
        b.nodes = std::stoull(m[1]);
        b.nps = std::stoull(m[2]);
    }
    for (const std::string& l : lines)
        if (std::regex_match(l, m, position)) {
            b.positionSum += std::stoull(m[1]);
            ++b.positions;
        }
    return b;
}

}  // namespace

TEST(PlayedBench, NodeCountMatchesTheSignature) {
    std::ifstream in(std::string(VEXARON_TEST_DATA) + "/played_bench_signature.txt");
    unsigned long long expected = 0;
    ASSERT_TRUE(in >> expected) << "played_bench_signature.txt missing";
    const PlayedBench b = RunPlayedBench({});
    EXPECT_EQ(b.status, 0) << b.out;
    // The last line is exactly "N nodes M nps", as OpenBench reads it.
    ASSERT_TRUE(b.lastLineForm) << b.out;
    EXPECT_EQ(b.nodes, expected) << b.out;
    EXPECT_GT(b.nps, 0u);
    // The total is the sum of the positions' counts, one line per position of the bench.
    int status = -1;
    const std::string designed = RunBench("--depth 1", &status);
    int designedPositions = 0;
    for (size_t at = 0; (at = designed.find("Position ", at)) != std::string::npos; ++at)
        ++designedPositions;
    EXPECT_EQ(b.positions, designedPositions);
    EXPECT_EQ(b.positionSum, b.nodes);
}

TEST(PlayedBench, ReadsNoSettingsFileAndDiffersFromTheDesignedEngine) {
    // The same count with a vexaron.ini in the working folder that turns the played engine off,
    // and twice in a row: the bench searches with the played engine and the built-in settings.
    const PlayedBench clean = RunPlayedBench({"5"});
    ASSERT_TRUE(clean.lastLineForm) << clean.out;
    const PlayedBench withFile = RunPlayedBench(
        {"5"}, {{"vexaron.ini", "* played_engine 0\n* pawn_value 100\n* threads 4\n"}});
    EXPECT_EQ(withFile.nodes, clean.nodes);
    EXPECT_EQ(RunPlayedBench({"5"}).nodes, clean.nodes);
    // The designed engine at the same depth searches another tree: the settings were applied.
    int status = -1;
    const unsigned long long designed = NodesSearched(RunBench("--depth 5", &status));
    EXPECT_GT(designed, 0u);
    EXPECT_NE(designed, clean.nodes);
    // A shallower depth searches fewer nodes; the default is deeper than 5.
    const PlayedBench shallow = RunPlayedBench({"3"});
    EXPECT_EQ(shallow.status, 0);
    EXPECT_LT(shallow.nodes, clean.nodes);
}

TEST(PlayedBench, RejectsABadDepth) {
    for (const char* depth : {"0", "31", "x", "5x", "-3"}) {
        const PlayedBench b = RunPlayedBench({depth});
        EXPECT_NE(b.status, 0) << depth;
        EXPECT_FALSE(b.lastLineForm) << depth;
    }
}
