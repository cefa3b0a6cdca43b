// The real binary on scripted input: start-up, exit, protocol replies, prompts, settings and
// the new-game printout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.h"

using testing_support::kCleanExit;
using testing_support::RunEngineBinary;
using testing_support::StartupText;

namespace protocol_expected {

// What InitTransTable prints for the requested bits (0 meaning the default 19) and keep method.
std::string TableText(int bits, const std::string& keep) {
    if (bits == 0) bits = 19;
    const unsigned long n = 1UL << bits;
    return "Choosing default transpo 1\nChoosing default ref 1\nChoosing default nrTtBits " +
           std::to_string(bits) +
           "\nChoosing default twoLevelTable 1\nChoosing default ttValue 1\nChoosing default ttMove 1\n"
           "Choosing default timeStamp 1\nChoosing default useFlag 1\n"
           "\nSettings\n--------\nRefutation table   : true\nTransposition table: true\n"
           "\nClearing entries with age 721 ply\nKeepmethod   : " +
           keep +
           "\nTwoLevelTable: true\nUseTtValue   : true\nUseTtMove    : true\nuseFlag      : true\n"
           "timeStamp    : true\nInitializing transposition table (" +
           std::to_string(n) + " entries * 20) --> " + std::to_string(n * 20) + " bytes\n";
}

extern const char* const kNoSettingsFile = "\nNo vexaron.ini file found - setting internal default values.\n\n";

// The printout of "new": the settings load, the table, and the empty line of the cleared board.
std::string NewGameText(const std::string& settingsText = kNoSettingsFile, int bits = 0,
                        const std::string& keep = "Big1") {
    return settingsText + TableText(bits, keep) + "\n";
}

}  // namespace protocol_expected

namespace {

using protocol_expected::NewGameText;

const char* const kXboard = "\n> \nfeature done=0\n";  // the feature starts a line of its own

std::string Features(const std::string& myname) {
    return "feature colors=1\n" + myname +
           "feature time=1\nfeature pause=0\nfeature sigint=0\nfeature sigterm=0\nfeature reuse=0\n"
           "feature draw=1\nfeature random=0\nfeature variants=\"normal,nocastle\"\nfeature setboard=0\n"
           "feature ping=0\nfeature ics=1\nfeature memory=1\nfeature name=1\nfeature analyze=1\n"
           "feature done=1\n";
}

}  // namespace

TEST(ProtocolStartup, EmptyInputPrintsBannerPromptAndCounters) {
    const auto run = RunEngineBinary("");
    EXPECT_EQ(run.output, StartupText() + kCleanExit);
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(ProtocolStartup, QuitEndsAtOnceWithoutCounters) {
    auto run = RunEngineBinary("quit\nping 1\n");
    EXPECT_EQ(run.output, StartupText() + "\n> \nvexaron terminating!\n");
    EXPECT_EQ(run.exitStatus, 0);

    run = RunEngineBinary("ics chessclub.com\nquit\n");
    EXPECT_EQ(run.output, StartupText() + "\n> \n> \nvexaron terminating!\ntellics say vexaron terminating!\n");
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(ProtocolStartup, UnknownArgumentsAreIgnored) {
    const auto run = RunEngineBinary("xboard\nping 2\n", {}, {"-HASH-3", "hello", "-hash-64"});
    EXPECT_EQ(run.output, StartupText() + kXboard + "pong 2\n" + kCleanExit);
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(ProtocolCommands, ProtoverPrintsTheSeventeenFeatureLines) {
    const auto run = RunEngineBinary("xboard\nprotover 2\n");
    std::string out = run.output;
    const std::string prefix = "feature myname=\"Vexaron 1.37wb QN ";
    const size_t at = out.find(prefix);
    ASSERT_NE(at, std::string::npos) << out;
    const size_t end = out.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const std::string myname = out.substr(at, end - at);
    EXPECT_GT(myname.size(), prefix.size() + 1) << "no author credit";
    EXPECT_EQ(myname.back(), '"');
    EXPECT_EQ(myname.find('"', prefix.size()), myname.size() - 1) << myname;
    out.replace(at, end - at + 1, "MYNAME\n");
    EXPECT_EQ(out, StartupText() + kXboard + Features("MYNAME\n") + kCleanExit);
}

TEST(ProtocolCommands, RepliesToPingAndVariant) {
    const auto run = RunEngineBinary("xboard\nping 7\nvariant normal\nvariant nocastle\nvariant suicide\n");
    EXPECT_EQ(run.output, StartupText() + kXboard + "pong 7\nunknown variant\n" + kCleanExit);
}

TEST(ProtocolCommands, PromptBeforeEveryNonEmptyLineUntilXboard) {
    auto run = RunEngineBinary("ping 1\n\n   \nping 2\n");
    EXPECT_EQ(run.output, StartupText() + "\n> pong 1\n" + "\n> " + "\n> pong 2\n" + kCleanExit);

    run = RunEngineBinary("xboard\nping 1\n\n   \nping 2\n");
    EXPECT_EQ(run.output, StartupText() + kXboard + "pong 1\npong 2\n" + kCleanExit);
}

TEST(ProtocolCommands, UnknownWordsAreSilentOnlyBeforeTheFirstMove) {
    const auto run = RunEngineBinary("xboard\nhint\nexit\nnew\nforce\nhint\ne2e4\nhint\nexit\ne4xd5\n");
    EXPECT_EQ(run.output, StartupText() + kXboard + NewGameText() +
                              "Error (unknown command): hint\n"
                              "Error (unknown command): exit\n"
                              "Error (unknown command): e4xd5\n" +
                              kCleanExit);
}

TEST(ProtocolNewGame, FullPrintoutWithoutSettingsFile) {
    const auto run = RunEngineBinary("new\n");
    EXPECT_EQ(run.output, StartupText() + "\n> " +
                              "\nNo vexaron.ini file found - setting internal default values.\n\n"
                              "Choosing default transpo 1\n"
                              "Choosing default ref 1\n"
                              "Choosing default nrTtBits 19\n"
                              "Choosing default twoLevelTable 1\n"
                              "Choosing default ttValue 1\n"
                              "Choosing default ttMove 1\n"
                              "Choosing default timeStamp 1\n"
                              "Choosing default useFlag 1\n"
                              "\nSettings\n"
                              "--------\n"
                              "Refutation table   : true\n"
                              "Transposition table: true\n"
                              "\nClearing entries with age 721 ply\n"
                              "Keepmethod   : Big1\n"
                              "TwoLevelTable: true\n"
                              "UseTtValue   : true\n"
                              "UseTtMove    : true\n"
                              "useFlag      : true\n"
                              "timeStamp    : true\n"
                              "Initializing transposition table (524288 entries * 20) --> 10485760 bytes\n"
                              "\n" +
                              kCleanExit);
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(ProtocolNewGame, SettingsFileChoosesKeepMethodAndSize) {
    const auto run = RunEngineBinary("xboard\nnew\n",
                                     {{"vexaron.ini", "* Use_Big1 0\n* Use_Deep 1\n* use_hashsize 3\n"}});
    EXPECT_EQ(run.output, StartupText() + kXboard +
                              NewGameText("\nvexaron.ini found. Loading values....   \n\n"
                                          "\n[vexaron] hashtable keep method = deep\n"
                                          "\n[vexaron] using hashsize 3mb selected\n"
                                          "\ndone. \n\n",
                                          16, "Deep") +
                              kCleanExit);
}

TEST(ProtocolNewGame, TableSizeFromOptionAndMemory) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int bits;
    } cases[] = {
        {{"-hash-3"}, "xboard\nnew\n", 16},
        {{"-hash-22"}, "xboard\nmemory 12\nnew\n", 20},  // memory is ignored after an option
        {{}, "xboard\nmemory 12\nnew\n", 19},
        {{}, "xboard\nmemory 68\nnew\n", 21},  // xboard's default: a table of 40 MiB
        {{"-hash-3", "-hash-6"}, "xboard\nnew\n", 16},  // the second argument is skipped
    };
    for (const Case& c : cases) {
        const auto run = RunEngineBinary(c.input, {}, c.args);
        EXPECT_EQ(run.output, StartupText() + kXboard + NewGameText(protocol_expected::kNoSettingsFile, c.bits) + kCleanExit)
            << c.input;
    }
    // A later memory command takes effect at the next new game.
    const auto run = RunEngineBinary("xboard\nmemory 12\nnew\nmemory 250\nnew\n");
    EXPECT_EQ(run.output, StartupText() + kXboard + NewGameText(protocol_expected::kNoSettingsFile, 19) +
                              NewGameText(protocol_expected::kNoSettingsFile, 23) + kCleanExit);
}

TEST(ProtocolNewGame, SettingsFileEchoRules) {
    const std::string ini =
        "Vexaron settings; lines without a star are comments\n"
        "* resign_score 500\n"
        "* use_resign 1\n"
        "* resign_count 4\n"
        "* time_adjust 70\n"
        "* use_hashsize 64\n"
        "* pawn_value 90 the rest of the line is skipped\n"
        "* Pawn_Value 5\n"
        "* castling_incentive 0\n"
        "* use_three_fold_rep 1\n"
        "* show_hash_stats 1\n";
    const std::string echoes =
        "\n[vexaron] resign count = 4\n"
        "\n[vexaron] time adjust  = 70 (default)\n"
        "\n[vexaron] using hashsize 64mb selected\n"
        "[vexaron] hash size selected not supported\n"
        "[vexaron] using default 32mb hash size\n"
        "\n[vexaron] pawn value   = 90\n"
        "\n[vexaron] using 3-fold rep selected\n"
        "\n[vexaron] show hash stats       = yes\n"
        "\ndone. \n\n";
    const std::string found = "\nvexaron.ini found. Loading values....   \n\n";
    // The file is read at every new game; at the second, use_resign of the first load already
    // enables resign_score.
    const auto run = RunEngineBinary("xboard\nnew\nnew\n", {{"vexaron.ini", ini}});
    EXPECT_EQ(run.output,
              StartupText() + kXboard +
                  NewGameText(found + "\n[vexaron] using resign selected\n" + echoes) +
                  NewGameText(found + "\n[vexaron] resign score = -500\n" + "\n[vexaron] using resign selected\n" +
                              echoes) +
                  kCleanExit);
}

TEST(ProtocolCommands, LongLinesAreReadInPiecesOf255Characters) {
    std::string first = "ping 5";
    first.resize(255, ' ');
    const auto run = RunEngineBinary("xboard\n" + first + "ping 6\n");
    EXPECT_EQ(run.output, StartupText() + kXboard + "pong 5\npong 6\n" + kCleanExit);
}

TEST(ProtocolNewGame, GoBeforeAnyGameStartsOneAndPlaysWhite) {
    // After "result" the game is over: the engine plays no move for black.
    const auto run = RunEngineBinary("xboard\ngo\nresult 1-0\nping 3\n");
    const std::string start = StartupText() + kXboard + NewGameText();
    ASSERT_EQ(run.output.substr(0, start.size()), start);
    size_t moves = 0;
    for (size_t at = run.output.find("\nmove "); at != std::string::npos; at = run.output.find("\nmove ", at + 1)) ++moves;
    EXPECT_EQ(moves, 1u) << run.output;
    // The diagram is printed before the move is made: white to move.
    const size_t board = run.output.find("TM\t");
    ASSERT_NE(board, std::string::npos);
    EXPECT_EQ(run.output.substr(board - 1, 4), "WTM\t");
    EXPECT_EQ(run.output.find("TM\t", board + 1), std::string::npos);
    const std::string end = "pong 3\n" + std::string(kCleanExit);
    EXPECT_EQ(run.output.substr(run.output.size() - end.size()), end);
}
