// Shared test helpers: captured output, quiet position set-up, and running the real binary.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "board/board.h"
#include "movegen/movegen.h"

namespace testing_support {

// The square of a name such as "e4".
constexpr Square Sq(const char* name) {
    return MakeSquare(name[0] - 'a' + 1, name[1] - '0');
}

// Runs fn with the engine's output captured and returns the text it printed.
std::string CaptureOutput(const std::function<void()>& fn);

// Resets the process-wide engine state to its start-up values (settings, flags, table).
void ResetEngineState();

// Sets up a FEN position quietly with a fixed key seed, after ResetEngineState. Fails the
// current test when the FEN cannot be read.
void SetUpFen(const std::string& fen);
// The initial position as "new" builds it (quietly, fixed seed, no settings file read).
void SetUpInitialPosition();

// The console text of a node of a search's line ("" for none).
std::string NodeText(const PathMove* node);

// Finds a legal move by its coordinates ("e2e4", "e7e8n"); fails the test when there is none.
Move FindMove(const std::string& coordinates);

// A read stream holding the text, as unbuffered standard input would deliver it: a memory
// stream over data (which must outlive it), or on Windows a pipe already filled and closed.
FILE* OpenInputText(char* data, size_t size);
// A new empty folder under the system's temporary folder ("" when none could be made), and its
// removal with everything in it (false when that failed).
std::string MakeTempFolder(const std::string& prefix);
bool RemoveFolder(const std::string& folder);

// Running the real binary (run_binary.cpp; POSIX only, not built for Windows).
struct EngineRun {
    std::string output;
    int exitStatus = -1;
};
// The path of the real vexaron binary.
const char* EngineBinaryPath();
// Runs the real vexaron binary (or the program named by binary) in a fresh temporary folder
// holding the given files, feeding input on standard input; args are extra command-line
// arguments.
EngineRun RunEngineBinary(const std::string& input,
                          const std::vector<std::pair<std::string, std::string>>& files = {},
                          const std::vector<std::string>& args = {}, const char* binary = nullptr);

// The engine's output lines that xboard 4.9 acts on, each prefixed with what xboard makes of
// it: "move: ", "illegal: " (refusal of the interface's last move), "result: " (a game result
// or claim: 1-0, 0-1, 1/2-1/2, "Draw" anywhere, "game is a draw", lines opening with White or
// Black, resign), "offer: " (a draw offer: "offer" and "draw" in one line). Every other line
// (thinking output, features, pong, diagnostics, the diagram) xboard ignores during a game.
std::vector<std::string> XboardReactions(const std::string& output);

// One step of a timed exchange: wait waitMs milliseconds, then send the line (if any).
struct TimedStep {
    int waitMs;
    std::string line;
};
struct TimedLine {
    double seconds;  // since the engine started
    std::string text;
};
struct TimedRun {
    std::vector<TimedLine> lines;  // what the engine printed, each line with its time
    std::vector<double> sent;      // the time at which each step's line was sent
    int exitStatus = -1;
};
// Runs the real binary in a fresh temporary folder with a pipe on its standard input, sending
// the lines at their times; closes the input after the last step and waits for the engine to
// end (it is killed after killAfterMs more). args are extra command-line arguments.
TimedRun RunEngineTimed(const std::vector<TimedStep>& steps, int killAfterMs = 10000,
                        const std::vector<std::string>& args = {});

// A conversation with the real binary, as an interface holds one: started in a fresh temporary
// folder holding the files, with pipes on both ends; the test sends lines and reads until the
// line it waits for. Every line read is kept in lines.
struct EngineSession {
    int pid = -1;
    int toEngine = -1, fromEngine = -1;
    std::string folder;
    std::string pending;  // the part of a line read so far
    bool open = false;    // the engine's output has not ended
    std::vector<std::string> lines;
    size_t next = 0;  // the first line the next wait looks at: each line is found once
};
// Starts the binary with the arguments; fails the test when it cannot.
void StartSession(EngineSession* session,
                  const std::vector<std::pair<std::string, std::string>>& files = {},
                  const std::vector<std::string>& args = {});
void SendLine(EngineSession* session, const std::string& line);
// Reads until a line after the last one found that starts with the prefix and returns its index
// in lines, or -1 when the output ends or timeoutMs pass first.
int WaitForLine(EngineSession* session, const std::string& prefix, int timeoutMs = 20000);
// Closes the engine's input, reads its output to the end (killing it after timeoutMs) and
// removes the folder; returns the exit status (-1 when it was killed).
int EndSession(EngineSession* session, int timeoutMs = 10000);
// The lines read, one per line, for failure messages.
std::string SessionTranscript(const EngineSession& session);

// The lines of a text, without their ends; and whether one of them is exactly the wanted one.
std::vector<std::string> Lines(const std::string& text);
bool HasLine(const std::string& text, const std::string& wanted);

// The text of the engine's start-up (banner and first prompt).
std::string StartupText();
// The exact lines printed at exit when both counters are 0.
inline const char* kCleanExit = "Allocated move lists: 0\nAllocated path moves: 0\n";

}  // namespace testing_support
