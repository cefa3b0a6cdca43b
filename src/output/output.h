// The engine's one output channel: printf-style text to unbuffered standard output.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

namespace output {
// When set, text is appended here instead of being written to standard output (tests).
extern std::string* capture;
// When set, nothing is written at all (work the interface did not ask for, done quietly).
extern bool muted;
}  // namespace output

// Formats like printf and writes the text at once. Only the thread that started the process
// writes: the search's helper threads print nothing, whatever they call.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same, also when output is muted: the lines of a protocol that allows no other text (UCI,
// where everything else the engine prints is muted).
void Emit(const char* format, ...) __attribute__((format(printf, 1, 2)));
// True when the last character written ended a line (or nothing was written yet).
bool OutputAtLineStart();
// Writes len bytes at once.
void WriteOut(const char* text, size_t len);
