/*
 * Checks that Translate gives back the text unchanged while g_english is set and with a to z in
 * capitals otherwise, leaving its argument alone in both cases.
 */
#include <gtest/gtest.h>

#include "ui/global.h"

namespace {

struct TranslateCase {
    const char* name;
    std::string text;
    std::string english;
    std::string other;
};

class TranslateTable : public ::testing::TestWithParam<TranslateCase> {
protected:
    // g_english is a global, so it outlives the test. TearDown runs even after a failed check, and
    // the next test starts in English again.
    void TearDown() override { g_english = true; }
};

TEST_P(TranslateTable, CapitalsOnlyOutsideEnglish)
{
    const TranslateCase& c = GetParam();
    std::string stored = c.text;

    g_english = true;
    EXPECT_EQ(Translate(stored), c.english);
    g_english = false;
    EXPECT_EQ(Translate(stored), c.other);
    // A second pass works on the stored text again, never on a result.
    EXPECT_EQ(Translate(stored), c.other);
    EXPECT_EQ(stored, c.text);
}

// In HighBytes only the t changes. It can stand directly behind \xa9 because a hex escape ends at
// the first character that is not a hex digit; a letter from a to f would join the escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, TranslateTable,
    ::testing::Values(
        TranslateCase{"Empty", "", "", ""},
        TranslateCase{"Label", "Options", "Options", "OPTIONS"},
        TranslateCase{"Slider", "Music: <5>", "Music: <5>", "MUSIC: <5>"},
        TranslateCase{"Title", "The Zombie Virus", "The Zombie Virus", "THE ZOMBIE VIRUS"},
        TranslateCase{"Message", "The stress got to you.", "The stress got to you.",
                      "THE STRESS GOT TO YOU."},
        TranslateCase{"NoLowerCase", "SELECT LANGUAGE:", "SELECT LANGUAGE:", "SELECT LANGUAGE:"},
        // The bytes just outside a..z: '`' (0x60) and '{' (0x7B).
        TranslateCase{"AlphabetEdges", "`az{", "`az{", "`AZ{"},
        // Latin-1 and UTF-8 letters stay as they are.
        TranslateCase{"HighBytes", "\xe4\xf6\xfc \xc3\xa9t\xff", "\xe4\xf6\xfc \xc3\xa9t\xff",
                      "\xe4\xf6\xfc \xc3\xa9T\xff"}),
    [](const ::testing::TestParamInfo<TranslateCase>& info) { return std::string(info.param.name); });

}  // namespace
