#include "ui/widget.h"

#include <allegro.h>
#include <alleggl.h>
#include <utility>

#include "platform/settings.h"
#include "ui/global.h"

namespace {
// Menus draw at eye depth 2, where -1..1 fills the window both ways.
const float kMenuZ = -2.0f;

int LabelColour(bool focused)
{
    return focused ? makecol(255, 255, 0) : makecol(255, 255, 255);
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
    allegro_gl_printf(font, x, y, kMenuZ, LabelColour(focused), "%s", Translate(name).c_str());
    // allegro_gl_printf leaves its colour behind; the next thing drawn
    // must not be tinted by it.
    glColor4f(1, 1, 1, 1);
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
