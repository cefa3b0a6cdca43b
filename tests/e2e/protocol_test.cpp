// The real binary on scripted input: start-up, exit, protocol replies, prompts, settings and
// the new-game printout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings.h"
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
           "\nChoosing default twoLevelTable 1\nChoosing default ttValue 1\nChoosing default "
           "ttMove 1\n"
           "Choosing default timeStamp 1\nChoosing default useFlag 1\n"
           "\nSettings\n--------\nRefutation table   : true\nTransposition table: true\n"
           "\nClearing entries with age 721 ply\nKeepmethod   : " +
           keep +
           "\nTwoLevelTable: true\nUseTtValue   : true\nUseTtMove    : true\nuseFlag      : true\n"
           "timeStamp    : true\nInitializing transposition table (" +
           std::to_string(n) + " entries * 20) --> " + std::to_string(n * 20) + " bytes\n";
}

extern const char* const kNoSettingsFile =
    "\nNo vexaron.ini file found - setting internal default values.\n\n";

// The printout of "new": the settings load, the table, and the empty line of the cleared board.
std::string NewGameText(const std::string& settingsText = kNoSettingsFile, int bits = 0,
                        const std::string& keep = "Big1") {
    return settingsText + TableText(bits, keep) + "\n";
}

}  // namespace protocol_expected

namespace {

using protocol_expected::NewGameText;

const char* const kXboard = "\n> \nfeature done=0\n";  // the feature starts a line of its own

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
    EXPECT_EQ(run.output,
              StartupText() + "\n> \n> \nvexaron terminating!\ntellics say vexaron terminating!\n");
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(ProtocolStartup, UnknownArgumentsAreIgnored) {
    const auto run = RunEngineBinary("xboard\nping 2\n", {}, {"-HASH-3", "hello", "-hash-64"});
    EXPECT_EQ(run.output, StartupText() + kXboard + "pong 2\n" + kCleanExit);
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(ProtocolCommands, ProtoverAnnouncesWhatClientsRequire) {
    const auto run = RunEngineBinary("xboard\nprotover 2\n");
    const std::string start = StartupText() + kXboard;
    ASSERT_EQ(run.output.substr(0, start.size()), start);
    // Every line after "xboard"'s is a feature line; the last says done=1.
    std::map<std::string, std::string> features;
    std::vector<std::string> options;
    std::istringstream lines(run.output.substr(start.size()));
    std::string line, last;
    while (std::getline(lines, line)) {
        if (line.rfind("Allocated ", 0) == 0) break;
        ASSERT_EQ(line.rfind("feature ", 0), 0u) << line;
        last = line;
        // name=value pairs, a value in double quotes holding blanks.
        for (size_t at = 8; at < line.size();) {
            const size_t eq = line.find('=', at);
            ASSERT_NE(eq, std::string::npos) << line;
            const std::string name = line.substr(at, eq - at);
            size_t end;
            std::string value;
            if (line[eq + 1] == '"') {
                end = line.find('"', eq + 2);
                ASSERT_NE(end, std::string::npos) << line;
                value = line.substr(eq + 2, end - eq - 2);
                ++end;
            } else {
                end = line.find(' ', eq);
                if (end == std::string::npos) end = line.size();
                value = line.substr(eq + 1, end - eq - 1);
            }
            if (name == "option")
                options.push_back(value);
            else
                features[name] = value;
            at = end + 1;
        }
    }
    EXPECT_EQ(last, "feature done=1");
    const std::pair<const char*, const char*> required[] = {
        {"ping", "1"},     {"setboard", "1"}, {"reuse", "1"},
        {"usermove", "1"}, {"colors", "0"},   {"sigint", "0"},
        {"sigterm", "0"},  {"analyze", "1"},  {"exclude", "1"},
        {"name", "1"},     {"memory", "1"},   {"nps", "0"},
        {"time", "1"},     {"draw", "1"},     {"variants", "normal,nocastle"},
        {"smp", "1"},
    };
    for (const auto& r : required) EXPECT_EQ(features[r.first], r.second) << r.first;
    EXPECT_EQ(features.count("random"), 0u);
    EXPECT_EQ(features["myname"].rfind("Vexaron 1.37wb QN ", 0), 0u) << features["myname"];
    // The settings keys a user would change, under readable names (blanks as hyphens:
    // python-chess ends a name at a blank) with their built-in values, then the button that
    // clears the table. time_adjust reads 0: every settings load sets it so, and "xboard" made
    // a game. The search's switches are not offered.
    const std::vector<std::string> expected = {"Resign-Lost-Games -check 0",
                                               "Pawn-Points -spin 80 1 1000",
                                               "Knight-Points -spin 310 1 1200",
                                               "Bishop-Points -spin 320 1 1200",
                                               "Rook-Points -spin 500 1 1500",
                                               "Queen-Points -spin 900 1 2000",
                                               "King-Points -spin 3200 1 5000",
                                               "Castling-Bonus -spin 40 0 1000",
                                               "Offer-Draws -check 0",
                                               "Time-Adjust -spin 0 0 99",
                                               "Resign-After-Searches -spin 3 0 1000",
                                               "Resign-Threshold -spin 90 0 1000",
                                               "Pawn-Points-Endgame -spin 100 1 1000",
                                               "Knight-Points-Endgame -spin 320 1 1200",
                                               "Bishop-Points-Endgame -spin 330 1 1200",
                                               "Rook-Points-Endgame -spin 500 1 1500",
                                               "Queen-Points-Endgame -spin 1000 1 2000",
                                               "King-Points-Endgame -spin 3200 1 5000",
                                               "Claim-Insufficient-Material -check 0",
                                               "Claim-Threefold-Repetition -check 0",
                                               "Claim-Fifty-Move-Rule -check 0",
                                               "Strong-Engine -check 0",
                                               "Move-Overhead -spin 0 0 5000",
                                               "Threads -spin 1 1 256",
                                               "Clear Hash -button"};
    EXPECT_EQ(options, expected);
    for (const std::string& o : options) EXPECT_EQ(o.find('_'), std::string::npos) << o;
}

TEST(ProtocolCommands, OptionsTakeEffectAndOutlastANewGame) {
    // time_adjust is set to 0 by every settings load; the option's value comes back after it.
    // Options go by the name shown or by the settings key, listed or not.
    const auto run = RunEngineBinary(
        "xboard\noption time_adjust=50\noption use_three_fold_rep=1\noption pawn_value=0\noption "
        "nosuch=3\noption Castling Bonus=55\noption Queen-Points=2001\noption "
        "Rook-Points=450\noption Use_Deep=1\n"
        "option Strong Engine=1\noption castling bonus=5\n"
        "option Clear Hash\nnew\nprotover 2\n");
    EXPECT_NE(run.output.find("Error (bad option): pawn_value\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Error (bad option): nosuch\n"), std::string::npos);
    EXPECT_NE(run.output.find("Error (bad option): Queen-Points\n"), std::string::npos);
    EXPECT_NE(run.output.find("Error (bad option): castling bonus\n"), std::string::npos);
    EXPECT_EQ(run.output.find("Error (bad option): Use_Deep"), std::string::npos);
    EXPECT_EQ(run.output.find("Error (bad option): Strong Engine"), std::string::npos);
    EXPECT_NE(run.output.find("feature option=\"Strong-Engine -check 1\"\n"), std::string::npos);
    EXPECT_NE(run.output.find("feature option=\"Time-Adjust -spin 50 0 99\"\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("feature option=\"Claim-Threefold-Repetition -check 1\"\n"),
              std::string::npos);
    EXPECT_NE(run.output.find("feature option=\"Pawn-Points -spin 80 1 1000\"\n"),
              std::string::npos);
    EXPECT_NE(run.output.find("feature option=\"Castling-Bonus -spin 55 0 1000\"\n"),
              std::string::npos);
    EXPECT_NE(run.output.find("feature option=\"Queen-Points -spin 900 1 2000\"\n"),
              std::string::npos);
    EXPECT_NE(run.output.find("feature option=\"Rook-Points -spin 450 1 1500\"\n"),
              std::string::npos);
    EXPECT_EQ(run.output.find("feature option=\"Table"), std::string::npos) << run.output;
    // A check box clears its flag too, which the settings file never does.
    const auto cleared = RunEngineBinary("xboard\noption use_three_fold_rep=0\nnew\nprotover 2\n",
                                         {{"vexaron.ini", "* use_three_fold_rep 1\n"}});
    EXPECT_NE(cleared.output.find("feature option=\"Claim-Threefold-Repetition -check 0\"\n"),
              std::string::npos)
        << cleared.output;
}

TEST(ProtocolCommands, RepliesToPingAndVariant) {
    const auto run =
        RunEngineBinary("xboard\nping 7\nvariant normal\nvariant nocastle\nvariant suicide\n");
    EXPECT_EQ(run.output, StartupText() + kXboard + "pong 7\nunknown variant\n" + kCleanExit);
}

TEST(ProtocolCommands, PromptBeforeEveryNonEmptyLineUntilXboard) {
    auto run = RunEngineBinary("ping 1\n\n   \nping 2\n");
    EXPECT_EQ(run.output, StartupText() + "\n> pong 1\n" + "\n> " + "\n> pong 2\n" + kCleanExit);

    run = RunEngineBinary("xboard\nping 1\n\n   \nping 2\n");
    EXPECT_EQ(run.output, StartupText() + kXboard + "pong 1\npong 2\n" + kCleanExit);
}

TEST(ProtocolCommands, UnknownWordsAreAnsweredFromTheStart) {
    // In protocol mode every unknown word is answered, also before the first move; a word in
    // the shape of a move that is not legal is refused as a move; "exit" outside an analysis
    // does nothing.
    auto run =
        RunEngineBinary("xboard\nhint\nexit\nnew\nforce\nhint\ne2e4\nhint\nexit\ne4xd5\nnps 100\n");
    EXPECT_EQ(run.output, StartupText() + kXboard + "Error (unknown command): hint\n" +
                              NewGameText() +
                              "Error (unknown command): hint\n"
                              "Error (unknown command): hint\n"
                              "Illegal move: e4xd5\n"
                              "Error (unknown command): nps\n" +
                              kCleanExit);
    // At the console unknown words are silent until the first move.
    run = RunEngineBinary("hint\nnew\nforce\ne2e4\nhint\n");
    EXPECT_EQ(run.output, StartupText() + "\n> " + "\n> " + NewGameText() + "\n> \n> \n> " +
                              "Error (unknown command): hint\n" + kCleanExit);
}

TEST(ProtocolNewGame, FullPrintoutWithoutSettingsFile) {
    const auto run = RunEngineBinary("new\n");
    EXPECT_EQ(run.output,
              StartupText() + "\n> " +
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
    const auto run = RunEngineBinary(
        "xboard\nnew\n", {{"vexaron.ini", "* Use_Big1 0\n* Use_Deep 1\n* use_hashsize 3\n"}});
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
        {{}, "xboard\nmemory 68\nnew\n", 21},           // xboard's default: a table of 40 MiB
        {{"-hash-3", "-hash-6"}, "xboard\nnew\n", 16},  // the second argument is skipped
    };
    for (const Case& c : cases) {
        const auto run = RunEngineBinary(c.input, {}, c.args);
        EXPECT_EQ(run.output, StartupText() + kXboard +
                                  NewGameText(protocol_expected::kNoSettingsFile, c.bits) +
                                  kCleanExit)
            << c.input;
    }
    // A later memory command takes effect at the next new game.
    const auto run = RunEngineBinary("xboard\nmemory 12\nnew\nmemory 250\nnew\n");
    EXPECT_EQ(run.output, StartupText() + kXboard +
                              NewGameText(protocol_expected::kNoSettingsFile, 19) +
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
    const auto run = RunEngineBinary("new\nnew\n", {{"vexaron.ini", ini}});
    EXPECT_EQ(run.output, StartupText() + "\n> " +
                              NewGameText(found + "\n[vexaron] using resign selected\n" + echoes) +
                              "\n> " +
                              NewGameText(found + "\n[vexaron] resign score = -500\n" +
                                          "\n[vexaron] using resign selected\n" + echoes) +
                              kCleanExit);
    // In protocol mode "xboard" has quietly prepared a game, and read the file, already.
    const auto quiet = RunEngineBinary("xboard\nnew\n", {{"vexaron.ini", ini}});
    EXPECT_EQ(quiet.output, StartupText() + kXboard +
                                NewGameText(found + "\n[vexaron] resign score = -500\n" +
                                            "\n[vexaron] using resign selected\n" + echoes) +
                                kCleanExit);
}

TEST(ProtocolNewGame, SettingsOptionNamesTheOnlyFileRead) {
    // The working folder always holds a vexaron.ini of its own, so that a run reading it shows.
    const std::pair<std::string, std::string> local = {"vexaron.ini", "* pawn_value 90\n"};
    const std::pair<std::string, std::string> packaged = {"share/vexaron.ini",
                                                          "* knight_value 333\n"};
    const std::string pawnEcho = "\n[vexaron] pawn value   = 90\n";
    const std::string knightEcho = "\n[vexaron] knight value = 333\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string loaded;  // the file's message, as the new game prints it
        bool pawn, knight;   // whose entries are in force
    } cases[] = {
        {"no option: the working folder's file",
         {},
         "\nvexaron.ini found. Loading values....",
         true,
         false},
        {"the named file instead of the folder's",
         {"-settings", "share/vexaron.ini"},
         "\nshare/vexaron.ini found. Loading values....",
         false,
         true},
        {"a missing named file gives the built-in values, not the folder's",
         {"-settings", "share/missing.ini"},
         "\nNo share/missing.ini file found - setting internal default values.\n",
         false,
         false},
        {"the last named file counts",
         {"-settings", "share/missing.ini", "-settings", "share/vexaron.ini"},
         "\nshare/vexaron.ini found. Loading values....",
         false,
         true},
        {"-settings with nothing after it is ignored",
         {"-settings"},
         "\nvexaron.ini found. Loading values....",
         true,
         false},
        {"a hash option's skipped argument is no settings option",
         {"-hash-3", "-settings", "share/vexaron.ini"},
         "\nvexaron.ini found. Loading values....",
         true,
         false},
    };
    for (const Case& c : cases) {
        const auto run = RunEngineBinary("new\nnew\n", {local, packaged}, c.args);
        EXPECT_EQ(run.exitStatus, 0) << c.name;
        // Both new games read the same file.
        size_t count = 0;
        for (size_t at = run.output.find(c.loaded); at != std::string::npos;
             at = run.output.find(c.loaded, at + 1)) {
            ++count;
        }
        EXPECT_EQ(count, 2u) << c.name << "\n" << run.output;
        EXPECT_EQ(run.output.find(pawnEcho) != std::string::npos, c.pawn) << c.name;
        EXPECT_EQ(run.output.find(knightEcho) != std::string::npos, c.knight) << c.name;
    }
    // -recommended reads the recommended file where the build installs it, and nothing else.
    {
        const std::string path = VEXARON_RECOMMENDED_SETTINGS;
        FILE* installed = fopen(path.c_str(), "r");
        const std::string loaded =
            installed != nullptr
                ? "\n" + path + " found. Loading values...."
                : "\nNo " + path + " file found - setting internal default values.\n";
        if (installed != nullptr) fclose(installed);
        const auto run = RunEngineBinary("new\n", {local, packaged}, {"-recommended"});
        EXPECT_NE(run.output.find(loaded), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(pawnEcho), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("\nvexaron.ini found"), std::string::npos) << run.output;
        // A later -settings counts instead, as the last named file always does.
        const auto both = RunEngineBinary("new\n", {local, packaged},
                                          {"-recommended", "-settings", "share/vexaron.ini"});
        EXPECT_NE(both.output.find(knightEcho), std::string::npos) << both.output;
    }
    // vexaron-recommended is the engine started with -recommended first: the same transcript,
    // also with options after it (a later -settings counts instead) and in UCI mode.
    const std::vector<std::vector<std::string>> argumentCases = {
        {}, {"-settings", "share/vexaron.ini"}, {"-hash-3", "0"}};
    for (const auto& args : argumentCases) {
        for (const char* input : {"new\n", "uci\nquit\n"}) {
            std::vector<std::string> withOption{"-recommended"};
            withOption.insert(withOption.end(), args.begin(), args.end());
            const auto engine = RunEngineBinary(input, {local, packaged}, withOption);
            const auto command =
                RunEngineBinary(input, {local, packaged}, args, VEXARON_RECOMMENDED_BINARY);
            EXPECT_EQ(command.exitStatus, 0) << input;
            EXPECT_EQ(command.output, engine.output) << input << " " << args.size();
            EXPECT_EQ(command.output.find(pawnEcho), std::string::npos) << command.output;
        }
    }
    // The played engine's binary reads the recommended settings built into it, not the working
    // folder's file: its UCI options are those of the engine given the sources' vexaron.ini,
    // and a game echoes that file's entries. A named file counts instead, as for the engine.
    {
        const auto played =
            RunEngineBinary("uci\nquit\n", {local, packaged}, {}, VEXARON_PLAYED_BINARY);
        const auto named = RunEngineBinary("uci\nquit\n", {local, packaged},
                                           {"-settings", VEXARON_PLAYED_SETTINGS});
        EXPECT_EQ(played.output, named.output);
        EXPECT_NE(played.output.find("option name Move Overhead type spin default 300 "),
                  std::string::npos)
            << played.output;
        const auto game = RunEngineBinary("new\n", {local, packaged}, {}, VEXARON_PLAYED_BINARY);
        EXPECT_NE(game.output.find("\nbuilt-in vexaron.ini found. Loading values...."),
                  std::string::npos)
            << game.output;
        EXPECT_NE(game.output.find("[vexaron] move overhead = 300 ms"), std::string::npos)
            << game.output;
        EXPECT_EQ(game.output.find(pawnEcho), std::string::npos) << game.output;
        const auto otherFile = RunEngineBinary(
            "new\n", {local, packaged}, {"-settings", "share/vexaron.ini"}, VEXARON_PLAYED_BINARY);
        EXPECT_NE(otherFile.output.find(knightEcho), std::string::npos) << otherFile.output;
        EXPECT_EQ(otherFile.output.find("built-in"), std::string::npos) << otherFile.output;
    }
    // UCI mode reads the named file too: the options show its values as their defaults.
    const auto uciRun =
        RunEngineBinary("uci\nquit\n", {local, packaged}, {"-settings", "share/vexaron.ini"});
    EXPECT_NE(uciRun.output.find("option name Knight Points type spin default 333 "),
              std::string::npos)
        << uciRun.output;
    EXPECT_NE(uciRun.output.find("option name Pawn Points type spin default 80 "),
              std::string::npos)
        << uciRun.output;
}

TEST(ProtocolCommands, LinesTooLongAreRefusedWhole) {
    // 255 characters are one line; a longer one is refused and no part of it is executed.
    std::string full = "ping 5";
    full.resize(254, ' ');
    std::string tooLong = "name " + std::string(250, 'z') + "quit";
    const auto run = RunEngineBinary("xboard\n" + full + "\n" + tooLong + "\nping 6\n");
    EXPECT_EQ(run.output, StartupText() + kXboard + "pong 5\nError (line too long): " +
                              tooLong.substr(0, 40) + "...\npong 6\n" + kCleanExit);
}

TEST(ProtocolNewGame, GoBeforeAnyGameStartsOneAndPlaysWhite) {
    // At the console "go" before any game starts one; "result" waits for the move, and the
    // game is then over: the engine plays no move for black.
    const auto run = RunEngineBinary("go\nresult 1-0\nping 3\n");
    const std::string start = StartupText() + "\n> " + NewGameText();
    ASSERT_EQ(run.output.substr(0, start.size()), start);
    size_t moves = 0;
    for (size_t at = run.output.find("\nmove "); at != std::string::npos;
         at = run.output.find("\nmove ", at + 1))
        ++moves;
    EXPECT_EQ(moves, 1u) << run.output;
    // The diagram is printed before the move is made: white to move.
    const size_t board = run.output.find("TM\t");
    ASSERT_NE(board, std::string::npos);
    EXPECT_EQ(run.output.substr(board - 1, 4), "WTM\t");
    EXPECT_EQ(run.output.find("TM\t", board + 1), std::string::npos);
    const std::string end = "\n> pong 3\n" + std::string(kCleanExit);
    EXPECT_EQ(run.output.substr(run.output.size() - end.size()), end);
}

TEST(ProtocolNewGame, ProtocolModeHasAGameAtOnceAndResultEndsTheSearch) {
    // "xboard" has prepared the game: "go" plays white from the start position, and "result"
    // sent while it thinks ends the search with no move.
    auto run = RunEngineBinary("xboard\ngo\nresult 1-0\nping 3\n");
    EXPECT_EQ(run.output.find("\nmove "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Choosing default"), std::string::npos);  // the game was made quietly
    std::string end = "pong 3\n" + std::string(kCleanExit);
    EXPECT_EQ(run.output.substr(run.output.size() - end.size()), end);
    // gnome-chess's opening: no "protover", "new" or clock; the engine answers as black.
    run = RunEngineBinary("xboard\nrandom\nhard\ne2e4\nping 4\n");
    EXPECT_NE(run.output.find("\nmove "), std::string::npos) << run.output;
    end = "pong 4\n" + std::string(kCleanExit);
    EXPECT_EQ(run.output.substr(run.output.size() - end.size()), end);
}

// "edit" may leave a pawn on its last rank, which no FEN is accepted with. The played engine's
// evaluation scores passed pawns by their next square, which such a pawn has none of: it read
// outside its tables there (the sanitizer build stops on it). Each side's pawn, either to move.
TEST(ProtocolCommands, ThePlayedEngineSearchesAnEditedPawnOnItsLastRank) {
    for (const char* side : {"white", "black"}) {
        const auto run = RunEngineBinary(
            std::string(
                "xboard\nprotover 2\noption "
                "Strong-Engine=1\nnew\nforce\nedit\n#\nPa8\nPb7\nKe1\nc\nPh1\nPg2\nKe8\n.\n") +
            side + "\nsd 4\ngo\n");
        SCOPED_TRACE(side);
        EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << run.output;
        bool moved = false;
        for (const auto& l : testing_support::Lines(run.output))
            moved = moved || l.rfind("move ", 0) == 0;
        EXPECT_TRUE(moved) << run.output;
        EXPECT_EQ(run.exitStatus, 0) << run.output;
    }
}
