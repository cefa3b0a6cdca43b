// Settings value conversion, hash sizes, and the effect and echo of each key.
#include <gtest/gtest.h>

#include <climits>

#include "settings/settings.h"
#include "support/support.h"

using testing_support::CaptureOutput;

TEST(SettingsValue, ConvertsLikeTheLoader) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"90", 90},         {"  -12", -12},       {"+7", 7},          {"12abc", 12},
        {"abc", 0},         {"", 0},              {"-", 0},           {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX}, {"-2147483648", INT32_MIN}, {"-99999999999999999999", INT32_MIN},
        {"99999999999999999999999999", INT32_MAX}, {"007", 7},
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
    EXPECT_EQ(CaptureOutput([] { ApplySetting("pawn_value", "90"); }), "\n[vexaron] pawn value   = 90\n");
    EXPECT_EQ(settings.pawnValue, 90);
    EXPECT_EQ(CaptureOutput([] { ApplySetting("castling_incentive", "0"); }), "");
    EXPECT_EQ(settings.castlingIncentive, 0);
    EXPECT_EQ(CaptureOutput([] { ApplySetting("use_hashsize", "22"); }), "\n[vexaron] using hashsize 22mb selected\n");
    EXPECT_EQ(settings.requestedTtBits, 20);
    EXPECT_EQ(settings.memoryCommandAllowed, 0);
    EXPECT_EQ(CaptureOutput([] { ApplySetting("use_hashsize", "64"); }),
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
    EXPECT_EQ(CaptureOutput([] { ApplySetting("use_resign", "1"); }), "\n[vexaron] using resign selected\n");
    EXPECT_EQ(CaptureOutput([] { ApplySetting("resign_score", "900"); }), "\n[vexaron] resign score = -900 (default)\n");
    EXPECT_EQ(settings.concedeScore, 9000);
    EXPECT_EQ(CaptureOutput([] { ApplySetting("resign_count", "3"); }), "\n[vexaron] resign count = 3 (default)\n");
    EXPECT_EQ(CaptureOutput([] { ApplySetting("time_adjust", "70"); }), "\n[vexaron] time adjust  = 70 (default)\n");
    EXPECT_EQ(settings.timeAdjust, 70);
    // Flags are never cleared by a load.
    CaptureOutput([] { ApplySetting("use_resign", "0"); });
    EXPECT_EQ(settings.useResign, 1);
}
