// One menu screen's widgets, made with it and destroyed with it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/dialog.h"
#include "ui/widget.h"

class MenuScreen {
public:
    template <class W, class... Args>
    W* Add(Args&&... args)
    {
        owned.push_back(std::make_unique<W>(std::forward<Args>(args)...));
        W* widget = static_cast<W*>(owned.back().get());
        dialog.AddWidget(widget);
        return widget;
    }
    // False when the screen was left with Escape or by closing the window.
    bool Run() { return !dialog.Run(); }
    std::string Last() const { return dialog.Last(); }

private:
    // Declared first so the dialog goes before the widgets it points to.
    std::vector<std::unique_ptr<Widget>> owned;
    Dialog dialog;
};

