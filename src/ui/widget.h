// The menu widgets: named items that draw themselves with a GL font and
// react to focus, left, right and select. A widget's name is both its
// label and its identity: the menus compare it to find what was chosen.
#pragma once

#include <string>

struct FONT;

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
