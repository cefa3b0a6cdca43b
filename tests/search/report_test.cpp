// The search's reports: what reaches each hook of the reporter a search is given, that a hook
// left out costs nothing and changes nothing, and that helper threads report nothing.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "search/search.h"
#include "settings/settings.h"
#include "support/support.h"
#include "worker/worker.h"

using testing_support::CaptureOutput;
using testing_support::SetUpFen;

namespace {

const char* const kMiddleGame =
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8";

struct SeenLine {
    bool newBest;
    int depth, score, rank, bound, selectiveDepth;
    uint64_t nodes, searchedNodes;
    std::vector<Move> moves;
};
struct Seen {
    std::vector<SeenLine> lines;
    std::vector<ProgressReport> progress;
    std::vector<SearchNote> notes;
    int finished = 0;
    const SearchResult* finalResult = nullptr;
    FinalReport final;
    std::vector<uint8_t> options;
    int foreignCalls = 0;  // calls from another thread than the test's
};
Seen seen;
std::thread::id testThread;
bool finalIsOurs = false;  // the end's report pointed at the result the search filled

void NoteThread() {
    if (std::this_thread::get_id() != testThread) ++seen.foreignCalls;
}
void Record(const LineReport& r, bool newBest) {
    NoteThread();
    SeenLine l{newBest,          r.depth, r.score,         r.rank, r.bound,
               r.selectiveDepth, r.nodes, r.searchedNodes, {}};
    for (const PathMove* p = r.line; p != nullptr; p = p->next) l.moves.push_back(p->move);
    seen.lines.push_back(l);
    seen.options.push_back(r.options);
}
void OnLine(const LineReport& r) {
    Record(r, false);
}
void OnNewBest(const LineReport& r) {
    Record(r, true);
}
void OnProgress(const ProgressReport& r) {
    NoteThread();
    seen.progress.push_back(r);
}
void OnNote(const NoteReport& r) {
    NoteThread();
    seen.notes.push_back(r.note);
}
void OnFinished(const FinalReport& r) {
    NoteThread();
    ++seen.finished;
    seen.finalResult = r.result;
    seen.final = r;
}

SearchReporter Recorder(bool newBest, bool progress) {
    SearchReporter r;
    r.line = OnLine;
    r.newBest = newBest ? OnNewBest : nullptr;
    r.progress = progress ? OnProgress : nullptr;
    r.note = OnNote;
    r.finished = OnFinished;
    r.options = 0x5a;
    return r;
}

// A search of the position to the depth with the reporter; setUp runs after the position's
// set-up (which resets the settings and the clock).
SearchResult SearchWith(const char* fen, int depth, const SearchReporter& reporter,
                        bool post = true, void (*setUp)() = nullptr) {
    SetUpFen(fen);
    if (setUp != nullptr) setUp();
    seen = Seen{};
    testThread = std::this_thread::get_id();
    SearchLimits limits;
    limits.depth = depth;
    limits.moveTimeMs = INT32_MAX;
    limits.post = post;
    limits.reporter = reporter;
    SearchResult r;
    const std::string out = CaptureOutput([&] { Think(mainWorker, limits, &r); });
    // Nothing but the blank line the evaluation's set-up writes.
    EXPECT_EQ(out.find_first_not_of('\n'), std::string::npos) << out;
    finalIsOurs = seen.finalResult == &r;
    return r;
}

// Whether the moves are legal one after another from the current position (left as it was).
bool LegalLine(const std::vector<Move>& moves) {
    int made = 0;
    bool legal = true;
    for (const Move& m : moves) {
        Move* list = nullptr;
        uint8_t n = 0;
        GenerateMoves(mainWorker, &list, &n);
        bool found = false;
        for (int i = 0; i < n && !found; ++i) found = SameMove(list[i], m);
        if (n) FreeMoveList(mainWorker, list);
        if (!found) {
            legal = false;
            break;
        }
        MakeMove(mainWorker, m);
        ++made;
    }
    for (int i = 0; i < made; ++i) UnmakeMove(mainWorker);
    return legal;
}

}  // namespace

TEST(SearchReports, LinesCarryTheIterationsLegalLinesAndGrowingCounts) {
    const SearchResult r = SearchWith(kMiddleGame, 5, Recorder(true, false));
    ASSERT_FALSE(seen.lines.empty());
    EXPECT_EQ(seen.foreignCalls, 0);
    int depth = 0;
    uint64_t nodes = 0;
    for (const SeenLine& l : seen.lines) {
        EXPECT_GE(l.depth, depth) << "iterations in order";
        depth = l.depth;
        EXPECT_GE(l.nodes, nodes) << "counts only grow";
        nodes = l.nodes;
        EXPECT_LE(l.searchedNodes, l.nodes);
        EXPECT_GE(l.selectiveDepth, l.depth);
        EXPECT_EQ(l.rank, 1);
        EXPECT_GE(l.bound, -1);
        EXPECT_LE(l.bound, 1);
        ASSERT_FALSE(l.moves.empty());
        EXPECT_TRUE(LegalLine(l.moves)) << "depth " << l.depth;
    }
    EXPECT_EQ(depth, 5);
    for (uint8_t o : seen.options) EXPECT_EQ(o, 0x5a) << "the reporter's options come back";
    // The last exact report is the move played, and its line the result's line.
    const SeenLine* last = nullptr;
    for (const SeenLine& l : seen.lines)
        if (l.bound == 0) last = &l;
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(SameMove(last->moves[0], r.move));
    EXPECT_EQ(last->score, r.score);
    ASSERT_GE(static_cast<int>(last->moves.size()), r.pvLength);
    for (int i = 0; i < r.pvLength; ++i) EXPECT_TRUE(SameMove(last->moves[i], r.pv[i])) << i;
    // The end: once, with the search's own result.
    EXPECT_EQ(seen.finished, 1);
    EXPECT_TRUE(finalIsOurs);
    EXPECT_FALSE(seen.final.statistics) << "not asked for";
    EXPECT_TRUE(seen.notes.empty());
}

TEST(SearchReports, LeftOutHooksChangeNothingAndTheBestMoveChangesAreReported) {
    // The same search with every hook, with the lines only and with none: the same move, score
    // and nodes; each change of the best move is one more line for a reporter that takes them.
    const SearchResult all = SearchWith(kMiddleGame, 5, Recorder(true, true));
    const std::vector<SeenLine> withBest = seen.lines;
    const SearchResult linesOnly = SearchWith(kMiddleGame, 5, Recorder(false, false));
    const std::vector<SeenLine> plain = seen.lines;
    const SearchResult none = SearchWith(kMiddleGame, 5, SearchReporter{});
    for (const SearchResult* r : {&linesOnly, &none}) {
        EXPECT_TRUE(SameMove(r->move, all.move));
        EXPECT_EQ(r->score, all.score);
        EXPECT_EQ(r->nodes, all.nodes);
    }
    int changes = 0;
    std::vector<SeenLine> withoutBest;
    for (const SeenLine& l : withBest) {
        if (l.newBest) {
            ++changes;
            EXPECT_EQ(l.bound, 0);
            // A change of the best move names another move than the line before it.
            ASSERT_FALSE(withoutBest.empty());
            EXPECT_FALSE(SameMove(l.moves[0], withoutBest.back().moves[0]) &&
                         withoutBest.back().depth == l.depth)
                << "depth " << l.depth;
        } else {
            withoutBest.push_back(l);
        }
    }
    EXPECT_GT(changes, 0) << "the middle game's best move changes within five iterations";
    ASSERT_EQ(withoutBest.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(withoutBest[i].depth, plain[i].depth) << i;
        EXPECT_EQ(withoutBest[i].score, plain[i].score) << i;
        EXPECT_EQ(withoutBest[i].nodes, plain[i].nodes) << i;
    }
}

TEST(SearchReports, WithoutPostOnlyTheEndIsReported) {
    SearchWith(kMiddleGame, 4, Recorder(true, true), false);
    EXPECT_TRUE(seen.lines.empty());
    EXPECT_TRUE(seen.progress.empty());
    EXPECT_TRUE(seen.notes.empty());
    EXPECT_EQ(seen.finished, 1);
}

TEST(SearchReports, EarlyEndsAreNotedWhenPosted) {
    struct Case {
        const char* what;
        const char* fen;
        SearchNote note;
        SearchEnd end;
    } cases[] = {
        {"mate in one", "r5k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", SearchNote::ShortestMate,
         SearchEnd::MateFound},
        {"mated in two", "7k/8/8/8/8/r7/1q6/7K w - - 0 1", SearchNote::BestValueLoses,
         SearchEnd::Lost},
    };
    for (const Case& c : cases) {
        for (bool post : {true, false}) {
            const SearchResult r = SearchWith(c.fen, 6, Recorder(false, false), post);
            EXPECT_EQ(r.end, c.end) << c.what;
            ASSERT_EQ(seen.notes.size(), post ? 1u : 0u) << c.what;
            if (post) {
                EXPECT_EQ(seen.notes[0], c.note) << c.what;
            }
            EXPECT_EQ(seen.finished, 1) << c.what;
        }
    }
}

TEST(SearchReports, StatisticsComeWithTheEndWhenAskedFor) {
    const SearchResult r = SearchWith(kMiddleGame, 4, Recorder(false, false), true,
                                      [] { settings.showHashStats = 1; });
    settings.showHashStats = 0;
    // Before the search the table's fill, at the end the counts of the search.
    ASSERT_FALSE(seen.notes.empty());
    EXPECT_EQ(seen.notes[0], SearchNote::TableFill);
    const FinalReport& f = seen.final;
    EXPECT_TRUE(f.statistics);
    EXPECT_EQ(f.nodes, r.nodes) << "one thread: the result's count";
    EXPECT_EQ(f.nodes, f.interiorNodes + f.leafNodes) << "every node is interior or a leaf";
    EXPECT_GT(f.quiesNodes, 0u);
    EXPECT_TRUE(f.table);
    EXPECT_GT(f.filled, 0u);
    EXPECT_LE(f.filled, f.slots);
    EXPECT_LE(f.hits, f.reads);
    EXPECT_GT(f.generatorCalls, 0u);
    EXPECT_GE(f.generatedMoves, f.generatorCalls);
}

namespace {
// A clock that advances 200 ms at each reading, counting the readings.
long clockMs = 0;
int clockReads = 0;
void SteppingClock(long* seconds, int* millis) {
    clockMs += 200;
    ++clockReads;
    *seconds = clockMs / 1000;
    *millis = static_cast<int>(clockMs % 1000);
}
}  // namespace

TEST(SearchReports, ProgressOnlyForAReporterThatTakesItAtMostTwiceASecond) {
    // The clock runs 200 ms a reading: the search's first second passes within its first root
    // moves, and from then on progress comes at most every 500 ms of that clock.
    int reads[2] = {};
    for (int withProgress = 0; withProgress <= 1; ++withProgress) {
        SearchWith(kMiddleGame, 3, Recorder(false, withProgress != 0), true, [] {
            clockMs = 5000000;
            clockReads = 0;
            readClock = SteppingClock;
        });
        readClock = ReadWallClock;
        reads[withProgress] = clockReads;
        if (!withProgress) {
            EXPECT_TRUE(seen.progress.empty());
            continue;
        }
        ASSERT_FALSE(seen.progress.empty()) << clockReads;
        // Within the first second none, then one per 500 ms at most.
        EXPECT_LE(static_cast<long>(seen.progress.size()), (clockReads * 200L - 1000) / 500 + 1);
        for (size_t i = 1; i < seen.progress.size(); ++i)
            EXPECT_GE(seen.progress[i].depth, seen.progress[i - 1].depth);
        for (const ProgressReport& p : seen.progress) {
            EXPECT_GE(p.depth, 1);
            EXPECT_LE(p.depth, 3);
            EXPECT_GE(p.number, 1);
            EXPECT_TRUE(LegalLine({p.move}));
            EXPECT_EQ(p.options, 0x5a);
        }
    }
    // A reporter without the hook costs the search no reading of the clock for it.
    EXPECT_LT(reads[0], reads[1]);
}

TEST(SearchReports, HelperThreadsReportNothing) {
    const SearchResult r =
        SearchWith(kMiddleGame, 6, Recorder(true, true), true, [] { settings.threads = 4; });
    settings.threads = 1;
    EXPECT_EQ(seen.foreignCalls, 0);
    EXPECT_EQ(seen.finished, 1);
    ASSERT_FALSE(seen.lines.empty());
    EXPECT_TRUE(LegalLine({r.move}));
}
