// Shared test helpers.
#include "support/support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "eval/eval.h"
#include "hash/hash.h"
#include "movegen/movegen.h"
#include "output/output.h"
#include "search/search.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "worker/worker.h"

namespace testing_support {

std::vector<std::string> XboardReactions(const std::string& output) {
    // The same tests, in the same order, as xboard applies to each line an engine prints.
    std::vector<std::string> found;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        auto starts = [&](const char* p) { return line.rfind(p, 0) == 0; };
        auto has = [&](const char* p) { return line.find(p) != std::string::npos; };
        // Feature lines are parsed as features and nothing else (an option named use_draw_offer
        // is no draw offer).
        if (starts("feature ")) continue;
        if (starts("move ")) {
            found.push_back("move: " + line);
        } else if ((line.size() > 1 && line.compare(1, 11, "llegal move") == 0) ||
                   (starts("Error") && has("llegal"))) {
            found.push_back("illegal: " + line);
        } else if (starts("1-0") || starts("0-1") || starts("1/2") || has("Draw") ||
                   has("game is a draw") || line == "resign" ||
                   (starts("White") && line[5] != '(') || (starts("Black") && line[5] != '(') ||
                   starts("checkmate") || starts("computer mates") || starts("opponent mates")) {
            found.push_back("result: " + line);
        } else if (has("offer") && has("draw")) {
            found.push_back("offer: " + line);
        }
    }
    return found;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool HasLine(const std::string& text, const std::string& wanted) {
    for (const std::string& line : Lines(text))
        if (line == wanted) return true;
    return false;
}

std::string CaptureOutput(const std::function<void()>& fn) {
    std::string text;
    std::string* previous = output::capture;
    output::capture = &text;
    fn();
    output::capture = previous;
    return text;
}

std::string NodeText(const PathMove* node) {
    if (node == nullptr) return "";
    char text[kMoveTextSize];
    PathMoveText(*node, text);
    return text;
}

void ResetEngineState() {
    ResetProcessState();
    fixedSeedEnabled = true;
    fixedSeed = 12345;
    interruptCheck = [] { return false; };  // no input check unless a test installs one
    CaptureOutput([] { InitTransTable(mainWorker); });
    ResetAllocationCounts(mainWorker);
}

void SetUpFen(const std::string& fen) {
    ResetEngineState();
    bool ok = false;
    CaptureOutput([&] { ok = LoadFen(fen.c_str()); });
    ASSERT_TRUE(ok) << "cannot read FEN " << fen;
}

void SetUpInitialPosition() {
    ResetEngineState();
    CaptureOutput([] {
        InitHashKeys();
        ClearBoard(mainWorker);
        InitMoveTables();
        InitPieceLetters();
        FillPieceValues(mainWorker);
        SetInitialPosition(mainWorker);
        GrantAllCastlingRights(mainWorker);
        RescaleBonusTables(mainWorker);
    });
    mainWorker.roles.forceMode = 1;
}

Move FindMove(const std::string& c) {
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateMoves(mainWorker, &list, &n);
    Move found;
    for (int i = 0; i < n; ++i) {
        const Move& m = list[i];
        char text[32];
        snprintf(text, sizeof text, "%c%d%c%d", (m.from & 15) + 'a' - 1, m.from / 16 - 1,
                 (m.to & 15) + 'a' - 1, m.to / 16 - 1);
        std::string name(text);
        if (m.promotion) name += "?pnbrqk"[__builtin_ctz(m.promotion & ~1)];
        if (name == c || (c.size() == 4 && name.substr(0, 4) == c && m.promotion == 0)) {
            found = m;
            break;
        }
    }
    if (n) FreeMoveList(mainWorker, list);
    EXPECT_NE(found.from, 0) << "no legal move " << c;
    return found;
}

FILE* OpenInputText(char* data, size_t size) {
#ifdef _WIN32
    // Windows has no memory streams: a pipe that holds the text, its writing end closed.
    int ends[2];
    if (_pipe(ends, static_cast<unsigned>(size) + 4096, _O_BINARY) != 0) return nullptr;
    const bool written =
        _write(ends[1], data, static_cast<unsigned>(size)) == static_cast<int>(size);
    _close(ends[1]);
    FILE* stream = written ? _fdopen(ends[0], "rb") : nullptr;
    if (stream == nullptr) {
        _close(ends[0]);
        return nullptr;
    }
    setvbuf(stream, nullptr, _IONBF, 0);  // as the engine's standard input
    return stream;
#else
    return fmemopen(data, size, "r");
#endif
}

std::string MakeTempFolder(const std::string& prefix) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return "";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path folder = base / (prefix + "-" + std::to_string(random()));
        if (std::filesystem::create_directory(folder, error)) return folder.string();
    }
    return "";
}

bool RemoveFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return !error;
}

std::string StartupText() {
    return "\nVexaron chess engine v1.37wb QN\n"
           "------------------------------\n"
           "Written by the Vexaron developers, December 2026\n"
           "WinBoard/xboard protocol 2 support [December 2026]\n"
           "\n--------\n"
           "\nThis version of Vexaron is Winboard only!.\n"
           "\nIt must be loaded into a Winboard compatible\n"
           "\nchess gui interface.\n\n"
           "Type 'quit' to terminate\n\n"
           "\n> ";
}

}  // namespace testing_support
