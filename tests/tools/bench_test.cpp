// The bench node count is the search's signature: a change that must not alter the search
// leaves it equal. Update tests/data/bench_signature.txt only with a change that alters the
// search on purpose, and say why in that commit.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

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
