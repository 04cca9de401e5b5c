#pragma once

#include "Facetta/LayoutViews/GSViewSizing.h"
#include "Platform/Gui/Controls/ImageView.h"

// A titled box around one client view (its content view). It is as small as its client allows
// and, unless its resizability is set by hand, grows where the client can.
class GSBox : public Box, public GSSizedView {
    OBJECT_CLASS(GSBox)
public:
    GSBox();

    View* clientView() const { return contentView(); }
    void setClientView(View* view) { setContentView(view); }
    bool isResizable() const noexcept { return resizable_; }
    // Overrides what the client view answers, in both directions.
    void setResizable(bool resizable) noexcept;
    void setupKeyViewChain();

    // The box around the client at its minimum size when the client knows one, else around the
    // client as it is (what fitting gives), computed without moving anything. Cached until
    // invalidated.
    Size minimumSizeForContent() override;
    // Always answers: the resizability set by hand, else the client's own answer, else no.
    std::optional<bool> expandabilityInDirection(int direction) override;
    void invalidateMinimumSizeForContent() override;
    void sizeToFitContent() override { sizeToFit(); }

private:
    Size minimumSizeForContent_;
    bool minimumSizeForContentValid_ = false;
    bool resizable_ = false;
    bool resizabilityManuallySet_ = false;
};

// A content view that takes the size of its first subview.
class GSMarkupBoxContentView : public View {
    OBJECT_CLASS(GSMarkupBoxContentView)
public:
    View* firstSubview() const;
    // The first subview's frame size (50 by 50 without subview), its subviews left where they are.
    void sizeToFit();
};
