// The settings file loader: entries, echo lines, missing keys, repeated loads and long words.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "settings/settings.h"
#include "support/support.h"

using testing_support::CaptureOutput;

namespace {

// A temporary folder holding one settings file; removed with the object.
class SettingsFile {
   public:
    // Each object gets its own folder, but no file yet: until Write is called, a load meets a
    // missing file. A failure here is reported with ADD_FAILURE because the fatal ASSERT macros
    // return from the function, which a constructor does not allow.
    SettingsFile() : folder_(testing_support::MakeTempFolder("vexaron-settings")) {
        if (folder_.empty()) ADD_FAILURE() << "cannot make a temporary folder";
        path_ = folder_ + "/vexaron.ini";
    }
    // An empty folder_ means that none was made, so there is nothing to remove and the failure
    // already reported is not doubled.
    ~SettingsFile() {
        if (!folder_.empty() && !testing_support::RemoveFolder(folder_))
            ADD_FAILURE() << "cannot remove " << folder_;
    }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a following Load reads it. Truncation makes a second Write replace the earlier
    // entries instead of adding to them.
    void Write(const std::string& content) { std::ofstream(path_, std::ios::trunc) << content; }
    // Loads the file and returns what the loader printed.
    std::string Load() const {
        return CaptureOutput([this] { LoadSettings(path_.c_str()); });
    }
    const std::string& path() const { return path_; }
    // The loader echoes the path it was given, so the expected text is built from path_, whose
    // folder is made anew for each object.
    std::string Found() const { return "\n" + path_ + " found. Loading values....   \n\n"; }
    std::string Missing() const {
        return "\nNo " + path_ + " file found - setting internal default values.\n\n";
    }

   private:
    std::string folder_;
    std::string path_;
};

// Closes the output of a load that found its file; the text for a missing file ends without it.
const char* const kDone = "\ndone. \n\n";

}  // namespace

TEST(LoadSettings, AppliesEntriesInFileOrderAndEchoesThem) {
    testing_support::ResetEngineState();
    SettingsFile file;
    // A star starts an entry wherever it stands, so rook_value is read from the middle of the last
    // line, after the unknown key hello has taken world as its value. Keys are matched with their
    // case: Pawn_Value changes nothing and pawn_value stays 90.
    file.Write(
        "Vexaron settings: text without a star is skipped, pawn_value 5\n"
        "* resign_score 500\n"
        "* use_resign 1\n"
        "* resign_count 4\n"
        "* time_adjust 70\n"
        "* use_hashsize 64\n"
        "* pawn_value 90 knight_value 5 is skipped\n"
        "* Pawn_Value 5\n"
        "* castling_incentive 0\n"
        "* Use_Big1 0\n"
        "* Use_Deep 1\n"
        "* queen_value_endgame 950\n"
        "* use_draw_offer 1\n"
        "* hello world * rook_value 450\n");
    const std::string out = file.Load();
    EXPECT_EQ(out, file.Found() +
                       "\n[vexaron] using resign selected\n"
                       "\n[vexaron] resign count = 4\n"
                       "\n[vexaron] time adjust  = 70 (default)\n"
                       "\n[vexaron] using hashsize 64mb selected\n"
                       "[vexaron] hash size selected not supported\n"
                       "[vexaron] using default 32mb hash size\n"
                       "\n[vexaron] pawn value   = 90\n"
                       "\n[vexaron] hashtable keep method = deep\n"
                       "\n[vexaron] end queen val  = 950\n"
                       "\n[vexaron] using offer-drw selected\n"
                       "\n[vexaron] rook value   = 450\n" +
                       kDone);
    // resign_score came before use_resign: it had no effect.
    EXPECT_EQ(settings.concedeScore, 900);
    EXPECT_EQ(settings.useResign, 1);
    EXPECT_EQ(settings.resignCount, 4);
    EXPECT_EQ(settings.timeAdjust, 70);
    // 64 is echoed as selected and then refused, which leaves no requested size and the memory
    // command allowed. An accepted size does the opposite: 32 gives 19 bits and a 0 in
    // memoryCommandAllowed.
    EXPECT_EQ(settings.requestedTtBits, 0);
    EXPECT_EQ(settings.memoryCommandAllowed, 1);
    EXPECT_EQ(settings.pawnValue, 90);
    EXPECT_EQ(settings.knightValue, 310);
    EXPECT_EQ(settings.castlingIncentive, 0);
    // This entry prints no echo, so only the field shows that it was applied: after a reset it is
    // 1.
    EXPECT_EQ(settings.useBig1, 0);
    EXPECT_EQ(settings.useDeep, 1);
    EXPECT_EQ(settings.queenValueEndgame, 950);
    EXPECT_EQ(settings.useDrawOffer, 1);
    EXPECT_EQ(settings.rookValue, 450);
}

TEST(LoadSettings, KeysNotInTheFileKeepTheirValues) {
    testing_support::ResetEngineState();
    // These values differ from those a reset gives (pawnValue would be 80), so a loader that
    // restored defaults before reading would be noticed.
    settings.pawnValue = 123;
    settings.useNew = 1;
    settings.resignCount = 7;
    SettingsFile file;
    file.Write("* bishop_value 333\n");
    EXPECT_EQ(file.Load(), file.Found() + "\n[vexaron] bishop value = 333\n" + kDone);
    EXPECT_EQ(settings.bishopValue, 333);
    EXPECT_EQ(settings.pawnValue, 123);
    EXPECT_EQ(settings.kingValue, 3200);
    EXPECT_EQ(settings.useNew, 1);
    EXPECT_EQ(settings.useBig1, 1);
    EXPECT_EQ(settings.resignCount, 7);
    EXPECT_EQ(settings.concedeScore, 900);
    // Every load starts from no time adjustment.
    EXPECT_EQ(settings.timeAdjust, 0);
}

TEST(LoadSettings, NoFileChangesNothingButTheTimeAdjustment) {
    testing_support::ResetEngineState();
    settings.pawnValue = 95;
    settings.requestedTtBits = 17;
    SettingsFile file;  // the folder exists, the file does not
    EXPECT_EQ(file.Load(), file.Missing());
    EXPECT_EQ(settings.pawnValue, 95);
    EXPECT_EQ(settings.requestedTtBits, 17);
    EXPECT_EQ(settings.timeAdjust, 0);

    // A folder of that name is no settings file either.
    ASSERT_TRUE(std::filesystem::create_directory(file.path()));
    // On some systems a directory can be opened for reading like a file, so a successful open
    // alone would not be enough to report the file as found.
    EXPECT_EQ(file.Load(), file.Missing());
    // This remove deletes a directory only when it is empty, so success also shows that the load
    // left nothing inside.
    EXPECT_TRUE(std::filesystem::remove(file.path()));
}

TEST(LoadSettings, RepeatedKeyIsAppliedTwiceAndTheLastValueStays) {
    testing_support::ResetEngineState();
    SettingsFile file;
    file.Write("* use_hashsize 22\n* use_hashsize 32\n* king_value 3000\n* king_value 3100\n");
    EXPECT_EQ(file.Load(), file.Found() +
                               "\n[vexaron] using hashsize 22mb selected\n"
                               "\n[vexaron] using hashsize 32mb selected\n"
                               "\n[vexaron] king value   = 3000\n"
                               "\n[vexaron] king value   = 3100\n" +
                               kDone);
    // 19 belongs to the second entry, 32; the 22 before it was echoed and then overwritten.
    EXPECT_EQ(settings.requestedTtBits, 19);
    EXPECT_EQ(settings.memoryCommandAllowed, 0);
    EXPECT_EQ(settings.kingValue, 3100);
}

// There is no reset between the two loads. The second Write drops use_resign from the file, so
// only the setting left by the first load can let resign_score through.
TEST(LoadSettings, UseResignOfAnEarlierLoadEnablesResignScore) {
    testing_support::ResetEngineState();
    SettingsFile file;
    file.Write("* use_resign 1\n");
    EXPECT_EQ(file.Load(), file.Found() + "\n[vexaron] using resign selected\n" + kDone);
    file.Write("* resign_score 500\n* resign_count 3\n");
    EXPECT_EQ(file.Load(), file.Found() +
                               "\n[vexaron] resign score = -500\n"
                               "\n[vexaron] resign count = 3 (default)\n" +
                               kDone);
    // The score is stored tenfold, 500 becoming 5000, while the echo shows it unscaled and negated
    // as -500.
    EXPECT_EQ(settings.concedeScore, 5000);
    EXPECT_EQ(settings.resignCount, 3);
}

TEST(LoadSettings, AnEntryIsAlwaysTheNextTwoWords) {
    testing_support::ResetEngineState();
    SettingsFile file;
    // The key without a value takes the next word, "*", as its value (0); the pawn_value
    // that follows is then outside any entry.
    file.Write("*castling_incentive\n* pawn_value 90\n*\tknight_value\n\n  305\n");
    // The star needs no space after it, and tabs or blank lines separate words as well as spaces
    // do, so knight_value still finds 305 two lines further down. The castling entry is applied
    // without an echo.
    EXPECT_EQ(file.Load(), file.Found() + "\n[vexaron] knight value = 305\n" + kDone);
    EXPECT_EQ(settings.castlingIncentive, 0);
    // 80 is the value after a reset: the 90 was passed over while the loader looked for the next
    // star.
    EXPECT_EQ(settings.pawnValue, 80);
    EXPECT_EQ(settings.knightValue, 305);
}

TEST(LoadSettings, LongWordsAreCutToTheirBuffers) {
    // Leading zeros make the word long without changing its number, so the parsed value tells how
    // many of the last two digits survived the cut at 3999 characters. With 3999 zeros both digits
    // are lost and 0 remains.
    struct Case {
        std::string value;
        int32_t pawnValue;
    } cases[] = {
        {std::string(3997, '0') + "12", 12},  // 3999 characters: kept whole
        {std::string(3998, '0') + "12", 1},   // 4000 characters: the last one is dropped
        {std::string(3999, '0') + "12", 0},
    };
    for (const Case& c : cases) {
        // Needed for each case, since a load keeps what the file does not set and a value from the
        // case before could hide a failure.
        testing_support::ResetEngineState();
        SettingsFile file;
        // After the value word the loader goes on with the next entry, not the cut-off rest.
        file.Write("* pawn_value " + c.value + " * rook_value 480\n");
        // A pawn value of 0 is stored but not echoed, so the third case expects no line for it,
        // yet a field of 0 and not the 80 of a reset.
        const std::string echo =
            c.pawnValue ? "\n[vexaron] pawn value   = " + std::to_string(c.pawnValue) + "\n" : "";
        EXPECT_EQ(file.Load(), file.Found() + echo + "\n[vexaron] rook value   = 480\n" + kDone)
            << c.value.size();
        EXPECT_EQ(settings.pawnValue, c.pawnValue) << c.value.size();
        EXPECT_EQ(settings.rookValue, 480);
    }

    // A key longer than 119 characters matches nothing, and its rest is not read as the value:
    // the next word ("*") is, so pawn_value is outside any entry.
    testing_support::ResetEngineState();
    SettingsFile file;
    file.Write("* " + std::string(150, 'k') + " * pawn_value 90 * knight_value 300\n");
    EXPECT_EQ(file.Load(), file.Found() + "\n[vexaron] knight value = 300\n" + kDone);
    EXPECT_EQ(settings.pawnValue, 80);
    EXPECT_EQ(settings.knightValue, 300);

    // A known key followed by more letters is another word.
    file.Write("* pawn_value" + std::string(200, 'x') + " 90\n");
    // Even cut to its buffer the key is longer than pawn_value, so this fails if keys are compared
    // by prefix only. The unknown key still uses up 90 as its value, without any echo.
    EXPECT_EQ(file.Load(), file.Found() + kDone);
    EXPECT_EQ(settings.pawnValue, 80);
}

// The recommended settings built into the engine are the sources' vexaron.ini, byte for byte,
// and read from memory they set every key exactly as the file read from disk does.
TEST(SettingsText, TheEmbeddedFileIsTheRecommendedOneAndReadsAsTheFile) {
    std::ifstream in(VEXARON_PLAYED_SETTINGS, std::ios::binary);
    ASSERT_TRUE(in) << VEXARON_PLAYED_SETTINGS;
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::string(kEmbeddedRecommendedSettings), file);

    SettingOption builtIn[kSettingsKeyCount], fromFile[kSettingsKeyCount],
        fromText[kSettingsKeyCount];
    testing_support::ResetEngineState();
    ListSettingOptions(builtIn);
    const std::string fileLog = CaptureOutput([] { LoadSettings(VEXARON_PLAYED_SETTINGS); });
    ListSettingOptions(fromFile);
    testing_support::ResetEngineState();
    const std::string textLog = CaptureOutput(
        [] { ReadSettingsText(kEmbeddedRecommendedSettings, VEXARON_PLAYED_SETTINGS); });
    ListSettingOptions(fromText);
    EXPECT_EQ(textLog, fileLog);
    int differing = 0;
    for (int i = 0; i < kSettingsKeyCount; ++i) {
        EXPECT_EQ(fromText[i].value, fromFile[i].value) << fromFile[i].name;
        if (fromFile[i].value != builtIn[i].value) ++differing;
    }
    EXPECT_GE(differing, 5);  // the file changes keys: the comparison is not of two defaults
    // Entries in a text: the same words, values, cut words and end as in a file.
    const struct {
        const char* text;
        int32_t moveOverhead, playedEngine;
    } cases[] = {{"* move_overhead 250 * played_engine 1", 250, 1},
                 {"notes * move_overhead\t75\n* played_engine", 75, 0},
                 {"", 0, 0},
                 {"* played_engine 1 * move_overhead", 0, 1}};
    for (const auto& c : cases) {
        testing_support::ResetEngineState();
        CaptureOutput([&] { ReadSettingsText(c.text, "vexaron.ini"); });
        EXPECT_EQ(settings.moveOverheadMs, c.moveOverhead) << c.text;
        EXPECT_EQ(settings.playedEngine, c.playedEngine) << c.text;
        EXPECT_EQ(settings.timeAdjust, 0) << c.text;  // as for a file without the entry
    }
    testing_support::ResetEngineState();
}
