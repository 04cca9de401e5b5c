#pragma once

#include "Facetta/LayoutViews/GSViewSizing.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Gui/Views/View.h"

#include <memory>
#include <vector>

class GSBoxLayout;
class GSBoxViewInfo;
class GSMarkupTagObject;
class GSViewLayoutContent;

// Posted with a box as object after it moved to another window (or out of its window).
DECLARE_NOTIFICATION_NAME(GSViewDidMoveToWindowNotification);

// What horizontal and vertical boxes share: a flipped view that lines its child views up by its
// box layout, one entry per child in markup order. A frame change lays the children out (the box
// keeps the size the layout answers); children are not autoresized.
//
// The box owns its layout, the entries' contents and, through them, the child views.
class GSBoxView : public View, public GSSizedView {
    OBJECT_CLASS(GSBoxView)
public:
    ~GSBoxView() override;

    // Appends an entry for the view, aligned as its tag says (nil: "min" both ways), and adds the
    // view as a subview. Nothing is invalidated: boxes are filled before anything is measured.
    GSBoxViewInfo& registerTagObject(const GSMarkupTagObject* tag, View& view);
    GSBoxViewInfo& registerView(View& view, int horizontalAlignment, int verticalAlignment);
    // The entry of the old view takes the new one, which takes the old one's place in its
    // superview; the minimum size is computed anew. A view that is no entry's is logged.
    void replaceSubView(View& oldView, View& newView);
    const std::vector<std::unique_ptr<GSBoxViewInfo>>& viewInfos() const;
    // Nothing when the index is out of range.
    GSBoxViewInfo* viewInfoAtIndex(size_t index) const noexcept;
    // The child view of the entry at the index; nothing when out of range.
    View* viewAtIndex(size_t index) const noexcept;
    size_t numberOfViews() const noexcept { return contents_.size(); }

    void setProportional(bool proportional);
    void setHasWindowMargin(bool hasWindowMargin);
    bool needsLayout() const noexcept;

    Size minimumSizeForContent() override;
    std::optional<bool> expandabilityInDirection(int direction) override;
    bool isExpandableInDirection(int direction) { return expandabilityInDirection(direction).value_or(false); }
    void invalidateMinimumSizeForContent() override;
    void sizeToFitContent() override;
    void callSizeToFitOnTableViews() override;
    View* firstKeyView() override;
    View* lastKeyView() override;
    bool chainNextKeyView(View* next) override;
    // Links the children's key views up, with nothing after the last.
    void setupKeyViewChain() { chainNextKeyView(nullptr); }

    // Lays the children out when the frame differs from the last one laid out, or after an
    // invalidation; the box takes the requested origin and the size its layout answers.
    void setFrame(Rect frame) override;
    bool isFlipped() const override { return true; }
    void viewDidMoveToWindow() override;

protected:
    explicit GSBoxView(std::unique_ptr<GSBoxLayout> layout);
    GSBoxLayout& layout() const noexcept { return *layout_; }
    // Whether the last child's next key view, when nothing follows the box, is its first child.
    virtual bool closesKeyViewLoop() const { return false; }
    // A box registers its layout content with the entry; a grid registers rows with their layout.
    virtual GSBoxViewInfo& registerContent(GSViewLayoutContent& content, int horizontalAlignment, int verticalAlignment);

private:
    std::unique_ptr<GSBoxLayout> layout_;
    std::vector<std::unique_ptr<GSViewLayoutContent>> contents_;
};

// Lines its children up from left to right.
class GSHBox : public GSBoxView {
    OBJECT_CLASS(GSHBox)
public:
    GSHBox();

protected:
    explicit GSHBox(std::unique_ptr<GSBoxLayout> layout);
};

// Lines its children up from top to bottom; its key-view loop closes on itself when nothing
// follows it.
class GSVBox : public GSBoxView {
    OBJECT_CLASS(GSVBox)
public:
    GSVBox();

protected:
    explicit GSVBox(std::unique_ptr<GSBoxLayout> layout);
    bool closesKeyViewLoop() const override { return true; }
};
