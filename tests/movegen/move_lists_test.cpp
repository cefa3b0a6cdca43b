// Counted heap storage of move lists and principal-variation paths.
#include <gtest/gtest.h>

#include "movegen/movegen.h"
#include "support/support.h"
#include "worker/worker.h"

using testing_support::CaptureOutput;

namespace {

// Every test uses the one global mainWorker, so both the allocation counts and the generator
// totals start from zero here; otherwise moves generated by earlier tests would spoil the exact
// values below.
TEST(MoveStorage, ListsAreCountedAndStatisticsKept) {
    testing_support::SetUpInitialPosition();
    ResetAllocationCounts(mainWorker);
    mainWorker.moveStats.generatorCalls = 0;
    mainWorker.moveStats.generatedMoves = 0;
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateMoves(mainWorker, &list, &n);
    // 16 pawn moves (8 pawns, one or two squares each) plus 4 knight moves.
    EXPECT_EQ(n, 20);
    EXPECT_EQ(mainWorker.moveStats.moveListCount, 1);
    EXPECT_EQ(mainWorker.moveStats.generatorCalls, 1u);
    EXPECT_EQ(mainWorker.moveStats.generatedMoves, 20u);
    EXPECT_EQ(CaptureOutput([] { PrintAllocationCounts(mainWorker); }),
              "Allocated move lists: 1\nAllocated path moves: 0\n");
    FreeMoveList(mainWorker, list);
    EXPECT_EQ(CaptureOutput([] { PrintAllocationCounts(mainWorker); }),
              testing_support::kCleanExit);
}

// Links three nodes by hand, then frees them through the head alone: the count must fall from 3 to
// 0, so one call has to release the whole chain.
TEST(MoveStorage, PathsAreReleasedWhole) {
    ResetAllocationCounts(mainWorker);
    PathMove* first = NewPathMove(mainWorker);
    EXPECT_EQ(first->next, nullptr);
    first->next = NewPathMove(mainWorker);
    first->next->next = NewPathMove(mainWorker);
    EXPECT_EQ(mainWorker.moveStats.pathMoveCount, 3);
    // A null path is a valid argument and leaves the count at 3.
    FreePath(mainWorker, nullptr);
    EXPECT_EQ(mainWorker.moveStats.pathMoveCount, 3);
    EXPECT_EQ(CaptureOutput([] { PrintAllocationCounts(mainWorker); }),
              "Allocated move lists: 0\nAllocated path moves: 3\n");
    FreePath(mainWorker, first);
    EXPECT_EQ(mainWorker.moveStats.pathMoveCount, 0);
    // No list stands behind this 5; it only gives the reset a nonzero count to clear.
    mainWorker.moveStats.moveListCount = 5;
    ResetAllocationCounts(mainWorker);
    EXPECT_EQ(CaptureOutput([] { PrintAllocationCounts(mainWorker); }),
              testing_support::kCleanExit);
}

}  // namespace
