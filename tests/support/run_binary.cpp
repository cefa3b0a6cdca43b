// Running the real binary with scripted input (POSIX only: fork, pipes and a shell).
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "support/support.h"

#ifndef VEXARON_BINARY
#error "VEXARON_BINARY must name the engine executable"
#endif

namespace testing_support {

const char* EngineBinaryPath() {
    return VEXARON_BINARY;
}

EngineRun RunEngineBinary(const std::string& input,
                          const std::vector<std::pair<std::string, std::string>>& files,
                          const std::vector<std::string>& args, const char* binary) {
    EngineRun run;
    char dirTemplate[] = "/tmp/vexaron-test-XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (dir == nullptr) {
        ADD_FAILURE() << "cannot make a temporary folder";
        return run;
    }
    const std::string folder(dir);
    for (const auto& [name, content] : files) {
        const size_t slash = name.rfind('/');
        if (slash != std::string::npos) {
            const std::string mk = "mkdir -p '" + folder + "/" + name.substr(0, slash) + "'";
            if (system(mk.c_str()) != 0) ADD_FAILURE() << "cannot make " << name;
        }
        std::ofstream(folder + "/" + name) << content;
    }
    std::ofstream(folder + "/input.txt") << input;
    std::string command =
        "cd '" + folder + "' && '" + (binary != nullptr ? binary : VEXARON_BINARY) + "'";
    for (const auto& a : args) command += " '" + a + "'";
    command += " < input.txt > output.txt 2>&1";
    const int status = system(command.c_str());
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(folder + "/output.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    run.output = ss.str();
    const std::string cleanup = "rm -rf '" + folder + "'";
    if (system(cleanup.c_str()) != 0) ADD_FAILURE() << "cannot remove " << folder;
    return run;
}

namespace {
// Starts the binary in the folder with the arguments, its standard input the read end of
// toEngine and its output and errors the write end of fromEngine; returns its process id (-1
// when fork fails). The child ends with status 127 when it cannot enter the folder or start.
pid_t StartEngineProcess(const std::string& folder, const std::vector<std::string>& args,
                         const int toEngine[2], const int fromEngine[2]) {
    std::vector<char*> argv{const_cast<char*>(VEXARON_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(toEngine[0], 0);
        dup2(fromEngine[1], 1);
        dup2(fromEngine[1], 2);
        close(toEngine[1]);
        close(fromEngine[0]);
        if (chdir(folder.c_str()) != 0) _exit(127);
        execv(VEXARON_BINARY, argv.data());
        _exit(127);
    }
    return pid;
}

double SecondsSince(const timespec& start) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9;
}
}  // namespace

TimedRun RunEngineTimed(const std::vector<TimedStep>& steps, int killAfterMs,
                        const std::vector<std::string>& args) {
    TimedRun run;
    char dirTemplate[] = "/tmp/vexaron-test-XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    int toEngine[2], fromEngine[2];
    if (dir == nullptr || pipe(toEngine) != 0 || pipe(fromEngine) != 0) {
        ADD_FAILURE() << "cannot set up the engine's pipes";
        return run;
    }
    const std::string folder(dir);
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = StartEngineProcess(folder, args, toEngine, fromEngine);
    close(toEngine[0]);
    close(fromEngine[1]);
    signal(SIGPIPE, SIG_IGN);
    std::string pending;
    bool open = true;
    // Reads what the engine printed until the given time (seconds since start) or its end.
    auto readUntil = [&](double until) {
        while (open) {
            const double left = until - SecondsSince(start);
            if (left <= 0) return;
            pollfd p{fromEngine[0], POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
            char buf[4096];
            const ssize_t n = read(fromEngine[0], buf, sizeof buf);
            if (n <= 0) {
                open = false;
                return;
            }
            pending.append(buf, static_cast<size_t>(n));
            for (size_t at; (at = pending.find('\n')) != std::string::npos;) {
                run.lines.push_back({SecondsSince(start), pending.substr(0, at)});
                pending.erase(0, at + 1);
            }
        }
    };
    double at = 0;
    for (const TimedStep& step : steps) {
        at += step.waitMs / 1000.0;
        readUntil(at);
        run.sent.push_back(SecondsSince(start));
        if (!step.line.empty()) {
            const std::string text = step.line + "\n";
            if (write(toEngine[1], text.data(), text.size()) < 0) break;
        }
    }
    close(toEngine[1]);
    readUntil(SecondsSince(start) + killAfterMs / 1000.0);
    if (open) {
        kill(pid, SIGKILL);
        ADD_FAILURE() << "the engine did not end; killed";
    }
    if (!pending.empty()) run.lines.push_back({SecondsSince(start), pending});
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    close(fromEngine[0]);
    const std::string cleanup = "rm -rf '" + folder + "'";
    if (system(cleanup.c_str()) != 0) ADD_FAILURE() << "cannot remove " << folder;
    return run;
}

void StartSession(EngineSession* session,
                  const std::vector<std::pair<std::string, std::string>>& files,
                  const std::vector<std::string>& args) {
    EngineSession& s = *session;
    char dirTemplate[] = "/tmp/vexaron-test-XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    int toEngine[2], fromEngine[2];
    if (dir == nullptr || pipe(toEngine) != 0 || pipe(fromEngine) != 0) {
        ADD_FAILURE() << "cannot set up the engine's pipes";
        return;
    }
    s.folder = dir;
    for (const auto& [name, content] : files) std::ofstream(s.folder + "/" + name) << content;
    const pid_t pid = StartEngineProcess(s.folder, args, toEngine, fromEngine);
    close(toEngine[0]);
    close(fromEngine[1]);
    signal(SIGPIPE, SIG_IGN);
    s.pid = pid;
    s.toEngine = toEngine[1];
    s.fromEngine = fromEngine[0];
    s.open = true;
}

void SendLine(EngineSession* session, const std::string& line) {
    if (session->toEngine < 0) return;
    const std::string text = line + "\n";
    if (write(session->toEngine, text.data(), text.size()) < 0)
        ADD_FAILURE() << "cannot send " << line;
}

namespace {
// Reads what is there within the milliseconds into the session's lines; false once the output
// has ended.
bool ReadSome(EngineSession& s, int waitMs) {
    if (!s.open) return false;
    pollfd p{s.fromEngine, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return true;
    char buf[4096];
    const ssize_t n = read(s.fromEngine, buf, sizeof buf);
    if (n <= 0) {
        s.open = false;
        if (!s.pending.empty()) s.lines.push_back(s.pending);
        s.pending.clear();
        return false;
    }
    s.pending.append(buf, static_cast<size_t>(n));
    for (size_t at; (at = s.pending.find('\n')) != std::string::npos;) {
        s.lines.push_back(s.pending.substr(0, at));
        s.pending.erase(0, at + 1);
    }
    return true;
}
}  // namespace

int WaitForLine(EngineSession* session, const std::string& prefix, int timeoutMs) {
    EngineSession& s = *session;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        for (; s.next < s.lines.size(); ++s.next)
            if (s.lines[s.next].rfind(prefix, 0) == 0) return static_cast<int>(s.next++);
        const int left = timeoutMs - static_cast<int>(SecondsSince(start) * 1000);
        if (left <= 0) return -1;
        if (!ReadSome(s, left) && s.next >= s.lines.size()) return -1;
    }
}

int EndSession(EngineSession* session, int timeoutMs) {
    EngineSession& s = *session;
    if (s.pid < 0) return -1;
    close(s.toEngine);
    s.toEngine = -1;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (s.open) {
        const int left = timeoutMs - static_cast<int>(SecondsSince(start) * 1000);
        if (left <= 0) break;
        ReadSome(s, left);
    }
    if (s.open) {
        kill(s.pid, SIGKILL);
        ADD_FAILURE() << "the engine did not end; killed";
    }
    int status = 0;
    waitpid(s.pid, &status, 0);
    close(s.fromEngine);
    s.pid = -1;
    const std::string cleanup = "rm -rf '" + s.folder + "'";
    if (system(cleanup.c_str()) != 0) ADD_FAILURE() << "cannot remove " << s.folder;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string SessionTranscript(const EngineSession& session) {
    std::string text;
    for (const std::string& line : session.lines) text += line + "\n";
    return text;
}

}  // namespace testing_support
