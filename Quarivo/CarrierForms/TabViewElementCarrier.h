#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Gui/Containers/TabView.h"
#include "Quarivo/CarrierForms/CarrierKindProtocols.h"
#include "Quarivo/CarrierForms/ConnectionProtocols.h"
#include "Quarivo/CarrierForms/ElementCarrier.h"

#include <vector>

class FormTabView;
class UITabViewElement;

// The carrier of a tab view element: one tab per page, identified "anchor1", "anchor2", ... and
// showing the page's form on a form content view of its own, designed in place. Editing inside a
// page marks the outer form edited. In data mode only the selected page is powered up; another
// page is powered up and fetched the first time it is selected, and every page goes down with
// the outer form. A page's anchor display group takes its entity from the element's tab view
// connection of the page's identifier.
//
// Ownership: the tab view and the page views (with their form contents, released at shutdown).
class TabViewElementCarrier : public ElementCarrier, public TabViewCarrierProtocol, public TabViewDelegate, public UITabViewConnectionOwnerProtocol {
    OBJECT_CLASS(TabViewElementCarrier)
public:
    TabViewElementCarrier();
    ~TabViewElementCarrier() override;

    TabView* tabView() const;
    UITabViewElement* tabViewElement() const override;
    size_t numberOfPages() const override;
    FBFormContentView* formContentViewForPageAtIndex(size_t index) const override;
    Ref<String> pageIdentifierForFormContentView(const FBFormContentView& view) const override;
    TabViewItem* tabViewItemForFormContentView(const FBFormContentView& view) const;

    // Keeps the tabs in step with the element's pages and lays every page out.
    void updateForDesign() override;
    View* firstKeyView() override;
    View* lastKeyView() override;
    // Deselecting the element leaves nothing selected inside its pages.
    void setSelected(bool selected) override;
    // Every page links its own key views.
    bool updateForData() override;

    // Powers up the selected page only.
    void powerupWithEditingContext(OVEditingContext* editingContext) override;
    void powerdown() override;
    void powerdownForDesignMode() override;
    void fetch() override;
    void shutdown() override;
    void modelDidSave() override;

    // A page's anchor group is decided by the element's connections: the pages are laid out
    // again, and the inspector shows the carrier anew.
    void addedConnection(UIConnection* connection) override;
    // Removing the "anchor<n>" connection of an existing page removes that page's anchor group.
    void willRemoveConnection(UIConnection* connection) override;

    void tabViewWillSelectTabViewItem(TabView* tabView, TabViewItem* item) override;
    void tabViewDidSelectTabViewItem(TabView* tabView, TabViewItem* item) override;

private:
    std::vector<Ref<FBFormContent>> pageContents() const;
    FBFormContent* selectedPageContent() const;
    void observePageForms();

    Ref<FormTabView> tabView_;
    std::vector<ObserverToken> pageFormObservations_;
};
