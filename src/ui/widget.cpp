#include "ui/widget.h"

#include <allegro.h>
#include <alleggl.h>
#include <utility>

#include "platform/controls.h"
#include "platform/keynames.h"
#include "platform/settings.h"
#include "ui/global.h"

namespace {
// Menus draw at eye depth 2, where -1..1 fills the window both ways.
const float kMenuZ = -2.0f;

// The Controls screen's columns, from the row's x: the action's name
// takes the first, its two keys the others.
const float kFirstKeyColumn = 0.55f;
const float kSecondKeyColumn = 1.15f;
const char* const kWaitingText = "<press a key>";
// An empty place for a second key, when chosen.
const char* const kEmptyPlace = "<->";
// An action without keys cannot be played: its first place says so, in a
// colour that stands out from both the focused and the other rows.
const char* const kNoKeyText = "(none)";

int LabelColour(bool focused)
{
    return focused ? makecol(255, 255, 0) : makecol(255, 255, 255);
}

int WarningColour()
{
    return makecol(255, 64, 64);
}

void DrawText(FONT* font, float x, float y, int colour, const std::string& text)
{
    allegro_gl_printf(font, x, y, kMenuZ, colour, "%s", Translate(text).c_str());
    // allegro_gl_printf leaves its colour behind; the next thing drawn
    // must not be tinted by it.
    glColor4f(1, 1, 1, 1);
}

void DrawLabel(FONT* font, float x, float y, bool focused, const std::string& text)
{
    DrawText(font, x, y, LabelColour(focused), text);
}
}  // namespace

Widget::Widget(std::string name) : name(std::move(name)) {}

Widget::~Widget() = default;

Link::Link(std::string name, float x, float y, FONT* font)
    : Widget(std::move(name)), focused(false), x(x), y(y), font(font)
{
}

Link::~Link() = default;

void Link::Render()
{
    DrawLabel(font, x, y, focused, name);
}

bool Link::GetFocus()
{
    focused = true;
    return true;
}

void Link::LoseFocus()
{
    focused = false;
}

void Link::Right() {}

void Link::Left() {}

bool Link::Select()
{
    return true;
}

Text::Text(std::string name, float x, float y, FONT* font) : Link(std::move(name), x, y, font) {}

Text::~Text() = default;

bool Text::GetFocus()
{
    return false;
}

Slider::Slider(std::string name, float x, float y, int minValue, int maxValue, FONT* font)
    : Widget(std::move(name)),
      x(x),
      y(y),
      minValue(minValue),
      maxValue(maxValue),
      // Shown as stored, even out of range: the first step pulls it in.
      value(ReadStoredSetting(this->name.c_str())),
      focused(false),
      font(font)
{
}

Slider::~Slider()
{
    WriteSetting(name.c_str(), value);
}

void Slider::Render()
{
    allegro_gl_printf(font, x, y, kMenuZ, LabelColour(focused), "%s: <%d>", Translate(name).c_str(),
                      value);
    glColor4f(1, 1, 1, 1);
}

bool Slider::GetFocus()
{
    focused = true;
    return true;
}

void Slider::LoseFocus()
{
    focused = false;
}

// Each step clamps only against the bound it moves toward, so a value
// edited out of range is drawn as stored and the first step toward the
// range pulls it in. Comparing before stepping keeps an edited INT_MAX
// from overflowing.
void Slider::Right()
{
    value = value < maxValue ? value + 1 : maxValue;
}

void Slider::Left()
{
    value = value > minValue ? value - 1 : minValue;
}

bool Slider::Select()
{
    return false;
}

Command::Command(std::string name, float x, float y, FONT* font, std::function<void()> action)
    : Link(std::move(name), x, y, font), action(std::move(action))
{
}

Command::~Command() = default;

bool Command::Select()
{
    action();
    return false;
}

KeyBinding::KeyBinding(std::string name, int index, KeyBindings& bindings, float x, float y, FONT* font)
    : Link(std::move(name), x, y, font), index(index), bindings(bindings), waiting(false), place(0)
{
}

KeyBinding::~KeyBinding() = default;

void KeyBinding::Render()
{
    DrawLabel(font, x, y, focused, name);
    const float columns[kKeysPerAction] = {x + kFirstKeyColumn, x + kSecondKeyColumn};
    const auto& keys = bindings.keys[index];
    for (int k = 0; k < kKeysPerAction; ++k) {
        // The place being changed asks for its key; the other keeps its own.
        if (waiting && k == place) {
            DrawLabel(font, columns[k], y, focused, kWaitingText);
            continue;
        }
        if (!keys[k] && k == 0) {
            std::string text = focused && k == place ? std::string("<") + kNoKeyText + ">" : kNoKeyText;
            DrawText(font, columns[k], y, WarningColour(), text);
            continue;
        }
        std::string label = keys[k] ? KeyLabel(keys[k]) : std::string();
        if (focused && k == place)
            label = label.empty() ? kEmptyPlace : "<" + label + ">";
        if (!label.empty())
            DrawLabel(font, columns[k], y, focused, label);
    }
}

// The second place is there to choose once the first holds a key: keys
// always fill the first place first.
void KeyBinding::Right()
{
    if (bindings.keys[index][0])
        place = kKeysPerAction - 1;
}

void KeyBinding::Left()
{
    place = 0;
}

bool KeyBinding::Select()
{
    waiting = true;
    return false;
}

bool KeyBinding::WaitsForKey() const
{
    return waiting;
}

void KeyBinding::TakeKey(int scancode)
{
    waiting = false;
    // Escape keeps what was there; it opens the pause menu in play.
    if (scancode <= 0 || scancode == KEY_ESC || !KeyName(scancode)[0])
        return;
    bindings.Bind(index, place, scancode);
    // Taking the key off the first place may have moved a second one up.
    if (!bindings.keys[index][place])
        place = 0;
}

Choice::Choice(std::string name, std::vector<std::string> values, int& chosen, float x, float y, FONT* font)
    : Widget(std::move(name)), values(std::move(values)), chosen(chosen), x(x), y(y), focused(false), font(font)
{
}

Choice::~Choice() = default;

void Choice::Render()
{
    std::string value = chosen >= 0 && chosen < static_cast<int>(values.size()) ? values[chosen] : std::string();
    DrawLabel(font, x, y, focused, name + ": <" + value + ">");
}

bool Choice::GetFocus()
{
    focused = true;
    return true;
}

void Choice::LoseFocus()
{
    focused = false;
}

void Choice::Right()
{
    if (chosen < static_cast<int>(values.size()) - 1)
        ++chosen;
}

void Choice::Left()
{
    if (chosen > 0)
        --chosen;
}

bool Choice::Select()
{
    chosen = chosen + 1 < static_cast<int>(values.size()) ? chosen + 1 : 0;
    return false;
}
