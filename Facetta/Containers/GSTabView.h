#pragma once

#include "Facetta/Containers/GSPaneEntries.h"
#include "Facetta/LayoutViews/GSViewSizing.h"
#include "Platform/Gui/Containers/TabView.h"

class String;

// A page of the markup's tab view: it names the controller (in the carrier's name table) that is
// told when the page comes and goes.
class GSTabViewItem : public TabViewItem {
    OBJECT_CLASS(GSTabViewItem)
public:
    explicit GSTabViewItem(Object* identifier = nullptr);
    ~GSTabViewItem() override;

    String* controllerId() const { return controllerId_.get(); }
    void setControllerId(const String* controllerId);

private:
    Ref<String> controllerId_;
};

// The markup's tab view: one layout entry per page's view. Its minimum size is the largest page's
// minimum inside the border and below the tabs, at least the forced width and height; it is
// cached until invalidated.
class GSTabView : public TabView, public GSSizedView {
    OBJECT_CLASS(GSTabView)
public:
    GSTabView();
    ~GSTabView() override;

    // Appends an entry for a page's view; the page holds the view.
    GSBoxViewInfo& registerTagObject(const GSMarkupTagObject* tag, View& view);
    const std::vector<std::unique_ptr<GSBoxViewInfo>>& viewInfos() const noexcept { return entries_.viewInfos(); }
    // True without pages; else whether one page can grow that way.
    bool isExpandableInDirection(int direction) const;

    void setMinWidth(int width);
    void setMinHeight(int height);
    // The platform's minimum size, raised to the forced width and height where they apply.
    Size minimumSize() const;

    Size minimumSizeForContent() override;
    std::optional<bool> expandabilityInDirection(int direction) override { return isExpandableInDirection(direction); }
    void invalidateMinimumSizeForContent() override;
    void callSizeToFitOnTableViews() override { entries_.callSizeToFitOnTableViews(); }
    // The tab view takes `next`; each page's key-view loop closes on itself.
    bool chainNextKeyView(View* next) override;

private:
    GSPaneEntries entries_;
    Size minimumSizeForContent_;
    bool minimumSizeForContentValid_ = false;
    Size minSize_;
    bool forcingMinWidth_ = false;
    bool forcingMinHeight_ = false;
};
