// vexaron-tune: fits the evaluation's weights to game results (the Texel method). Each input
// line is a FEN followed by the game's result from White's point of view, "[1.0]", "[0.5]" or
// "[0.0]" (tools/tuning_games.py writes such files). The evaluation records, for every position,
// which weights entered it and how often (TraceEvaluation), so the loss and its gradient are sums
// over those counts: the mean squared difference between the result and 1 / (1 + 10^(-e/400)),
// e being the evaluation in centipawns. Adam steps over the whole set; every tenth position is
// held out to show that the fit generalises. The weights start from the engine's tuned ones and
// are written as the source file of those (src/eval/weights.cpp by default).
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "output/output.h"
#include "shell/shell.h"
#include "worker/worker.h"

namespace {

struct Feature {
    uint16_t index;
    int16_t count;
};
struct Sample {
    uint32_t first, end;  // its features in the shared list
    float result;
    uint8_t phase, scale;
};
struct Data {
    std::vector<Feature> features;
    std::vector<Sample> train, test;
};

bool ReadPositions(const char* path, Data* data) {
    FILE* f = fopen(path, "r");
    if (f == nullptr) return false;
    char line[512];
    std::string sink;
    output::capture = &sink;
    EvalTrace trace;
    long n = 0;
    while (fgets(line, sizeof line, f)) {
        const char* mark = strchr(line, '[');
        if (mark == nullptr) continue;
        const float result = static_cast<float>(atof(mark + 1));
        std::string fen(line, mark - line);
        sink.clear();
        if (!LoadFen(fen.c_str())) continue;
        TraceEvaluation(mainWorker, &trace);
        Sample s{static_cast<uint32_t>(data->features.size()), 0, result,
                 static_cast<uint8_t>(trace.phase), static_cast<uint8_t>(trace.scale)};
        for (int i = 0; i < kEvalWeightCount; ++i)
            if (trace.count[i] != 0)
                data->features.push_back({static_cast<uint16_t>(i), trace.count[i]});
        s.end = static_cast<uint32_t>(data->features.size());
        (n++ % 10 == 9 ? data->test : data->train).push_back(s);
    }
    output::capture = nullptr;
    fclose(f);
    return true;
}

double Evaluate(const Data& d, const Sample& s, const double* w) {
    double mg = 0, eg = 0;
    for (uint32_t i = s.first; i < s.end; ++i) {
        mg += w[2 * d.features[i].index] * d.features[i].count;
        eg += w[2 * d.features[i].index + 1] * d.features[i].count;
    }
    return (mg * s.phase + eg * (24 - s.phase)) / 24 * s.scale / 64;
}

double Sigmoid(double e) {
    return 1 / (1 + std::pow(10.0, -e / 400));
}

double Loss(const Data& d, const std::vector<Sample>& set, const double* w) {
    double sum = 0;
    for (const Sample& s : set) {
        const double diff = s.result - Sigmoid(Evaluate(d, s, w));
        sum += diff * diff;
    }
    return set.empty() ? 0 : sum / set.size();
}

// The weights as named tables, in the order of EvalWeights's members.
struct Table {
    const char* name;
    size_t offset;  // in pairs
    int count;
    int perLine;
};
#define TABLE(member, perLine)                                                          \
    Table {                                                                             \
#member, offsetof(EvalWeights, member) / sizeof(EvalPair),                      \
            static_cast < int>(sizeof(EvalWeights::member) / sizeof(EvalPair)), perLine \
    }
const Table kTables[] = {
    TABLE(material, 5),           TABLE(squares, 8),          TABLE(tempo, 1),
    TABLE(knightMobility, 9),     TABLE(bishopMobility, 7),   TABLE(rookMobility, 8),
    TABLE(queenMobility, 7),      TABLE(passedPawn, 8),       TABLE(passedBlocked, 8),
    TABLE(passedKingDistance, 8), TABLE(connectedPawn, 8),    TABLE(isolatedPawn, 1),
    TABLE(doubledPawn, 1),        TABLE(backwardPawn, 1),     TABLE(pawnShield, 2),
    TABLE(kingOpenFile, 1),       TABLE(kingZoneAttack, 4),   TABLE(bishopPair, 1),
    TABLE(rookOpenFile, 1),       TABLE(rookHalfOpenFile, 1), TABLE(rookSeventh, 1),
    TABLE(pawnThreat, 4),         TABLE(minorThreat, 2),      TABLE(rookThreat, 1),
    TABLE(hangingPiece, 1),       TABLE(kingAttackers, 4),    TABLE(knightOutpost, 1),
    TABLE(bishopOutpost, 1),
};
#undef TABLE

const char* const kKinds[6] = {"pawn", "knight", "bishop", "rook", "queen", "king"};

bool WriteWeights(const char* path, const EvalWeights& weights, const char* how) {
    FILE* f = fopen(path, "w");
    if (f == nullptr) return false;
    const EvalPair* p = reinterpret_cast<const EvalPair*>(&weights);
    // The header comment, wrapped at 100 columns as the sources are.
    std::string text =
        std::string("The evaluation's weights, written by tools/tune.cpp (vexaron-tune): ") + how;
    while (!text.empty()) {
        size_t cut = text.size() <= 97 ? text.size() : text.rfind(' ', 97);
        if (cut == std::string::npos || cut == 0) cut = text.size() < 97 ? text.size() : 97;
        fprintf(f, "// %s\n", text.substr(0, cut).c_str());
        text = text.substr(cut);
        while (!text.empty() && text[0] == ' ') text.erase(0, 1);
    }
    fprintf(f, "#include \"eval/eval.h\"\n\n// clang-format off\n");
    fprintf(f, "const EvalWeights kTunedWeights = {\n");
    int total = 0;
    for (const Table& t : kTables) {
        total += t.count;
        const bool one = t.count == 1;
        fprintf(f, "    .%s = %s", t.name, one ? "" : "{");
        // The piece-square tables: one block per kind, rank 1 first.
        const bool blocks = t.count == 6 * 64;
        for (int i = 0; i < t.count; ++i) {
            if (blocks && i % 64 == 0)
                fprintf(f, "%s\n        {  // %s", i ? "\n        }," : "", kKinds[i / 64]);
            if (!one && i % t.perLine == 0) fprintf(f, "\n        %s", blocks ? "    " : "");
            const EvalPair& e = p[t.offset + i];
            fprintf(f, "{%d, %d}%s", e.mg, e.eg, one ? "" : ",");
            if (!one && i % t.perLine != t.perLine - 1) fprintf(f, " ");
        }
        fprintf(f, "%s%s,\n", blocks ? "\n        }" : "", one ? "" : "\n    }");
    }
    fprintf(f, "};\n// clang-format on\n");
    fclose(f);
    return total == kEvalWeightCount;
}

// Prints what went into the evaluation of one position: each weight pair's count and share.
int Explain(const char* fen) {
    ResetProcessState();
    std::string sink;
    output::capture = &sink;
    const bool ok = LoadFen(fen);
    output::capture = nullptr;
    if (!ok) {
        fprintf(stderr, "vexaron-tune: cannot read the FEN '%s'\n", fen);
        return 1;
    }
    EvalTrace trace;
    const int score = TraceEvaluation(mainWorker, &trace);
    const EvalPair* p = reinterpret_cast<const EvalPair*>(&evalWeights);
    for (const Table& t : kTables)
        for (int i = 0; i < t.count; ++i) {
            const int c = trace.count[t.offset + i];
            if (c == 0) continue;
            const EvalPair& e = p[t.offset + i];
            printf("%-20s %4d  count %3d  mg %6d  eg %6d\n", t.name, i, c, e.mg * c, e.eg * c);
        }
    printf("phase %d, scale %d/64, score %d (White's view)\n", trace.phase, trace.scale, score);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* input = nullptr;
    const char* out = "src/eval/weights.cpp";
    int iterations = 1000;
    double rate = 1.0;
    // A pull of every weight but the piece values toward 0, so that weights of squares and
    // counts that few positions show stay small instead of fitting those positions' results.
    double l2 = 2e-9;
    bool fresh = false;  // start from plain piece values and zeros instead of the tuned weights
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--iterations") && i + 1 < argc) {
            iterations = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "--fresh")) {
            fresh = true;
        } else if (!strcmp(argv[i], "--l2") && i + 1 < argc) {
            l2 = atof(argv[++i]);
        } else if (!strcmp(argv[i], "--rate") && i + 1 < argc) {
            rate = atof(argv[++i]);
        } else if (!strcmp(argv[i], "--explain") && i + 1 < argc) {
            return Explain(argv[i + 1]);
        } else if (!strcmp(argv[i], "--out") && i + 1 < argc) {
            out = argv[++i];
        } else if (argv[i][0] != '-' && input == nullptr) {
            input = argv[i];
        } else {
            fprintf(stderr,
                    "usage: vexaron-tune POSITIONS [--iterations N] [--rate R] [--l2 L] [--fresh] "
                    "[--out FILE] | --explain FEN\n");
            return 2;
        }
    }
    if (input == nullptr) {
        fprintf(stderr,
                "usage: vexaron-tune POSITIONS [--iterations N] [--rate R] [--l2 L] [--fresh] "
                "[--out FILE] | --explain FEN\n");
        return 2;
    }
    ResetProcessState();
    Data data;
    if (!ReadPositions(input, &data) || data.train.empty()) {
        fprintf(stderr, "vexaron-tune: no positions read from %s\n", input);
        return 1;
    }
    if (fresh) {
        evalWeights = EvalWeights{};
        const int16_t values[5] = {100, 300, 320, 500, 900};
        for (int k = 0; k < 5; ++k) evalWeights.material[k] = {values[k], values[k]};
    }
    const int n = 2 * kEvalWeightCount;
    std::vector<double> w(n), m(n, 0), v(n, 0), grad(n);
    const EvalPair* start = reinterpret_cast<const EvalPair*>(&evalWeights);
    for (int i = 0; i < kEvalWeightCount; ++i) {
        w[2 * i] = start[i].mg;
        w[2 * i + 1] = start[i].eg;
    }
    printf("%zu training and %zu held-out positions; loss %.6f / %.6f\n", data.train.size(),
           data.test.size(), Loss(data, data.train, w.data()), Loss(data, data.test, w.data()));
    std::vector<double> best = w;
    double bestHeld = Loss(data, data.test, w.data());
    int bestIteration = 0;
    const double beta1 = 0.9, beta2 = 0.999, ln10 = std::log(10.0);
    for (int it = 1; it <= iterations; ++it) {
        std::fill(grad.begin(), grad.end(), 0.0);
        for (const Sample& s : data.train) {
            const double sig = Sigmoid(Evaluate(data, s, w.data()));
            // d(loss)/d(eval), then the eval's share of each weight.
            const double g = -2 * (s.result - sig) * sig * (1 - sig) * ln10 / 400 * s.scale / 64;
            const double gm = g * s.phase / 24, ge = g * (24 - s.phase) / 24;
            for (uint32_t i = s.first; i < s.end; ++i) {
                grad[2 * data.features[i].index] += gm * data.features[i].count;
                grad[2 * data.features[i].index + 1] += ge * data.features[i].count;
            }
        }
        const int materialEnd =
            2 * static_cast<int>(offsetof(EvalWeights, squares) / sizeof(EvalPair));
        for (int i = 0; i < n; ++i) {
            const double g = grad[i] / data.train.size() + (i >= materialEnd ? 2 * l2 * w[i] : 0);
            m[i] = beta1 * m[i] + (1 - beta1) * g;
            v[i] = beta2 * v[i] + (1 - beta2) * g * g;
            const double mh = m[i] / (1 - std::pow(beta1, it)),
                         vh = v[i] / (1 - std::pow(beta2, it));
            w[i] -= rate * mh / (std::sqrt(vh) + 1e-12);
        }
        if (it % 50 == 0 || it == iterations) {
            const double held = Loss(data, data.test, w.data());
            printf("iteration %d: loss %.6f / %.6f\n", it, Loss(data, data.train, w.data()), held);
            if (held < bestHeld) {
                bestHeld = held;
                best = w;
                bestIteration = it;
            }
        }
    }
    // The weights of the check with the lowest held-out loss: later steps fit the training
    // positions' noise.
    w = best;
    printf("kept the weights of iteration %d (held-out loss %.6f)\n", bestIteration, bestHeld);
    EvalWeights tuned{};
    EvalPair* t = reinterpret_cast<EvalPair*>(&tuned);
    for (int i = 0; i < kEvalWeightCount; ++i) {
        t[i].mg = static_cast<int16_t>(std::lround(w[2 * i]));
        t[i].eg = static_cast<int16_t>(std::lround(w[2 * i + 1]));
    }
    char how[256];
    snprintf(how, sizeof how, "%d Adam iterations (rate %g, L2 %g) over %zu positions of %s",
             bestIteration, rate, l2, data.train.size(), input);
    if (!WriteWeights(out, tuned, how)) {
        fprintf(stderr, "vexaron-tune: cannot write %s\n", out);
        return 1;
    }
    printf("weights written to %s\n", out);
    return 0;
}
