// Start-up, the command loop and every protocol command.
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "eval/eval.h"
#include "hash/hash.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "settings/settings.h"
#include "shell/output.h"
#include "shell/shell.h"

ShellState shell;
FILE* inputStream = stdin;

namespace {

const char* const kVersion = "1.37wb QN";

void InterruptHandler(int signalNumber) { signal(signalNumber, InterruptHandler); }

struct HashOption {
    const char* name;
    int bits;
};
const HashOption hashOptions[] = {{"-hash-3", 16},  {"-hash-6", 17},  {"-hash-12", 18}, {"-hash-22", 20},
                                  {"-hash-32", 19}, {"-hash-82", 22}, {"-hash-164", 23}};

// Reads the number in the second word of the line; false when there is none.
bool ReadNumber(const char* line, int* value) { return sscanf(line, "%*s %d", value) == 1; }

// The text after the command word and one separator, or "" when the line ends before it.
const char* TextAfter(const char* line, size_t wordLength) {
    const size_t len = strlen(line);
    return len > wordLength + 1 ? line + wordLength + 1 : "";
}

int32_t Saturate(long long v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void CommandGo() {
    ShellState& s = shell;
    if (!s.gameStarted && !s.positionEdited) {
        NewGame();
        s.gameStarted = 1;
    }
    // The engine plays the side on move; "go" never changes which side that is, so no side
    // gets two moves in a row.
    s.engineColour = pos.sideToMove;
    s.awaitingGo = 0;
    s.declaredSide = -1;
    int c = s.blackStarts == 1 ? s.moveCounter - 1 : s.moveCounter;
    s.forceMode = 0;
    if (c > 0) {
        c = c / 2;
        s.movesLeft = s.movesPerSession - c;
        s.moveTimeMs = Saturate(static_cast<long long>(s.moveTimeMs) + s.movesLeft / 10);
    }
    s.moveCounter = c + 1;
}

void CommandAnalyze() {
    ShellState& s = shell;
    s.moveTimeMs = 10000000;
    s.maxDepth = 96;
    s.forceMode = 1;
    s.analyzeMode = 1;
    RescaleBonusTables();
    Think(s.maxDepth, &s.bestMove, &s.searchScore);
}

void PrintFeatures() {
    Print("feature colors=1\n");
    Print("feature myname=\"Vexaron %s by the Vexaron developers\"\n", kVersion);
    Print("feature time=1\n");
    Print("feature pause=0\n");
    Print("feature sigint=0\n");
    Print("feature sigterm=0\n");
    Print("feature reuse=0\n");
    Print("feature draw=1\n");
    Print("feature random=0\n");
    Print("feature variants=\"normal,nocastle\"\n");
    Print("feature setboard=0\n");
    Print("feature ping=0\n");
    Print("feature ics=1\n");
    Print("feature memory=1\n");
    Print("feature name=1\n");
    Print("feature analyze=1\n");
    Print("feature done=1\n");
}

bool IsMoveLine(const char* line) { return strpbrk(line, "ijklmopstuvwxyz90") == nullptr; }

}  // namespace

int32_t TimeBudget(int32_t n) {
    const ShellState& s = shell;
    long long ms;
    if (n == 6000) {
        ms = static_cast<long long>(s.timeIncrement) * 1000 + (n / 60) * 10;
    } else {
        // A time_adjust of 100 or more would make the divisor zero or negative; such values
        // fall back to the built-in adjustment of 76 (a 24th of the remaining time).
        int divisor = 100 - settings.timeAdjust;
        if (settings.timeAdjust >= 100) divisor = 100 - 76;
        ms = s.movesLeft / 10 + static_cast<long long>(s.timeIncrement) * 1000 + (n / divisor) * 10LL;
    }
    if (ms < 0) ms = 0;  // a clock already run out, or a negative increment
    return Saturate(ms);
}

int MemoryBits(long n) {
    // The largest table that fits in n megabytes (2^20 bytes), from 2^16 slots (the smallest
    // the engine builds, even when n is smaller) to 2^23 slots (160 MB, the largest it offers).
    const long long bytes = static_cast<long long>(n) * 1048576LL;
    int bits = 16;
    while (bits < 23 && (static_cast<long long>(sizeof(TtEntry)) << (bits + 1)) <= bytes) ++bits;
    return bits;
}

bool ReadLine(char* buf) { return fgets(buf, kLineSize, inputStream) != nullptr; }

bool HandleLine(char* line) {
    ShellState& s = shell;
    if (line[0] == '\n') return true;
    if (!s.xboardMode) Print("\n> ");
    char word[kLineSize];
    if (sscanf(line, "%255s", word) != 1) return true;
    int n = 0;

    if (!strcmp(word, "quit")) {
        Print("\nvexaron terminating!\n");
        if (s.icsMode) Print("tellics say vexaron terminating!\n");
        exit(0);
    } else if (!strcmp(word, "exit") && s.analyzeMode == 1) {
        s.analyzeMode = 0;
    } else if (!strcmp(word, "go")) {
        CommandGo();
    } else if (!strcmp(word, "new")) {
        s.gameStarted = 1;
        NewGame();
        s.engineColour = 0;
        s.moveCounter = 0;
        s.blackStarts = 0;
        s.declaredSide = -1;
        s.awaitingGo = 0;
        s.noCastling = 0;
        if (s.icsMode) Print("tellics say Thanks for playing me!\n");
    } else if (!strcmp(word, "sd")) {
        // Depths below 1 would leave the engine's turn without a move forever; they become 1,
        // and depths above 127 become 127 instead of wrapping. Without a number nothing changes.
        if (ReadNumber(line, &n)) {
            s.maxDepth = static_cast<int8_t>(n < 1 ? 1 : n > 127 ? 127 : n);
            s.moveTimeMs = 33554432;
            Print("\ndepth set to %d\n", n);
        }
    } else if (!strcmp(word, "protover")) {
        PrintFeatures();
    } else if (!strcmp(word, "variant")) {
        char name[kLineSize] = "";
        sscanf(line, "%*s %255s", name);
        if (!strcmp(name, "nocastle")) {
            // Sent after "new": the start position loses the rights that "new" granted.
            s.noCastling = 1;
            RemoveCastlingRights();
        } else if (!strcmp(name, "normal")) {
            s.noCastling = 0;
        } else {
            Print("unknown variant\n");
        }
    } else if (!strcmp(word, "memory")) {
        if (settings.memoryCommandAllowed == 1) {
            if (ReadNumber(line, &n)) s.lastMemory = n;
            const int bits = MemoryBits(s.lastMemory);
            if (bits > 0) settings.requestedTtBits = bits;
        }
    } else if (!strcmp(word, "ics")) {
        s.icsMode = line[4] == '-' ? 0 : 1;
    } else if (!strcmp(word, "told")) {
        Print("tellics kibitz %s\n", TextAfter(line, 4));
        Print("tellics draw\n");
    } else if (!strcmp(word, "whispered") || !strcmp(word, "heardkibitz") ||
               !strcmp(word, "heardshout") || !strcmp(word, "heardsshout") || !strcmp(word, "rating")) {
        // No effect.
    } else if (!strcmp(word, "edit")) {
        EditPosition();
    } else if (!strcmp(word, "white")) {
        s.engineColour = settings.useBookthinker ? 1 : 0;
        s.declaredSide = kWhite;
        s.awaitingGo = 1;
    } else if (!strcmp(word, "black")) {
        s.engineColour = settings.useBookthinker ? 0 : 1;
        s.moveCounter += 1;
        s.declaredSide = kBlack;
        s.awaitingGo = 1;
    } else if (!strcmp(word, "force")) {
        s.engineColour = 0;
        s.forceMode = 1;
    } else if (!strcmp(word, "draw")) {
        AnswerDrawOffer();
    } else if (!strcmp(word, "result")) {
        // The game is over: the engine makes no further move until it is given a new game
        // (or an explicit "go").
        s.engineColour = 0;
        s.forceMode = 1;
    } else if (!strcmp(word, "st")) {
        // Without a number the old value is multiplied, as the command always did; saturated.
        long long v = ReadNumber(line, &n) ? static_cast<long long>(n) * 1000
                                           : static_cast<long long>(s.moveTimeMs) * 1000;
        s.moveTimeMs = Saturate(v);
    } else if (!strcmp(word, "undo")) {
        TakeBack(TextAfter(line, 4));
    } else if (!strcmp(word, "remove")) {
        TakeBack("2");
    } else if (!strcmp(word, "ping")) {
        // A ping without a number gets no answer rather than a made-up one.
        if (ReadNumber(line, &n)) Print("pong %d\n", n);
    } else if (!strcmp(word, "name")) {
        char name[kLineSize];
        if (sscanf(line, "%*s %255s", name) == 1) {
            Print("opponent's name is %s\n", name);
            if (s.icsMode) Print("tellics say Vexaron is playing %s\n", name);
        }
    } else if (!strcmp(word, "analyze")) {
        CommandAnalyze();
    } else if (!strcmp(word, "time")) {
        sscanf(line, "%*s %d", &s.clockTime);
        s.moveTimeMs = TimeBudget(s.clockTime);
    } else if (!strcmp(word, "level")) {
        sscanf(line, "%*s %d %d %d", &s.movesPerSession, &s.clockTime, &s.timeIncrement);
    } else if (!strcmp(word, "?")) {
        if (s.bestMove.from != 0) {
            s.engineColour = 0;
            search.gameOver = 1;
            search.stopSearch = 1;
            s.forceMode = 1;
        }
    } else if (!strcmp(word, "otim")) {
    } else if (!strcmp(word, "post")) {
        s.postThinking = 1;
        Print("Thinking output (pv lines) is on\n");
    } else if (!strcmp(word, "nopost")) {
        s.postThinking = 0;
        Print("Thinking output (pv lines) is off\n");
    } else if (!strcmp(word, "random")) {
    } else if (!strcmp(word, "xboard")) {
        s.xboardMode = 1;
        // The prompt before this line is still open; the interface reads whole lines, so the
        // feature starts on a line of its own.
        if (!OutputAtLineStart()) Print("\n");
        Print("feature done=0\n");
    } else if (!strcmp(word, "computer") || !strcmp(word, "easy") || !strcmp(word, "hard") ||
               !strcmp(word, "accepted") || !strcmp(word, "rejected") || !strcmp(word, ".")) {
        // No effect. "." is xboard's request for an analysis status line, which the engine
        // does not give; read as a move it would be refused as an illegal move, and xboard
        // would take back the last move of the game.
        // No effect.
    } else if (IsMoveLine(line)) {
        ParseMove(word);
    } else if (s.moveCounter != 0) {
        Print("Error (unknown command): %s\n", word);
    }
    return true;
}

bool EnginesTurn() {
    const ShellState& s = shell;
    return s.engineColour == pos.sideToMove && s.forceMode == 0 && s.awaitingGo == 0;
}

void CommandLoop() {
    char line[kLineSize];
    for (;;) {
        if (EnginesTurn()) {
            if (!EngineMove()) return;
            continue;
        }
        if (!ReadLine(line)) return;
        if (!HandleLine(line)) return;
    }
}

void ReadOptions(int argc, char** argv) {
    for (int i = 1; i < argc;) {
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
    Print("\nVexaron chess engine v%s\n", kVersion);
    Print("------------------------------\n");
    Print("Written by the Vexaron developers, December 2026\n");
    Print("WinBoard/xboard protocol 2 support [December 2026]\n");
}

int RunEngine(int argc, char** argv) {
    shell.engineColour = 0;
    setvbuf(stdout, nullptr, _IONBF, 0);
    setvbuf(stdin, nullptr, _IONBF, 0);
    signal(SIGINT, InterruptHandler);
    ReadOptions(argc, argv);
    PrintBanner();
    Print("\n--------\n");
    Print("\nThis version of Vexaron is Winboard only!.\n");
    Print("\nIt must be loaded into a Winboard compatible\n");
    Print("\nchess gui interface.\n\n");
    Print("Type 'quit' to terminate\n\n");
    Print("\n> ");
    CommandLoop();
    PrintAllocationCounts();
    return 0;
}
