// The parallel search's helper threads: a shared-table ("lazy") scheme. Each helper searches the
// root the search was given with a copy of the root position in a worker of its own; the only
// thing the threads share is the transposition table, where a helper's results give the main
// thread's search cut-offs and moves to try first.
#include <atomic>

#include "eval/eval.h"
#include "hash/hash.h"
#include "movegen/movegen.h"
#include "platform/platform.h"
#include "search/internal.h"
#include "search/search.h"
#include "settings/settings.h"
#include "worker/worker.h"

namespace {
// What a helper starts from: written by the search's own thread before it starts the helpers
// (starting a thread orders the writes before the helper's reads), read only while they run.
struct RootCopy {
    Position pos;
    GameHistory hist;
    GameRoles roles;
    EvalState evalState;
    EvalTables evalTables;
    TransTable tt;
    SearchLimits limits;
};
RootCopy rootCopy;

// The parts of the root a helper's worker starts from, from the searching worker into the copy
// and from the copy into a helper's worker.
template <typename To, typename From>
void CopyRoot(To& to, const From& from) {
    to.pos = from.pos;
    to.hist = from.hist;
    to.roles = from.roles;
    to.evalState = from.evalState;
    to.evalTables = from.evalTables;
    to.tt = from.tt;
}

static_assert(kMaxThreads <= kMaxStartedThreads);
// Each helper's stack holds only the search's recursion (its worker is on the heap), whose frames
// are several times larger in an instrumented build. The pages are only reserved; those never
// touched cost nothing.
constexpr size_t kHelperStackBytes = size_t{16} << 20;
int helperCount = 0;
std::atomic<bool> stopping{false};
std::atomic<uint32_t> helperNodes[kMaxThreads];

void RunHelper(int index) {
    // A fresh worker for each search, made in the helper's own thread so that the threads set
    // theirs up at once; without memory for one the helper does not search.
    Worker* const made = NewWorker();
    if (made == nullptr) return;
    Worker& w = *made;
    CopyRoot(w, rootCopy);
    w.search.helper = index;
    SearchLimits limits = rootCopy.limits;
    limits.post = false;
    limits.reporter = SearchReporter{};
    limits.moveTimeMs = INT32_MAX;
    limits.hardLimitMs = 0;
    limits.nodes = 0;
    limits.multiPv = 1;
    SearchResult result;
    Think(w, limits, &result);
    helperNodes[index].store(result.nodes, std::memory_order_relaxed);
    DeleteWorker(made);
}
}  // namespace

int SearchThreadCount() {
    const int n = settings.threads;
    return n < 1 ? 1 : n > kMaxThreads ? kMaxThreads : n;
}

void StartHelpers(const Worker& w, int count, const SearchLimits& limits) {
    CopyRoot(rootCopy, w);
    rootCopy.limits = limits;
    stopping.store(false, std::memory_order_relaxed);
    helperCount = 0;
    for (int i = 1; i <= count; ++i) {
        helperNodes[i].store(0, std::memory_order_relaxed);
        // A thread the system refuses leaves the search with the helpers started so far.
        if (!StartThread(i - 1, RunHelper, i, kHelperStackBytes)) break;
        helperCount = i;
    }
}

uint64_t StopHelpers() {
    stopping.store(true, std::memory_order_relaxed);
    for (int i = 0; i < helperCount; ++i) JoinThread(i);
    const uint64_t nodes = HelperNodes();
    helperCount = 0;
    return nodes;
}

void StopSearchThreads() {
    StopHelpers();
}

bool HelpersStopping() {
    return stopping.load(std::memory_order_relaxed);
}

void PublishHelperNodes(int helper, uint32_t nodes) {
    helperNodes[helper].store(nodes, std::memory_order_relaxed);
}

uint64_t HelperNodes() {
    uint64_t n = 0;
    for (int i = 1; i <= helperCount; ++i) n += helperNodes[i].load(std::memory_order_relaxed);
    return n;
}

bool HelperSkipsDepth(int helper, int d) {
    // Helper i skips iterations in a pattern of its own: runs of 1 to 4 depths searched, then as
    // many skipped, starting at a phase of its own, so that at any time the threads spread over
    // neighbouring depths.
    static constexpr int kSkipSize[20] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                          3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
    static constexpr int kSkipPhase[20] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3,
                                           4, 5, 0, 1, 2, 3, 4, 5, 6, 7};
    if (d <= 1) return false;
    const int i = (helper - 1) % 20;
    return ((d + kSkipPhase[i]) / kSkipSize[i]) % 2 == 1;
}
