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
    std::vector<char*> argv{const_cast<char*>(VEXARON_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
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

}  // namespace testing_support
