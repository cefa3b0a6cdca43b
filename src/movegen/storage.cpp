// Move storage: exact-size move lists on a stack arena and principal-variation path nodes from
// a free list, both counted so that the counts at exit show leaks.
#include "movegen/storage.h"

#include <cstdlib>

#include "movegen/movegen.h"
#include "output/output.h"

#if defined(__SANITIZE_ADDRESS__)
#define VEXARON_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXARON_ASAN 1
#endif
#endif
#ifdef VEXARON_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// Move lists live on a stack arena. Search frames release their lists in the reverse order of
// allocation, so a list is a bump of exactly n records and its release pops it. A list released
// out of order is marked and popped once everything above it is gone; when the arena is full,
// lists come from the general heap. Released records are poisoned for the address sanitizer.
constexpr int kArenaMoves = 1 << 16;
constexpr int kArenaRecords = 4096;
alignas(64) VEXARON_PER_THREAD constinit Move arenaMoves[kArenaMoves]{};
struct ArenaRecord {
    int start;
    int count;
    bool released;
};
alignas(64) VEXARON_PER_THREAD constinit ArenaRecord arenaRecords[kArenaRecords]{};
VEXARON_PER_THREAD constinit int arenaTop = 0;
VEXARON_PER_THREAD constinit int recordCount = 0;

}  // namespace

Move* AllocateList(int n) {
    if (arenaTop + n <= kArenaMoves && recordCount < kArenaRecords) {
        arenaRecords[recordCount++] = {arenaTop, n, false};
        Move* list = &arenaMoves[arenaTop];
        arenaTop += n;
        UNPOISON(list, sizeof(Move) * static_cast<size_t>(n));
        return list;
    }
    Move* list = static_cast<Move*>(malloc(sizeof(Move) * static_cast<size_t>(n)));
    if (list == nullptr) AllocationFailed();
    return list;
}

namespace {

void ReleaseList(Move* list) {
    if (list < arenaMoves || list >= arenaMoves + kArenaMoves) {
        free(list);
        return;
    }
    const int start = static_cast<int>(list - arenaMoves);
    for (int i = recordCount - 1; i >= 0; --i) {
        if (arenaRecords[i].start == start && !arenaRecords[i].released) {
            arenaRecords[i].released = true;
            POISON(list, sizeof(Move) * static_cast<size_t>(arenaRecords[i].count));
            break;
        }
    }
    while (recordCount > 0 && arenaRecords[recordCount - 1].released) {
        --recordCount;
        arenaTop = arenaRecords[recordCount].start;
    }
}

// Path nodes come from a free list refilled in blocks; released nodes go back to it. Each
// thread has its own list; the blocks are chained so that a helper thread can give them back
// when it ends.
constexpr int kPathBlock = 1024;
struct PathBlock {
    PathBlock* next;
    PathMove nodes[kPathBlock];
};
VEXARON_PER_THREAD constinit PathMove* freeNodes = nullptr;
VEXARON_PER_THREAD constinit PathBlock* pathBlocks = nullptr;

PathMove* TakeNode() {
    if (freeNodes == nullptr) {
        PathBlock* block = static_cast<PathBlock*>(malloc(sizeof(PathBlock)));
        if (block == nullptr) AllocationFailed();
        block->next = pathBlocks;
        pathBlocks = block;
        for (int i = 0; i < kPathBlock; ++i) {
            block->nodes[i].next = freeNodes;
            freeNodes = &block->nodes[i];
        }
        POISON(block->nodes, sizeof(PathMove) * kPathBlock);
    }
    PathMove* node = freeNodes;
    UNPOISON(node, sizeof(PathMove));
    freeNodes = node->next;
    return node;
}

void GiveNode(PathMove* node) {
    node->next = freeNodes;
    freeNodes = node;
    POISON(node, sizeof(PathMove));
}

}  // namespace

void FreeMoveList(Move* list) {
    ReleaseList(list);
    --moveStats.moveListCount;
}

PathMove* NewPathMove() {
    PathMove* node = TakeNode();
    node->move = Move{};
    node->context = MoveTextContext{};
    node->mark = 0;
    node->next = nullptr;
    ++moveStats.pathMoveCount;
    return node;
}

void FreePath(PathMove* path) {
    // Iterative release: the same effect as releasing the tail first, without deep recursion.
    while (path != nullptr) {
        PathMove* next = path->next;
        GiveNode(path);
        --moveStats.pathMoveCount;
        path = next;
    }
}

void ReleaseThreadStorage() {
    // The arena lies in the thread's own storage, which the system unmaps when the thread ends
    // and may map again for anything (the table block among others): marks left on released
    // lists would make that new memory look poisoned to the address sanitizer.
    UNPOISON(arenaMoves, sizeof arenaMoves);
    while (pathBlocks != nullptr) {
        PathBlock* next = pathBlocks->next;
        UNPOISON(pathBlocks->nodes, sizeof(PathMove) * kPathBlock);
        free(pathBlocks);
        pathBlocks = next;
    }
    freeNodes = nullptr;
}

void PrintAllocationCounts() {
    Print("Allocated move lists: %d\n", moveStats.moveListCount);
    Print("Allocated path moves: %d\n", moveStats.pathMoveCount);
}

void ResetAllocationCounts() {
    moveStats.moveListCount = 0;
    moveStats.pathMoveCount = 0;
}

void AllocationFailed() {
    Print("ERROR: malloc van ptr mislukt\n");
    exit(0);
}
