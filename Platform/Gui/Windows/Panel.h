#pragma once

#include "Platform/Gui/Windows/Window.h"

// A window that serves another (an inspector, a dialog): it never becomes the main window, so the
// actions of its controls still reach the main window's chain.
class Panel : public Window {
    OBJECT_CLASS(Panel)
public:
    Panel(Rect contentRect, unsigned styleMask);

    bool canBecomeMainWindow() override { return false; }
    bool worksWhenModal() const { return worksWhenModal_; }
    void setWorksWhenModal(bool works) { worksWhenModal_ = works; }
    bool becomesKeyOnlyIfNeeded() const { return becomesKeyOnlyIfNeeded_; }
    void setBecomesKeyOnlyIfNeeded(bool only) { becomesKeyOnlyIfNeeded_ = only; }

private:
    bool worksWhenModal_ = false;
    bool becomesKeyOnlyIfNeeded_ = false;
};
