// The menu widgets: named items that draw themselves with a GL font and
// react to focus, left, right and select. A widget's name is both its
// label and its identity: the menus compare it to find what was chosen.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct FONT;
struct KeyBindings;

class Widget {
public:
    explicit Widget(std::string name);
    virtual ~Widget();
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    virtual void Render() = 0;
    // True when the widget took the focus; false means navigation skips it.
    virtual bool GetFocus() = 0;
    virtual void LoseFocus() = 0;
    virtual void Right() = 0;
    virtual void Left() = 0;
    // True when choosing the widget ends the dialog.
    virtual bool Select() = 0;
    // True while the widget waits for a key of its own (a row of the
    // Controls screen, once selected): the dialog then hands it the next
    // key pressed, whatever it is, 0 if the window was closed meanwhile.
    virtual bool WaitsForKey() const { return false; }
    virtual void TakeKey(int) {}

    // The stored name, never the translated label.
    const std::string& Name() const { return name; }

protected:
    std::string name;
};

// A button: selecting it ends the dialog. Positions are menu units, -1 to 1
// across the window; the font belongs to the screen that made the widget.
class Link : public Widget {
public:
    Link(std::string name, float x, float y, FONT* font);
    ~Link() override;

    void Render() override;
    bool GetFocus() override;
    void LoseFocus() override;
    void Right() override;
    void Left() override;
    bool Select() override;

    bool Focused() const { return focused; }

protected:
    bool focused;
    float x;
    float y;
    FONT* font;
};

// A caption: drawn like a button but never focused.
class Text : public Link {
public:
    Text(std::string name, float x, float y, FONT* font);
    ~Text() override;

    bool GetFocus() override;
};

// A settings slider: reads the setting called `name` when made and writes
// it back when destroyed, so destroying it is what saves the choice.
class Slider : public Widget {
public:
    Slider(std::string name, float x, float y, int minValue, int maxValue, FONT* font);
    ~Slider() override;

    void Render() override;
    bool GetFocus() override;
    void LoseFocus() override;
    void Right() override;
    void Left() override;
    bool Select() override;

    int Value() const { return value; }
    bool Focused() const { return focused; }

private:
    float x;
    float y;
    int minValue;
    int maxValue;
    int value;
    bool focused;
    FONT* font;
};

// An entry that does something and keeps the screen: selecting it runs
// `action` and the dialog goes on.
class Command : public Link {
public:
    Command(std::string name, float x, float y, FONT* font, std::function<void()> action);
    ~Command() override;

    bool Select() override;

private:
    std::function<void()> action;
};

// One action's keys on the Controls screen: its name, then its two keys
// in columns. Left and Right choose one of the two places, select waits
// for the key to put there, asking for it in that place; Escape then keeps
// the key that was there. An action without keys shows so in red. A
// key taken leaves the action it had (the bindings are shared by every
// row of the screen, and each row draws them as they are). It takes the
// focus as a button does.
class KeyBinding : public Link {
public:
    KeyBinding(std::string name, int index, KeyBindings& bindings, float x, float y, FONT* font);
    ~KeyBinding() override;

    void Render() override;
    void Right() override;
    void Left() override;
    bool Select() override;
    bool WaitsForKey() const override;
    void TakeKey(int scancode) override;

private:
    int index;
    KeyBindings& bindings;
    bool waiting;
    int place;  // which of the two keys Left and Right chose
};

// One of a few named values, shown as "Name: <value>": Left and Right
// step through them, select steps on and wraps round. The value lives in
// the screen that made the widget.
class Choice : public Widget {
public:
    Choice(std::string name, std::vector<std::string> values, int& chosen, float x, float y, FONT* font);
    ~Choice() override;

    void Render() override;
    bool GetFocus() override;
    void LoseFocus() override;
    void Right() override;
    void Left() override;
    bool Select() override;

private:
    std::vector<std::string> values;
    int& chosen;
    float x;
    float y;
    bool focused;
    FONT* font;
};
