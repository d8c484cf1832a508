// The colour measure in tools/colourcheck.py types in the colours the game
// draws; this holds it to the game's own, so that a changed colour cannot
// leave the measure (and what docs/accessibility.md says of it) behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "platform/settings.h"
#include "render/renderer.h"
#include "sim/level.h"

namespace {

// "pair what r g b" lines, by "pair what".
std::map<std::string, Colour> MeasuredColours()
{
    std::map<std::string, Colour> colours;
    const std::string command = "python3 " SOURCE_DIR "/tools/colourcheck.py --colours";
    FILE* tool = popen(command.c_str(), "r");
    if (!tool)
        return colours;
    char line[256];
    while (fgets(line, sizeof line, tool)) {
        std::istringstream in(line);
        std::string pair, what;
        Colour c{-1, -1, -1};
        if (in >> pair >> what >> c.r >> c.g >> c.b)
            colours[pair + " " + what] = c;
    }
    EXPECT_EQ(pclose(tool), 0) << command;
    return colours;
}

void ExpectColour(const std::map<std::string, Colour>& measured, const std::string& name, Colour game)
{
    auto it = measured.find(name);
    ASSERT_NE(it, measured.end()) << "the tool measures no " << name;
    const float kPrinted = 1e-5f;  // the tool prints six decimals
    EXPECT_NEAR(it->second.r, game.r, kPrinted) << name;
    EXPECT_NEAR(it->second.g, game.g, kPrinted) << name;
    EXPECT_NEAR(it->second.b, game.b, kPrinted) << name;
}

TEST(ColourMeasure, MeasuresTheColoursTheGameDraws)
{
    const std::map<std::string, Colour> measured = MeasuredColours();
    EXPECT_EQ(measured.size(), 10u);
    for (bool apart : {false, true}) {
        SCOPED_TRACE(apart ? "the other pair" : "the usual pair");
        const std::string pair = apart ? "apart " : "usual ";
        Accessibility choices;
        choices.apartColours = apart;
        Level level;
        level.calmness = 1;
        // At a flash's start, as the tick that starts it leaves it.
        level.stressFlash = kFlashTicks;
        ExpectColour(measured, pair + "harm-tint", SceneTint(level, choices));
        level.stressFlash = 0;
        level.calmFlash = kFlashTicks;
        ExpectColour(measured, pair + "help-tint", SceneTint(level, choices));
        const Signals signals = Signals::Of(apart);
        ExpectColour(measured, pair + "harm-end", signals.harm);
        ExpectColour(measured, pair + "help-end", signals.help);
    }
    // The virus floor: the scene's grey, or the other pair's own tint at
    // the scene's grey.
    Level calm;
    calm.calmness = 1;
    ExpectColour(measured, "usual virus-tint", SceneTint(calm, Accessibility()));
    ExpectColour(measured, "apart virus-tint", Signals::Of(true).virus);
}

}  // namespace
