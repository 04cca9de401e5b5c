#pragma once

#include "Facetta/LayoutViews/GSViewSizing.h"
#include "Platform/Gui/Lists/Browser.h"

#include <optional>

// The markup's column browser: its columns are GSBrowserMatrix (or a subclass) by default, and a
// double click with Shift or with Control held sends an action of its own (the matrix as sender)
// to the browser's target instead of the plain double action. Its minimum size for the layout is
// what the markup gave; it has no expandability of its own (its tag's alignment decides).
class GSBrowser : public Browser, public GSSizedView {
    OBJECT_CLASS(GSBrowser)
public:
    GSBrowser();
    explicit GSBrowser(Rect frame);
    ~GSBrowser() override;

    void setMinSize(Size size) { minSize_ = size; }
    Size minimumSizeForContent() override { return minSize_; }

    std::optional<Selector> shiftDoubleAction() const { return shiftDoubleAction_; }
    void setShiftDoubleAction(std::optional<Selector> action) { shiftDoubleAction_ = action; }
    std::optional<Selector> controlDoubleAction() const { return controlDoubleAction_; }
    void setControlDoubleAction(std::optional<Selector> action) { controlDoubleAction_ = action; }

private:
    Size minSize_ {};
    std::optional<Selector> shiftDoubleAction_;
    std::optional<Selector> controlDoubleAction_;
};
