// Fuzz target: ParseMove and FormatMove over arbitrary texts in positions reached by random
// legal play. The first byte gives the number of plies, the following ones pick the moves,
// the rest is the text handed to ParseMove.
#include <cstdint>
#include <cstring>
#include <string>

#include "board/board.h"
#include "movegen/movegen.h"
#include "output/output.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "worker/worker.h"

namespace {
// The game is set up once; every input starts from a copy of that position and its history,
// which gives the same start as a new game without drawing and checking fresh keys each time.
Position startPos;
GameHistory startHist;
bool started = false;

void CheckedFormat(const Move& m, bool blankLetters) {
    char text[kMoveTextSize];
    FormatMove(m, blankLetters, text);
    if (strlen(text) > kMoveTextSize - 1) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string sink;
    sink.clear();
    output::capture = &sink;
    if (!started) {
        ResetProcessState();
        settings.requestedTtBits = 10;  // a small table keeps set-up quick
        NewGame();
        startPos = mainWorker.pos;
        startHist = mainWorker.hist;
        started = true;
    }
    mainWorker.pos = startPos;
    mainWorker.hist = startHist;
    ResetAllocationCounts(mainWorker);
    size_t at = 0;
    const int plies = size > 0 ? data[at++] % 64 : 0;
    mainWorker.roles.forceMode = size > 1 ? data[1] & 1 : 1;
    for (int p = 0; p < plies && at < size; ++p) {
        Move* list = nullptr;
        uint8_t n = 0;
        GenerateMoves(mainWorker, &list, &n);
        if (n == 0) break;  // no list is handed out for no moves
        const Move m = list[data[at++] % n];
        CheckedFormat(m, p & 1);
        FreeMoveList(mainWorker, list);
        MakeMove(mainWorker, m);
    }
    // Every move of the final position, in both notations.
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateMoves(mainWorker, &list, &n);
    for (int i = 0; i < n; ++i) {
        CheckedFormat(list[i], false);
        CheckedFormat(list[i], true);
    }
    if (n != 0) FreeMoveList(mainWorker, list);
    char word[kLineSize];
    const size_t len = size - at < kLineSize - 1 ? size - at : kLineSize - 1;
    memcpy(word, data + at, len);
    word[len] = '\0';
    ParseMove(word);
    if (PositionProblem(mainWorker)[0] != '\0') __builtin_trap();
    output::capture = nullptr;
    return 0;
}
