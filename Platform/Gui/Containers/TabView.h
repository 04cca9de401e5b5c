#pragma once

#include "Platform/Gui/Views/View.h"

#include <vector>

class TabView;
class TabViewItem;

// What a tab view asks and tells its delegate when pages change. Every answer has a default. A
// class adopts it by deriving from it next to Object and registering `c.adopts<TabViewDelegate>()`.
class TabViewDelegate {
public:
    virtual ~TabViewDelegate() = default;
    // Whether the page may be selected; the default lets it.
    virtual bool tabViewShouldSelectTabViewItem(TabView* tabView, TabViewItem* item) { return true; }
    // The page shown is about to be left for another one, while an edit in it is still under way.
    virtual void tabViewWillLeaveTabViewItem(TabView* tabView, TabViewItem* leaving) {}
    virtual void tabViewWillSelectTabViewItem(TabView* tabView, TabViewItem* item) {}
    virtual void tabViewDidSelectTabViewItem(TabView* tabView, TabViewItem* item) {}
    virtual void tabViewDidChangeNumberOfTabViewItems(TabView* tabView) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("tabView:shouldSelectTabViewItem:", &TabViewDelegate::tabViewShouldSelectTabViewItem);
        c.method("tabView:willLeaveTabViewItem:", &TabViewDelegate::tabViewWillLeaveTabViewItem);
        c.method("tabView:willSelectTabViewItem:", &TabViewDelegate::tabViewWillSelectTabViewItem);
        c.method("tabView:didSelectTabViewItem:", &TabViewDelegate::tabViewDidSelectTabViewItem);
        c.method("tabViewDidChangeNumberOfTabViewItems:", &TabViewDelegate::tabViewDidChangeNumberOfTabViewItems);
    }
};

// A page of a tab view: a label on its tab, an identifier and the view it shows.
class TabViewItem : public Object {
    OBJECT_CLASS(TabViewItem)
public:
    explicit TabViewItem(Object* identifier);
    ~TabViewItem() override;

    Object* identifier() const { return identifier_.get(); }
    void setIdentifier(Object* identifier) { identifier_ = identifier; }
    Ref<String> label() const;
    void setLabel(const String& label);
    View* view() const { return view_.get(); }
    void setView(View* view);
    TabView* tabView() const { return tabView_.get(); }

private:
    friend class TabView;
    Ref<Object> identifier_;
    Ref<String> label_;
    Ref<View> view_;
    WeakRef<TabView> tabView_;
};

// Pages on top of each other with a tab for each. Every page's view stays in the view tree (and so
// in the window), the pages not selected hidden. Before another page is selected, the delegate
// hears that the page shown is left, then the edit under way in the page ends; a refused text (or
// the delegate) keeps the page.
//
// Ownership: the tab view owns its items, each item its view; the delegate is a back link.
class TabView : public View {
    OBJECT_CLASS(TabView)
public:
    static constexpr double TabHeight = 24;
    static constexpr double BorderInset = 2;

    TabView();
    explicit TabView(Rect frame);
    ~TabView() override;

    void addTabViewItem(TabViewItem& item);
    void insertTabViewItem(TabViewItem& item, long index);
    void removeTabViewItem(TabViewItem& item);
    long numberOfTabViewItems() const { return static_cast<long>(items_.size()); }
    const std::vector<Ref<TabViewItem>>& tabViewItems() const { return items_; }
    TabViewItem* tabViewItemAtIndex(long index) const;
    long indexOfTabViewItem(const TabViewItem* item) const;
    long indexOfTabViewItemWithIdentifier(const Object* identifier) const;

    TabViewItem* selectedTabViewItem() const { return selected_.get(); }
    // Answers whether the page is selected afterwards.
    bool selectTabViewItem(TabViewItem* item);
    bool selectTabViewItemAtIndex(long index);
    bool selectTabViewItemWithIdentifier(const Object* identifier);

    Object* delegate() const { return delegate_.get(); }
    // The delegate must adopt TabViewDelegate; another object is refused with a log line.
    void setDelegate(Object* delegate);
    // Where the pages' views lie: inside the border, below the tabs.
    Rect contentRect() const;
    // The smallest frame size that shows the tabs and the border around an empty page.
    Size minimumSize() const;

    void setFrame(Rect frame) override;
    void resizeSubviewsWithOldSize(Size oldSize) override;
    void drawRect(const Rect& dirtyRect) override;

    // Called by the native side when a person clicked a tab.
    void nativeTabClicked(long index);
    // Called by an item whose label or view changed.
    void itemChanged(TabViewItem& item);

protected:
    std::unique_ptr<NativeView> makeNativeView() override;
    void nativeViewMade() override { updateTabs(); }

private:
    TabViewDelegate* typedDelegate() const;
    void placePageView(TabViewItem& item);
    void updateTabs();

    std::vector<Ref<TabViewItem>> items_;
    WeakRef<TabViewItem> selected_;
    WeakRef<Object> delegate_;
};
