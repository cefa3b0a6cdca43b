// The search's clock: the wall clock it reads, the budget and the polls for the hard limit and
// the interface's input.
#include "platform/platform.h"
#include "search/internal.h"
#include "search/search.h"
#include "worker/worker.h"

void (*readClock)(long* seconds, int* millis) = ReadWallClock;

namespace {
void GetTime(long* seconds, int* millis) {
    readClock(seconds, millis);
}

bool NoInterrupt() {
    return false;
}
}  // namespace

bool (*interruptCheck)() = NoInterrupt;

uint32_t NodesToNextPoll(Worker& w) {
    const SearchState& st = w.search;
    const uint32_t limit = st.limits.nodes;
    if (limit == 0) return kPollNodes;
    // A node limit is kept to the node: the poll comes when the limit is reached.
    const uint32_t searched = SearchedNodes(w);
    const uint32_t left = searched < limit ? limit - searched : 1;
    return left < kPollNodes ? left : kPollNodes;
}

bool PollInterrupt(Worker& w) {
    SearchState& st = w.search;
    if (st.helper != 0) {
        // A helper only reports its count and looks whether the search has ended.
        PublishHelperNodes(st.helper, SearchedNodes(w));
        if (HelpersStopping()) st.aborted = 1;
        st.pollCountdown = kPollNodes;
        return st.aborted != 0;
    }
    if (st.limits.nodes > 0 && SearchedNodes(w) >= st.limits.nodes) {
        st.aborted = 1;
    } else if (st.hardLimitMs > 0 &&
               static_cast<int32_t>(NowMs(w) - st.startMs) >= st.hardLimitMs) {
        st.aborted = 1;
    } else if (interruptCheck()) {
        st.aborted = 1;
    }
    st.pollCountdown = NodesToNextPoll(w);
    return st.aborted != 0;
}

// A helper thread never reads the clock (a test's clock counts its readings): its time is 0.
uint32_t NowMs(Worker& w) {
    if (w.search.helper != 0) return 0;
    long s;
    int ms;
    GetTime(&s, &ms);
    return static_cast<uint32_t>(s) * 1000u + static_cast<uint32_t>(ms);
}

double NowSeconds(Worker& w) {
    if (w.search.helper != 0) return 0.0;
    long s;
    int ms;
    GetTime(&s, &ms);
    return static_cast<double>(s) + ms / 1000.0;
}

bool DeadlineReached(Worker& w) {
    if (w.search.helper != 0) return HelpersStopping();
    const int32_t elapsed = static_cast<int32_t>(NowMs(w) - w.search.startMs);
    return elapsed >= w.search.moveTimeMs;
}

void ReadElapsed(Worker& w, uint32_t* ms, int* centiseconds) {
    const SearchState& st = w.search;
    long s = 0;
    int millis = 0;
    if (st.helper == 0) GetTime(&s, &millis);
    const uint32_t nowMs = static_cast<uint32_t>(s) * 1000u + static_cast<uint32_t>(millis);
    const double nowSeconds = static_cast<double>(s) + millis / 1000.0;
    *ms = nowMs - st.startMs;
    *centiseconds = static_cast<int>((nowSeconds - st.startTime) * 100);
}
