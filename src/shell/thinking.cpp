// The thinking output of the three front ends: each writes its own lines from the search's
// reports (the console's columns, protocol 2's coordinate lines, UCI's "info" lines), and all
// three write the search's notes and statistics alike.
#include <cstdio>
#include <cstring>

#include "hash/hash.h"
#include "output/output.h"
#include "search/search.h"
#include "shell/shell.h"
#include "worker/worker.h"

namespace {
// The reporter's options for the console and protocol lines.
constexpr uint8_t kWhisper = 1;           // each line is also whispered to an ICS
constexpr uint8_t kNoteShortestMate = 2;  // the console line notes a shortest mate found
}  // namespace

void PathMoveText(const PathMove& p, char* buf) {
    FormatMoveIn(p.move, p.context, false, buf);
    if (p.mark == 0) return;
    char t[kMoveTextSize] = {};
    if (p.mark == kQuiescenceStart) {
        t[0] = '.';
        for (int i = 0; i < 6 && buf[i] != '\0'; ++i) t[i + 1] = buf[i];
    } else {
        int len = 0;
        for (; len < 6 && buf[len] != '\0'; ++len) t[len] = buf[len];
        while (len < 7) t[len++] = ' ';
    }
    memcpy(buf, t, sizeof t);
}

// ---- The console ----

void PrintLineColumn(int index, const char* text) {
    if (index > 0 && index % 6 == 0) Print("\n                     ");
    Print("%-8s", text);
}

void EndLineColumns(int count) {
    if (count % 6 != 0)
        for (int k = count % 6; k < 6; ++k) Print("        ");
}

void PrintPath(const PathMove* path) {
    int i = 0;
    for (const PathMove* p = path; p != nullptr; p = p->next, ++i) {
        char text[kMoveTextSize];
        PathMoveText(*p, text);
        PrintLineColumn(i, text);
    }
    EndLineColumns(i);
}

namespace {
// The console's thinking line: depth, score, centiseconds, nodes and the line in columns.
void ConsoleLine(const LineReport& r) {
    Print("%2d ", r.depth);
    Print("%d ", r.score);
    Print("%d ", r.centiseconds);
    Print("%llu ", static_cast<unsigned long long>(r.nodes));
    PrintPath(r.line);
    if ((r.options & kNoteShortestMate) && r.mateFound) Print(" (%s)", "--> Shortest mate found!");
    Print("\n");
    if (r.options & kWhisper) {
        Print("tellics whisper kibitz %2d ", r.depth);
        Print("%d ", r.score);
        Print("%d ", r.centiseconds);
        Print("%llu ", static_cast<unsigned long long>(r.nodes));
        PrintPath(r.line);
        Print("\n");
    }
}

// Appends " move" in coordinate notation for each move of the path (at most kMaxSearchPly) to
// the text of n characters in line.
void AppendLine(char* line, size_t size, int n, const PathMove* path) {
    int shown = 0;
    for (const PathMove* p = path; p != nullptr && shown < kMaxSearchPly; p = p->next, ++shown) {
        char text[8];
        CoordinateText(p->move, text);
        n += snprintf(line + n, size - static_cast<size_t>(n), " %s", text);
    }
}

// ---- Protocol 2 ----

// The protocol mode's thinking line: depth, score, centiseconds, nodes and the line in
// coordinate notation, one blank between fields, as clients parse it.
void PrintProtocolLine(const LineReport& r) {
    char line[kMaxSearchPly * 6 + 64];
    // Mates as 100000 + N for a mate in N moves, -100000 - N for being mated in N.
    const int score = r.mate > 0   ? 100000 + r.mateMoves
                      : r.mate < 0 ? -100000 - r.mateMoves
                                   : r.score;
    int n = snprintf(line, sizeof line, "%d %d %d %llu", r.depth, score, r.centiseconds,
                     static_cast<unsigned long long>(r.nodes));
    AppendLine(line, sizeof line, n, r.line);
    Print("%s\n", line);
}

void ProtocolLine(const LineReport& r) {
    PrintProtocolLine(r);
    if (r.options & kWhisper) {
        Print("tellics whisper kibitz ");
        PrintProtocolLine(r);
    }
}

// ---- UCI ----

// UCI's "info" line of one root move's line: the depth and the deepest ply reached, the line's
// rank, its score (centipawns, or moves to mate, negative when mated) and whether it is only a
// bound (an aspiration failure), the counts and the moves in coordinate notation.
void UciLine(const LineReport& r) {
    char line[kMaxSearchPly * 6 + 256];
    const uint32_t ms = r.elapsedMs;
    const unsigned long long nodes = r.searchedNodes;
    const unsigned long long nps = nodes * 1000ULL / (ms > 0 ? ms : 1);
    int n = snprintf(line, sizeof line, "info depth %d seldepth %d multipv %d score ", r.depth,
                     r.selectiveDepth, r.rank);
    if (r.mate > 0)
        n += snprintf(line + n, sizeof line - static_cast<size_t>(n), "mate %d", r.mateMoves);
    else if (r.mate < 0)
        n += snprintf(line + n, sizeof line - static_cast<size_t>(n), "mate -%d", r.mateMoves);
    else
        n += snprintf(line + n, sizeof line - static_cast<size_t>(n), "cp %d", r.score);
    if (r.bound != 0)
        n += snprintf(line + n, sizeof line - static_cast<size_t>(n), "%s",
                      r.bound > 0 ? " lowerbound" : " upperbound");
    n += snprintf(line + n, sizeof line - static_cast<size_t>(n),
                  " nodes %llu nps %llu time %lu hashfull %d pv", nodes, nps,
                  static_cast<unsigned long>(ms), HashFullPermille(mainWorker));
    AppendLine(line, sizeof line, n, r.line);
    Emit("%s\n", line);
}

// UCI's "currmove" line before a root move's search.
void UciProgress(const ProgressReport& r) {
    char text[8];
    CoordinateText(r.move, text);
    Emit("info depth %d currmove %s currmovenumber %d\n", r.depth, text, r.number);
}

// ---- Every front end ----

// The search's notes: diagnostics marked "# " (so that xboard does not read an illegal-move
// claim in them) and the reasons for ending early.
void SearchNoteLine(const NoteReport& r) {
    char text[kMoveTextSize];
    switch (r.note) {
        case SearchNote::TableFill:
            Print("[%lu positions remaining in transposition table]\n",
                  static_cast<unsigned long>(r.count));
            break;
        case SearchNote::RootTableMove:
            FormatMoveIn(r.move, r.context, false, text);
            Print("# Illegal move: %s\n", text);
            break;
        case SearchNote::TreeTableMove:
            FormatMoveIn(r.move, r.context, false, text);
            Print("# Illegal move: %s\n", text);
            Print("# Error (Illegal move): %s\n", text);
            break;
        case SearchNote::ShortestMate:
            Print("--> Shortest mate found, stop searching\n");
            break;
        case SearchNote::BestValueLoses:
            Print("--> Best value loses, stop searching\n");
            break;
    }
}

// The statistics at the end of a search (when asked for) and the count of implausible table
// moves (always, when there were any).
void SearchStatistics(const FinalReport& r) {
    if (r.statistics) {
        const double secs = r.seconds;
        const unsigned long nps =
            (r.nodes == 0 || secs <= 0.0) ? 0 : static_cast<unsigned long>(r.nodes / secs);
        Print("%lu nodes (int:%lu, leaf:%lu, quies:%lu), %lu n/s\n",
              static_cast<unsigned long>(r.nodes), static_cast<unsigned long>(r.interiorNodes),
              static_cast<unsigned long>(r.leafNodes), static_cast<unsigned long>(r.quiesNodes),
              nps);
    }
    if (r.table) {
        if (r.statistics) {
            const double slots = static_cast<double>(r.slots);
            const double hitRate = r.reads ? r.hits * 100.0 / r.reads : 0.0;
            Print("%lu filled (%5.2f%%), %lu reads, %lu hits (%5.2f%%) %lu writes\n",
                  static_cast<unsigned long>(r.filled), r.filled * 100.0 / slots,
                  static_cast<unsigned long>(r.reads), static_cast<unsigned long>(r.hits), hitRate,
                  static_cast<unsigned long>(r.writes));
            Print("%lu collisions, %lu expected\n", static_cast<unsigned long>(r.collisions),
                  ExpectedCollisions(mainWorker, r.filled + r.collisions));
        }
        if (r.illegalMoves != 0) Print("# Error (illegal moves): %d\n", r.illegalMoves);
    }
    if (r.statistics) {
        const double perCall =
            r.generatorCalls ? static_cast<double>(r.generatedMoves) / r.generatorCalls : 0.0;
        Print("%lu moves in %lu times (%5.2f)\n", static_cast<unsigned long>(r.generatedMoves),
              static_cast<unsigned long>(r.generatorCalls), perCall);
    }
}

SearchReporter CommonReporter() {
    SearchReporter r;
    r.note = SearchNoteLine;
    r.finished = SearchStatistics;
    return r;
}
}  // namespace

SearchReporter ConsoleReporter(bool whisper, bool noteShortestMate) {
    SearchReporter r = CommonReporter();
    r.line = ConsoleLine;
    r.options =
        static_cast<uint8_t>((whisper ? kWhisper : 0) | (noteShortestMate ? kNoteShortestMate : 0));
    return r;
}

SearchReporter ProtocolReporter(bool whisper) {
    SearchReporter r = CommonReporter();
    r.line = r.newBest = ProtocolLine;
    r.options = whisper ? kWhisper : 0;
    return r;
}

SearchReporter UciReporter() {
    SearchReporter r = CommonReporter();
    r.line = r.newBest = UciLine;
    r.progress = UciProgress;
    return r;
}
