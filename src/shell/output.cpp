// Output channel: every line the engine prints passes through here.
#include "shell/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <vector>

namespace output {
std::string* capture = nullptr;
}

namespace {
bool atLineStart = true;
}

bool OutputAtLineStart() { return atLineStart; }

void WriteOut(const char* text, size_t len) {
    if (len > 0) atLineStart = text[len - 1] == '\n';
    if (output::capture) {
        output::capture->append(text, len);
        return;
    }
    while (len > 0) {
        ssize_t n = write(STDOUT_FILENO, text, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // the interface has gone; nothing sensible to do with the text
        }
        text += n;
        len -= static_cast<size_t>(n);
    }
}

void Print(const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(small, sizeof small, format, args);
    va_end(args);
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
