// One menu screen: widgets drawn together and navigated with the keyboard.
#pragma once

#include <string>
#include <vector>

class Widget;

class Dialog {
public:
    Dialog();
    ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // The dialog does not own the widget; it must outlive the dialog's use.
    // The order of adding is both the drawing and the navigation order.
    void AddWidget(Widget* widget);

    // Takes over the window and keyboard until a widget that ends the
    // dialog is selected (false) or Escape is pressed or the window is
    // closed (true). An empty dialog returns false at once.
    bool Run();

    // The stored name of the widget that held the focus when Run ended.
    std::string Last() const;

private:
    std::vector<Widget*> widgets;
    int focusIndex;
};
