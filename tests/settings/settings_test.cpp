// Settings value conversion, hash sizes, and the effect and echo of each key.
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "support/support.h"

using testing_support::CaptureOutput;

TEST(SettingsValue, ConvertsLikeTheLoader) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"90", 90},
        {"  -12", -12},
        {"+7", 7},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-99999999999999999999", INT32_MIN},
        {"99999999999999999999999999", INT32_MAX},
        {"007", 7},
    };
    for (const Case& c : cases) EXPECT_EQ(ConvertSettingValue(c.text), c.value) << c.text;
}

TEST(SettingsValue, HashSizesMapToBits) {
    const long sizes[] = {3, 6, 12, 22, 32, 82, 164, 64, 0, -3};
    const int bits[] = {16, 17, 18, 20, 19, 22, 23, 0, 0, 0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(HashSizeBits(sizes[i]), bits[i]) << sizes[i];
}

TEST(ApplySetting, EchoesAndStores) {
    testing_support::ResetEngineState();
    EXPECT_EQ(CaptureOutput([] { ApplySetting("pawn_value", "90"); }),
              "\n[vexaron] pawn value   = 90\n");
    EXPECT_EQ(settings.pawnValue, 90);
    EXPECT_EQ(CaptureOutput([] { ApplySetting("castling_incentive", "0"); }), "");
    EXPECT_EQ(settings.castlingIncentive, 0);
    EXPECT_EQ(CaptureOutput([] { ApplySetting("use_hashsize", "22"); }),
              "\n[vexaron] using hashsize 22mb selected\n");
    EXPECT_EQ(settings.requestedTtBits, 20);
    EXPECT_EQ(settings.memoryCommandAllowed, 0);
    EXPECT_EQ(
        CaptureOutput([] { ApplySetting("use_hashsize", "64"); }),
        "\n[vexaron] using hashsize 64mb selected\n[vexaron] hash size selected not supported\n"
        "[vexaron] using default 32mb hash size\n");
    EXPECT_EQ(settings.requestedTtBits, 20);
    EXPECT_EQ(CaptureOutput([] { ApplySetting("Pawn_Value", "5"); }), "");
    EXPECT_EQ(settings.pawnValue, 90);
    // A key the file did not contain keeps its value.
    EXPECT_EQ(CaptureOutput([] { ApplySetting("pawn_value", nullptr); }), "");
    EXPECT_EQ(settings.pawnValue, 90);
}

TEST(ApplySetting, ResignScoreNeedsUseResignFirst) {
    testing_support::ResetEngineState();
    EXPECT_EQ(CaptureOutput([] { ApplySetting("resign_score", "500"); }), "");
    EXPECT_EQ(settings.concedeScore, 900);
    EXPECT_EQ(CaptureOutput([] { ApplySetting("resign_count", "4"); }), "");
    EXPECT_EQ(settings.resignCount, 4);
    EXPECT_EQ(CaptureOutput([] { ApplySetting("use_resign", "1"); }),
              "\n[vexaron] using resign selected\n");
    EXPECT_EQ(CaptureOutput([] { ApplySetting("resign_score", "900"); }),
              "\n[vexaron] resign score = -900 (default)\n");
    EXPECT_EQ(settings.concedeScore, 9000);
    EXPECT_EQ(CaptureOutput([] { ApplySetting("resign_count", "3"); }),
              "\n[vexaron] resign count = 3 (default)\n");
    EXPECT_EQ(CaptureOutput([] { ApplySetting("time_adjust", "70"); }),
              "\n[vexaron] time adjust  = 70 (default)\n");
    EXPECT_EQ(settings.timeAdjust, 70);
    // Flags are never cleared by a load.
    CaptureOutput([] { ApplySetting("use_resign", "0"); });
    EXPECT_EQ(settings.useResign, 1);
}

TEST(ApplySetting, EveryKeyWritesItsOwnValueAndNothingElse) {
    // Each key with a value of 7 (flags with 1): exactly the named field changes.
    const struct {
        const char* key;
        int32_t Settings::*field;
        int32_t value;
    } cases[] = {
        {"use_bookthinker", &Settings::useBookthinker, 1},
        {"pawn_value", &Settings::pawnValue, 7},
        {"knight_value", &Settings::knightValue, 7},
        {"bishop_value", &Settings::bishopValue, 7},
        {"rook_value", &Settings::rookValue, 7},
        {"queen_value", &Settings::queenValue, 7},
        {"king_value", &Settings::kingValue, 7},
        {"pawn_value_endgame", &Settings::pawnValueEndgame, 7},
        {"knight_value_endgame", &Settings::knightValueEndgame, 7},
        {"bishop_value_endgame", &Settings::bishopValueEndgame, 7},
        {"rook_value_endgame", &Settings::rookValueEndgame, 7},
        {"queen_value_endgame", &Settings::queenValueEndgame, 7},
        {"king_value_endgame", &Settings::kingValueEndgame, 7},
        {"castling_incentive", &Settings::castlingIncentive, 7},
        {"time_adjust", &Settings::timeAdjust, 7},
        {"use_draw_offer", &Settings::useDrawOffer, 1},
        {"use_insuf_draw", &Settings::useInsufDraw, 1},
        {"use_three_fold_rep", &Settings::useThreeFoldRep, 1},
        {"use_fifty_move_rule", &Settings::useFiftyMoveRule, 1},
        {"Use_New", &Settings::useNew, 7},
        {"Use_Big1", &Settings::useBig1, 7},
        {"Use_BigAll", &Settings::useBigAll, 7},
        {"Use_Deep", &Settings::useDeep, 7},
        {"Use_Old", &Settings::useOld, 7},
        {"show_hash_stats", &Settings::showHashStats, 7},
        {"resign_count", &Settings::resignCount, 7},
    };
    for (const auto& c : cases) {
        testing_support::ResetEngineState();
        Settings expected = settings;
        expected.*c.field = c.value;
        // Setting the incentive is counted: a raised incentive gives way to a value set after it.
        if (c.field == &Settings::castlingIncentive) ++expected.castlingIncentiveWrites;
        const std::string text = std::to_string(c.value);
        CaptureOutput([&] { ApplySetting(c.key, text.c_str()); });
        EXPECT_EQ(memcmp(&settings, &expected, sizeof settings), 0) << c.key;
        EXPECT_EQ(settings.*c.field, c.value) << c.key;
    }
}

TEST(SettingOptions, ListTheKeysWithTheirValuesAndRanges) {
    settings = Settings{};
    SettingOption options[kSettingsKeyCount];
    ASSERT_EQ(ListSettingOptions(options), kSettingsKeyCount);
    const struct {
        const char* name;
        bool check;
        int32_t value, min, max;
    } expected[] = {
        {"use_resign", true, 0, 0, 1},        {"pawn_value", false, 80, 1, 1000},
        {"Use_Big1", true, 1, 0, 1},          {"castling_incentive", false, 40, 0, 1000},
        {"time_adjust", false, 76, 0, 99},    {"resign_score", false, 90, 0, 1000},
        {"use_hashsize", false, 0, 0, 164},   {"king_value_endgame", false, 3200, 1, 5000},
        {"queen_value", false, 900, 1, 2000}, {"threads", false, 1, 1, 256}};
    for (const auto& e : expected) {
        const SettingOption* found = nullptr;
        for (const SettingOption& o : options)
            if (!strcmp(o.name, e.name)) found = &o;
        ASSERT_NE(found, nullptr) << e.name;
        EXPECT_EQ(found->check, e.check) << e.name;
        EXPECT_EQ(found->value, e.value) << e.name;
        EXPECT_EQ(found->min, e.min) << e.name;
        EXPECT_EQ(found->max, e.max) << e.name;
    }
}

TEST(SettingOptions, SetValuesWithinTheirRangesAndOutlastALoad) {
    settings = Settings{};
    testing_support::CaptureOutput([] {
        EXPECT_TRUE(SetSettingOption("resign_score", "50"));  // no use_resign needed
        EXPECT_EQ(settings.concedeScore, 500);
        EXPECT_TRUE(SetSettingOption("use_three_fold_rep", "1"));
        EXPECT_TRUE(SetSettingOption("time_adjust", "60"));
        EXPECT_FALSE(SetSettingOption("pawn_value", "0"));  // the evaluation divides by it
        EXPECT_FALSE(SetSettingOption("time_adjust", "100"));
        EXPECT_FALSE(
            SetSettingOption("Pawn_Value", "90"));  // names are case-sensitive, as in the file
        EXPECT_FALSE(SetSettingOption("pawn_value", "many"));
        EXPECT_EQ(settings.pawnValue, 80);
        EXPECT_FALSE(SetSettingOption("threads", "0"));
        EXPECT_FALSE(SetSettingOption("threads", "257"));
        EXPECT_TRUE(SetSettingOption("threads", "8"));
        EXPECT_EQ(settings.threads, 8);
        // A load sets time_adjust to 0; the options come back after it.
        ReadSettings(nullptr, "vexaron.ini");
        EXPECT_EQ(settings.timeAdjust, 0);
        ReapplySettingOptions();
        EXPECT_EQ(settings.timeAdjust, 60);
        EXPECT_EQ(settings.useThreeFoldRep, 1);
        // A check box clears its flag, which the file never does.
        EXPECT_TRUE(SetSettingOption("use_three_fold_rep", "0"));
        EXPECT_EQ(settings.useThreeFoldRep, 0);
        // The table size follows the file's sizes, and may change again, unless the command
        // line or the file fixed it.
        EXPECT_TRUE(SetSettingOption("use_hashsize", "82"));
        EXPECT_EQ(settings.requestedTtBits, 22);
        EXPECT_TRUE(SetSettingOption("use_hashsize", "3"));
        EXPECT_EQ(settings.requestedTtBits, 16);
        settings.memoryCommandAllowed = 0;
        EXPECT_FALSE(SetSettingOption("use_hashsize", "82"));
        EXPECT_EQ(settings.requestedTtBits, 16);
    });
    settings = Settings{};
}
