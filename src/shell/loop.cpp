// Start-up, reading lines (also while the engine searches), the command loop and shutdown.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "eval/eval.h"
#include "hash/hash.h"
#include "movegen/movegen.h"
#include "output/output.h"
#include "platform/platform.h"
#include "search/search.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "worker/worker.h"

ShellState shell;
FILE* inputStream = stdin;
InputQueue inputQueue;
bool (*inputWaiting)() = StreamHasInput;

namespace {

struct HashOption {
    const char* name;
    int bits;
};
const HashOption hashOptions[] = {{"-hash-3", 16},  {"-hash-6", 17},  {"-hash-12", 18},
                                  {"-hash-22", 20}, {"-hash-32", 19}, {"-hash-82", 22},
                                  {"-hash-164", 23}};

#ifndef VEXARON_RECOMMENDED_SETTINGS
#define VEXARON_RECOMMENDED_SETTINGS "/usr/local/share/vexaron/vexaron.ini"
#endif
// The recommended settings file as installed beside the engine (the build names the place).
constexpr const char* kRecommendedSettingsFile = VEXARON_RECOMMENDED_SETTINGS;

}  // namespace

int MemoryBits(long n) {
    // The largest table that fits in n megabytes (2^20 bytes), from 2^16 slots (the smallest
    // the engine builds, even when n is smaller) to 2^27 slots (2,560 MiB, the largest that
    // fits in 4,096 MiB, the most an interface may ask for).
    const long long bytes = static_cast<long long>(n > 4096 ? 4096 : n) * 1048576LL;
    int bits = 16;
    while (bits < 27 && (static_cast<long long>(sizeof(TtEntry)) << (bits + 1)) <= bytes) ++bits;
    return bits;
}

namespace {
// A line longer than the buffer is read to its end and handed on as kOverlongLine and its
// first characters, so that no part of it is ever taken for a line of its own.
bool ReadStreamLine(char* buf) {
    return ReadInputLine(buf, kLineSize);
}

// Commands that leave the position the engine is thinking about, or the game: a game search
// they arrive in ends at once, and its move is never printed.
bool LeavesTheGame(const char* word) {
    static const char* const words[] = {"result", "force",  "new",      "edit",
                                        "undo",   "remove", "setboard", "exit"};
    for (const char* known : words)
        if (!strcmp(word, known)) return true;
    return false;
}

bool LineWaiting() {
    return inputQueue.count > 0 || (!inputQueue.ended && inputWaiting());
}

// What identifies the position for analysis: a move, take-back, new game or set-up changes it.
struct PositionMark {
    int ply;
    int side;
    HashKey key;
};
PositionMark MarkPosition() {
    return {mainWorker.hist.ply, mainWorker.pos.sideToMove,
            mainWorker.hist.hashKeys[mainWorker.hist.ply]};
}
bool SamePosition(const PositionMark& a, const PositionMark& b) {
    return a.ply == b.ply && a.side == b.side && SameKey(a.key, b.key);
}
}  // namespace

bool ReadInputLine(char* buf, int size) {
    // Read by characters: a line may hold NUL bytes, so only the count of characters read, not
    // the length of the text before the first NUL, tells whether the line fits.
    int c = fgetc(inputStream);
    if (c == EOF) return false;
    int n = 0;
    bool overlong = false;
    for (; c != EOF && c != '\n'; c = fgetc(inputStream)) {
        if (n < size - 2)
            buf[n++] = static_cast<char>(c);
        else
            overlong = true;  // the rest of the line is read and dropped
    }
    if (c == '\n') buf[n++] = '\n';
    buf[n] = '\0';
    if (!overlong) return true;
    char start[41];
    snprintf(start, sizeof start, "%s", buf);
    snprintf(buf, static_cast<size_t>(size), "%c%s\n", kOverlongLine, start);
    return true;
}

bool StreamHasInput() {
    return InputWaiting(inputStream);
}

bool ReadLine(char* buf) {
    InputQueue& q = inputQueue;
    if (q.count > 0) {
        memcpy(buf, q.lines[q.first], kLineSize);
        q.first = (q.first + 1) % kQueuedLines;
        --q.count;
        return true;
    }
    if (q.ended) return false;
    return ReadStreamLine(buf);
}

bool CheckInputWhileSearching() {
    ShellState& s = shell;
    InputQueue& q = inputQueue;
    // A full queue is left to wait in the stream; the search goes on.
    while (!q.ended && q.count < kQueuedLines && inputWaiting()) {
        char* line = q.lines[(q.first + q.count) % kQueuedLines];
        if (!ReadStreamLine(line)) {
            // The interface has gone: an analysis would never be read, a move may still be.
            q.ended = 1;
            return s.analyzeMode != 0;
        }
        char word[kLineSize];
        const bool hasWord = sscanf(line, "%255s", word) == 1;
        if (hasWord && !strcmp(word, "quit")) HandleLine(line);  // ends the process at once
        // Move Now: the line is used up, the engine plays its best move so far.
        if (hasWord && !strcmp(word, "?") && !s.analyzeMode) return true;
        // xboard's periodic status request in analysis neither ends nor restarts it.
        if (hasWord && !strcmp(word, ".") && s.analyzeMode) continue;
        ++q.count;
        if (hasWord && s.analyzeMode) return true;
        if (hasWord && s.xboardMode && LeavesTheGame(word)) {
            s.searchAbandoned = 1;
            return true;
        }
    }
    return false;
}

int32_t HardLimitMs() {
    return TimeHardLimitMs(timeman, shell.xboardMode != 0, shell.analyzeMode != 0);
}

void RunAnalysis() {
    ShellState& s = shell;
    // A new game or set-up in between would have left no time and depth 80.
    TimeRunAnalysis(&timeman);
    s.maxDepth = 96;
    if (s.analysisPending)
        mainWorker.search.gameOver = 0;  // a restart analyses the position afresh
    s.analysisPending = 0;
    RescaleBonusTables(mainWorker);
    SearchFromShell();
    // Interrupted by a line from the interface: once the lines are handled it goes on.
    if (mainWorker.search.aborted) s.analysisPending = 1;
}

bool EnginesTurn() {
    const ShellState& s = shell;
    // An analysis never plays: "new" clears force mode, and a move entered after it would
    // otherwise put the engine on move, printing moves the interface never asked for (and, with
    // the analysis's limits, searching without end once the input is gone).
    return mainWorker.roles.engineColour == mainWorker.pos.sideToMove &&
           mainWorker.roles.forceMode == 0 && s.awaitingGo == 0 && s.analyzeMode == 0;
}

void CommandLoop() {
    char line[kLineSize];
    for (;;) {
        // Lines that ended a game search are handled before the engine may think again.
        if (EnginesTurn() && inputQueue.count == 0) {
            if (!EngineMove()) return;
            continue;
        }
        // An interrupted analysis goes on, or a new position is analysed, once no line waits.
        if (shell.analyzeMode && shell.analysisPending && !inputQueue.ended && !LineWaiting()) {
            RunAnalysis();
            continue;
        }
        // The opponent is on move and nothing waits: the engine thinks on its time.
        if (PonderDue()) {
            if (!Ponder()) return;
            continue;
        }
        if (!ReadLine(line)) return;
        const PositionMark before = MarkPosition();
        HandleLine(line);
        if (!SamePosition(before, MarkPosition())) {
            // Excluded moves belong to the position they were excluded in.
            rootExclusions.count = 0;
            if (shell.analyzeMode) shell.analysisPending = 1;
        }
    }
}

void ReadOptions(int argc, char** argv) {
    for (int i = 1; i < argc;) {
        if (!strcmp(argv[i], "-settings") && i + 1 < argc) {
            shell.settingsFile = argv[i + 1];
            shell.builtInSettings = false;
            i += 2;
            continue;
        }
        if (!strcmp(argv[i], "-recommended")) {
            shell.settingsFile = kRecommendedSettingsFile;
            shell.builtInSettings = false;
            ++i;
            continue;
        }
        bool matched = false;
        for (const HashOption& o : hashOptions) {
            if (!strcmp(argv[i], o.name)) {
                settings.requestedTtBits = o.bits;
                settings.memoryCommandAllowed = 0;
                matched = true;
                break;
            }
        }
        i += matched ? 2 : 1;
    }
}

void PrintBanner() {
    Print("\nVexaron chess engine v%s\n", EngineVersion());
    Print("------------------------------\n");
    Print("Written by the Vexaron developers, December 2026\n");
    Print("WinBoard/xboard protocol 2 support [December 2026]\n");
}

int RunEngine(int argc, char** argv) {
    // "vexaron bench", as engine testing frameworks (OpenBench, fishtest) run it: the bench of
    // the played engine instead of a session.
    if (argc >= 2 && !strcmp(argv[1], "bench")) return RunPlayedBench(argc, argv);
    mainWorker.roles.engineColour = 0;
    SetUpConsoleStreams();
    interruptCheck = CheckInputWhileSearching;
    ReadOptions(argc, argv);
    PrintBanner();
    Print("\n--------\n");
    Print("\nThis version of Vexaron is Winboard only!.\n");
    Print("\nIt must be loaded into a Winboard compatible\n");
    Print("\nchess gui interface.\n\n");
    Print("Type 'quit' to terminate\n\n");
    Print("\n> ");
    CommandLoop();
    PrintAllocationCounts(mainWorker);
    return 0;
}
