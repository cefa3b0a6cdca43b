// The table of keys: option names, ranges and their checks, the clamping of the file's values,
// and the documents written from it against the checked-in files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "settings/docs.h"
#include "settings/settings.h"
#include "support/support.h"

using testing_support::CaptureOutput;

namespace {

bool IsCheck(const SettingKey& k) {
    return k.kind == SettingKind::Flag || k.kind == SettingKind::UseResign ||
           k.kind == SettingKind::Switch || k.kind == SettingKind::Quiet;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

template <typename Fn>
std::string Written(Fn write) {
    FILE* f = tmpfile();
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return "";
    write(f);
    rewind(f);
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    fclose(f);
    return text;
}

// The value's field after a load from this one entry (resign_score read as concedeScore / 10).
int32_t FieldAfter(const SettingKey& k) {
    if (k.field != nullptr) return settings.*k.field;
    return settings.concedeScore / 10;
}

}  // namespace

TEST(SettingsTable, OptionNamesAreReadableUniqueAndSafeForBothProtocols) {
    std::set<std::string> seen = {"hash", "clear hash", "ponder", "multipv", "uci_chess960"};
    for (int i = 0; i < kSettingsKeyCount; ++i) {
        const SettingKey& k = kSettingKeys[i];
        const std::string label = k.label;
        SCOPED_TRACE(k.key);
        // UCI's setoption marks its parts with the words "name" and "value".
        std::string spaced(1, ' ');
        spaced += Lower(label);
        spaced += ' ';
        for (const char* word : {" name ", " value "})
            EXPECT_EQ(spaced.find(word), std::string::npos) << label;
        // Protocol 2 ends the name at " -" (the option's type) and at "=" (its value).
        EXPECT_EQ(label.find(" -"), std::string::npos) << label;
        EXPECT_EQ(label.find('='), std::string::npos) << label;
        EXPECT_EQ(label.find('"'), std::string::npos) << label;
        EXPECT_EQ(label.find('_'), std::string::npos) << "a label is words, not the key";
        EXPECT_TRUE(seen.insert(Lower(label)).second) << "label used twice: " << label;
        EXPECT_GT(strlen(k.help), 10u);
        // Found by the key and the label (exactly, as protocol 2 sends them) and, for UCI, in any
        // letter case and by the key's words that earlier versions showed.
        EXPECT_EQ(FindSettingOption(k.key, false), i);
        EXPECT_EQ(FindSettingOption(k.label, false), i);
        char joined[128];
        JoinedLabel(k.label, joined, sizeof joined);
        EXPECT_EQ(strchr(joined, ' '), nullptr) << joined;
        EXPECT_EQ(FindSettingOption(joined, false), i);
        EXPECT_EQ(FindSettingOption(Lower(label).c_str(), true), i);
        EXPECT_EQ(FindSettingOption(Lower(k.key).c_str(), true), i);
    }
    EXPECT_EQ(FindSettingOption("Played Engine", true), FindSettingOption("played_engine", false));
    EXPECT_EQ(FindSettingOption("Pawn Points", true), FindSettingOption("pawn_value", false));
    EXPECT_EQ(FindSettingOption("Use Resign", true), FindSettingOption("use_resign", false));
    EXPECT_EQ(FindSettingOption("strong engine", false), -1);  // protocol 2: exact letters
    EXPECT_EQ(FindSettingOption("Played Engine", false), -1);
    EXPECT_EQ(FindSettingOption("nosuch", true), -1);
}

TEST(SettingsTable, OnlyTheKeysAUserWouldChangeAreListed) {
    int listed = 0;
    for (const SettingKey& k : kSettingKeys) {
        listed += k.listed;
    }
    for (const char* key :
         {"use_resign", "resign_score", "pawn_value", "queen_value_endgame", "castling_incentive",
          "use_three_fold_rep", "move_overhead", "threads", "time_adjust", "played_engine"})
        EXPECT_TRUE(kSettingKeys[FindSettingOption(key, false)].listed) << key;
    // The table keep methods are the engine's internals: set by name only.
    for (const char* key : {"Use_New", "Use_Big1", "Use_BigAll", "Use_Deep", "Use_Old"})
        EXPECT_FALSE(kSettingKeys[FindSettingOption(key, false)].listed) << key;
    EXPECT_EQ(listed, 24);
}

TEST(SettingsTable, OptionsTakeTheirRangeAndNothingOutside) {
    for (const SettingKey& k : kSettingKeys) {
        if (IsCheck(k)) continue;
        SCOPED_TRACE(k.key);
        settings = Settings{};
        const std::string min = std::to_string(k.min), max = std::to_string(k.max);
        const std::string below = std::to_string(k.min - 1), above = std::to_string(k.max + 1);
        CaptureOutput([&] {
            EXPECT_FALSE(SetSettingOption(k.key, below.c_str()));
            EXPECT_FALSE(SetSettingOption(k.label, above.c_str()));
            EXPECT_TRUE(SetSettingOption(k.label, max.c_str()));
            if (k.kind != SettingKind::HashSize) {
                EXPECT_EQ(FieldAfter(k), k.max);
            }
            EXPECT_TRUE(SetSettingOption(k.key, min.c_str()));
            if (k.kind != SettingKind::HashSize) {
                EXPECT_EQ(FieldAfter(k), k.min);
            }
        });
    }
    settings = Settings{};
}

// Numbers out of range in the file are brought to the nearest end of it and told so; the echo
// then shows the value used. Values in range load as they always did, without the extra line.
TEST(SettingsTable, FileValuesOutOfRangeAreClampedAndTold) {
    for (const SettingKey& k : kSettingKeys) {
        if (IsCheck(k) || k.kind == SettingKind::HashSize) continue;
        SCOPED_TRACE(k.key);
        const int32_t lo = k.kind == SettingKind::Piece ? 0 : k.min;
        const struct {
            long long given;
            int32_t used;
        } cases[] = {{k.max, k.max},
                     {lo, lo},
                     {static_cast<long long>(k.max) + 1, k.max},
                     {99999999999LL, k.max},
                     {static_cast<long long>(lo) - 1, lo},
                     {-99999999999LL, lo}};
        for (const auto& c : cases) {
            testing_support::ResetEngineState();
            CaptureOutput([] { ApplySetting("use_resign", "1"); });  // resign_score needs it
            const std::string text = std::to_string(c.given);
            const std::string out = CaptureOutput([&] { ApplySetting(k.key, text.c_str()); });
            // 0 leaves time_adjust and resign_score as they were.
            const bool noEffect = c.used == 0 && (k.kind == SettingKind::TimeAdjust ||
                                                  k.kind == SettingKind::ResignScore);
            if (!noEffect) {
                EXPECT_EQ(FieldAfter(k), c.used) << text;
            }
            const bool clamped = c.given != c.used;
            EXPECT_EQ(out.find(" is out of range ") != std::string::npos, clamped) << out;
            if (clamped && c.given >= INT32_MIN && c.given <= INT32_MAX) {
                EXPECT_EQ(
                    out.rfind("\n[vexaron] " + std::string(k.key) + " " + text +
                                  " is out of range " + std::to_string(lo) + "-" +
                                  std::to_string(k.max) + ": " + std::to_string(c.used) + " used\n",
                              0),
                    0u)
                    << out;
            }
        }
    }
    testing_support::ResetEngineState();
}

TEST(SettingsTable, FileValuesAtTheEndsLoadAsBefore) {
    struct Case {
        const char* entry;
        const char* echo;
    } cases[] = {
        {"* queen_value 2000", "\n[vexaron] queen value  = 2000\n"},
        {"* queen_value 2001",
         "\n[vexaron] queen_value 2001 is out of range 0-2000: 2000 used\n"
         "\n[vexaron] queen value  = 2000\n"},
        {"* pawn_value abc", ""},  // no digits: 0, which the file may give a piece
        {"* time_adjust 150",
         "\n[vexaron] time_adjust 150 is out of range 0-99: 99 used\n"
         "\n[vexaron] time adjust  = 99\n"},
        {"* time_adjust -4", "\n[vexaron] time_adjust -4 is out of range 0-99: 0 used\n"},
        {"* move_overhead 9000",
         "\n[vexaron] move_overhead 9000 is out of range 0-5000: 5000 used\n"
         "\n[vexaron] move overhead = 5000 ms\n"},
        {"* threads 0",
         "\n[vexaron] threads 0 is out of range 1-256: 1 used\n"
         "\n[vexaron] threads = 1\n"},
        {"* use_hashsize 200",  // unsupported sizes keep their own answer
         "\n[vexaron] using hashsize 200mb selected\n[vexaron] hash size selected not supported\n"
         "[vexaron] using default 32mb hash size\n"},
        {"* played_engine 7", "\n[vexaron] played engine on\n"},
    };
    for (const Case& c : cases) {
        testing_support::ResetEngineState();
        const std::string out = CaptureOutput([&] { ReadSettingsText(c.entry, "vexaron.ini"); });
        EXPECT_EQ(out, "\nvexaron.ini found. Loading values....   \n\n" + std::string(c.echo) +
                           "\ndone. \n\n")
            << c.entry;
    }
    testing_support::ResetEngineState();
}

TEST(SettingsTable, TheCheckedInDocumentsAreTheTablesOwn) {
    const std::string source = VEXARON_SOURCE_DIR;
    EXPECT_EQ(ReadAll(source + "/vexaron.ini.example"), Written(WriteSettingsExample))
        << "run: vexaron-settings-docs example > vexaron.ini.example";
    const std::string readme = ReadAll(source + "/README.md");
    const size_t begin = readme.find(kReadmeTableBegin);
    const size_t end = readme.find(kReadmeTableEnd);
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(readme.substr(begin, end + strlen(kReadmeTableEnd) + 1 - begin),
              Written(WriteSettingsReadmeTable))
        << "run: vexaron-settings-docs readme README.md";
    // Every key is in both, and the example file loads to the built-in values.
    const std::string example = ReadAll(source + "/vexaron.ini.example");
    for (const SettingKey& k : kSettingKeys) {
        EXPECT_NE(example.find("\n* " + std::string(k.key) + " "), std::string::npos) << k.key;
        EXPECT_NE(readme.find("| `" + std::string(k.key) + "` |"), std::string::npos) << k.key;
    }
    testing_support::ResetEngineState();
    const Settings builtIn = settings;
    CaptureOutput([&] { ReadSettingsText(example.c_str(), "vexaron.ini.example"); });
    settings.fileFound = builtIn.fileFound;
    settings.castlingIncentiveWrites = builtIn.castlingIncentiveWrites;
    settings.lastUseResign = builtIn.lastUseResign;
    EXPECT_EQ(settings.playedEngineNamed, 1);  // the file names it: UCI keeps its 0
    settings.playedEngineNamed = builtIn.playedEngineNamed;
    EXPECT_EQ(memcmp(&settings, &builtIn, sizeof settings), 0);
    testing_support::ResetEngineState();
}
