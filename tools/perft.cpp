// vexaron-perft: counts the leaves of the legal-move tree of a FEN position.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "output/output.h"
#include "shell/shell.h"
#include "worker/worker.h"

namespace {

int Usage() {
    fprintf(stderr,
            "usage: vexaron-perft [--bulk] [--chess960] DEPTH FEN\n"
            "       vexaron-perft [--bulk] [--chess960] --divide DEPTH FEN\n"
            "       vexaron-perft [--bulk] [--chess960] --epd FILE [--max-depth N]\n"
            "--chess960 reads the FENs' castling fields as Fischer random chess (X-FEN or\n"
            "Shredder-FEN letters).\n");
    return 2;
}

// Sets up the position quietly. Perft counts every legal move once, so the generator runs in
// its endgame form, which lists king moves a single time.
bool fischerRandom = false;
bool SetUp(const std::string& fen) {
    std::string sink;
    output::capture = &sink;
    const bool ok = LoadFen(fen.c_str(), fischerRandom);
    output::capture = nullptr;
    mainWorker.evalState.endgameReached = 1;
    return ok;
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ReportSpeed(uint64_t nodes, double secs) {
    fprintf(stderr, "time %.3f s, %.0f nodes/s\n", secs, secs > 0 ? nodes / secs : 0.0);
}

bool ParseDepth(const char* text, int* depth) {
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 0 || v > 20) return false;
    *depth = static_cast<int>(v);
    return true;
}

int RunEpd(const char* file, int maxDepth, bool bulk) {
    FILE* f = fopen(file, "r");
    if (f == nullptr) {
        fprintf(stderr, "vexaron-perft: cannot read %s\n", file);
        return 2;
    }
    int passed = 0, failed = 0;
    char line[4096];
    auto start = std::chrono::steady_clock::now();
    uint64_t totalNodes = 0;
    while (fgets(line, sizeof line, f)) {
        std::string text(line);
        const size_t semi = text.find(';');
        if (semi == std::string::npos) continue;
        const std::string fen = text.substr(0, semi);
        if (!SetUp(fen)) {
            printf("bad FEN: %s\n", fen.c_str());
            ++failed;
            continue;
        }
        size_t at = semi;
        while ((at = text.find(";D", at)) != std::string::npos) {
            int depth = 0;
            unsigned long long expected = 0;
            if (sscanf(text.c_str() + at, ";D%d %llu", &depth, &expected) != 2) break;
            at += 2;
            if (depth > maxDepth) continue;
            SetUp(fen);
            const uint64_t got = Perft(mainWorker, depth, bulk);
            totalNodes += got;
            const bool ok = got == expected;
            printf("%s D%d %llu %s\n", fen.c_str(), depth, static_cast<unsigned long long>(got),
                   ok ? "ok" : "FAILED");
            if (!ok) printf("  expected %llu\n", expected);
            ok ? ++passed : ++failed;
        }
    }
    fclose(f);
    ReportSpeed(totalNodes, Seconds(start));
    printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool bulk = false, divide = false;
    std::vector<std::string> rest;
    std::string epd;
    int maxDepth = 99;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--bulk")
            bulk = true;
        else if (args[i] == "--chess960")
            fischerRandom = true;
        else if (args[i] == "--divide")
            divide = true;
        else if (args[i] == "--epd" && i + 1 < args.size())
            epd = args[++i];
        else if (args[i] == "--max-depth" && i + 1 < args.size()) {
            if (!ParseDepth(args[++i].c_str(), &maxDepth)) return Usage();
        } else
            rest.push_back(args[i]);
    }
    if (!epd.empty()) return RunEpd(epd.c_str(), maxDepth, bulk);
    if (rest.size() < 2) return Usage();
    int depth = 0;
    if (!ParseDepth(rest[0].c_str(), &depth)) return Usage();
    std::string fen;
    for (size_t i = 1; i < rest.size(); ++i) fen += (i > 1 ? " " : "") + rest[i];
    if (!SetUp(fen)) {
        fprintf(stderr, "vexaron-perft: cannot read the FEN '%s'\n", fen.c_str());
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    uint64_t total = 0;
    if (divide && depth > 0) {
        Move moves[kMoveBufferSize];
        uint64_t leaves[kMoveBufferSize];
        const int n = PerftByMove(mainWorker, depth, bulk, moves, leaves);
        for (int i = 0; i < n; ++i) {
            char text[kMoveTextSize];
            FormatMove(moves[i], false, text);
            total += leaves[i];
            printf("%s %llu\n", text, static_cast<unsigned long long>(leaves[i]));
        }
    } else {
        total = Perft(mainWorker, depth, bulk);
    }
    ReportSpeed(total, Seconds(start));
    printf("%llu\n", static_cast<unsigned long long>(total));
    return 0;
}
