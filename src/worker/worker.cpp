// The process's worker and the helpers' workers.
#include "worker/worker.h"

#include <new>

constinit Worker mainWorker{};

namespace {
// The bonus tables start as copies of their constant sources; they are constants of another
// file, so this is done as the process starts rather than in the worker's initialiser.
[[maybe_unused]] const bool mainWorkerStarted = (StartEvalState(mainWorker.evalState), true);
}  // namespace

Worker* NewWorker() {
    Worker* w = new (std::nothrow) Worker{};
    if (w != nullptr) StartEvalState(w->evalState);
    return w;
}

void DeleteWorker(Worker* w) {
    if (w == nullptr) return;
    ReleaseMoveStorage(*w);
    delete w;
}
