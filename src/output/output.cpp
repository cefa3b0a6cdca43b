// Output channel: every line the engine prints passes through here.
#include "output/output.h"

#include <cstdarg>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace output {
std::string* capture = nullptr;
bool muted = false;
}  // namespace output

namespace {
bool atLineStart = true;
// The process's first thread, which runs the front ends (set before main runs).
const std::thread::id outputThread = std::this_thread::get_id();
}  // namespace

bool OutputAtLineStart() {
    return atLineStart;
}

void WriteOut(const char* text, size_t len) {
    if (output::muted) return;
    if (len > 0) atLineStart = text[len - 1] == '\n';
    if (output::capture) {
        output::capture->append(text, len);
        return;
    }
    WriteStandardOutput(text, len);
}

namespace {
void PrintArgs(const char* format, va_list args) {
    if (std::this_thread::get_id() != outputThread) return;
    char small[512];
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(small, sizeof small, format, args);
    if (n < 0) {
        va_end(copy);
        return;
    }
    if (static_cast<size_t>(n) < sizeof small) {
        WriteOut(small, static_cast<size_t>(n));
    } else {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        vsnprintf(big.data(), big.size(), format, copy);
        WriteOut(big.data(), static_cast<size_t>(n));
    }
    va_end(copy);
}
}  // namespace

void Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintArgs(format, args);
    va_end(args);
}

void Emit(const char* format, ...) {
    const bool wasMuted = output::muted;
    output::muted = false;
    va_list args;
    va_start(args, format);
    PrintArgs(format, args);
    va_end(args);
    output::muted = wasMuted;
}
