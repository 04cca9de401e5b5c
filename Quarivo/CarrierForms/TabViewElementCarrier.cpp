/*
 * Mirrors the pages of a tab view element as tabs and passes the outer form's life cycle on to the
 * form content of each page. updateForDesign builds or adjusts the tabs and must run before the
 * other calls have anything to act on; without a tab view they see no pages. Powering up and
 * fetching reach the selected page alone, and tabViewDidSelectTabViewItem catches up for a page
 * selected later. Powering down, shutdown and save notices go through pageContents to the pages
 * that have a content.
 */
#include "Quarivo/CarrierForms/TabViewElementCarrier.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Connections/UIConnection.h"
#include "Desivo/Elements/UITabViewElement.h"
#include "Desivo/Forms/UIForm.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"
#include "Quarivo/FormViews/FormControls.h"
#include "Quarivo/FormViews/FormDesignMode.h"

#include <algorithm>
#include <cctype>

DEFINE_CLASS(TabViewElementCarrier, ElementCarrier,
    c.adopts<TabViewDelegate>();
    c.adopts<UITabViewConnectionOwnerProtocol>(););

namespace {

// Index 0 gives "anchor1"; pageNumberOfAspect reads the same numbering back from a connection's
// aspect.
Ref<String> pageIdentifier(size_t index) { return String::format("anchor%d", static_cast<int>(index + 1)); }

// The page an "anchor<n>" aspect names, counted from 1; 0 when the rest is not all digits.
size_t pageNumberOfAspect(const String* aspect)
{
    const std::string text = aspect ? aspect->utf8() : std::string();
    // The length limit leaves at most six digits, so stoull cannot overflow: "anchor12" gives 12,
    // while "anchor", "anchorX" and "anchor1234567" give 0.
    if (text.rfind("anchor", 0) != 0 || text.size() == 6 || text.size() > 12)
        return 0;
    const std::string digits = text.substr(6);
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return 0;
    return static_cast<size_t>(std::stoull(digits));
}

// Runs the step at the next pass of the run loop, after the page switch and its key-view loop.
void atNextPass(FBFormContent& content, void (FBFormContent::*step)())
{
    Timer::scheduledTimer(0, false, [kept = Ref<FBFormContent>(&content), step](Timer&) { (kept.get()->*step)(); });
}

} // namespace

TabViewElementCarrier::TabViewElementCarrier() = default;

TabViewElementCarrier::~TabViewElementCarrier() = default;

TabView* TabViewElementCarrier::tabView() const { return tabView_.get(); }

UITabViewElement* TabViewElementCarrier::tabViewElement() const { return as<UITabViewElement>(element()); }

size_t TabViewElementCarrier::numberOfPages() const { return tabView_ ? static_cast<size_t>(tabView_->numberOfTabViewItems()) : 0; }

FBFormContentView* TabViewElementCarrier::formContentViewForPageAtIndex(size_t index) const
{
    TabViewItem* item = tabView_ ? tabView_->tabViewItemAtIndex(static_cast<long>(index)) : nullptr;
    return item ? as<FBFormContentView>(item->view()) : nullptr;
}

TabViewItem* TabViewElementCarrier::tabViewItemForFormContentView(const FBFormContentView& view) const
{
    if (!tabView_)
        return nullptr;
    for (const Ref<TabViewItem>& item : tabView_->tabViewItems())
        if (item->view() == &view)
            return item.get();
    return nullptr;
}

Ref<String> TabViewElementCarrier::pageIdentifierForFormContentView(const FBFormContentView& view) const
{
    TabViewItem* item = tabViewItemForFormContentView(view);
    return item && item->identifier() ? item->identifier()->description() : nullptr;
}

void TabViewElementCarrier::updateForDesign()
{
    const Rect anchor = anchorRect();
    setControlRect(anchor);
    const Rect frame = makeRect(0, 0, anchor.size.width, anchor.size.height);
    if (!tabView_) {
        tabView_ = make<FormTabView>(frame);
        addSubview(*tabView_);
        tabView_->setDelegate(this);
    }
    tabView_->setFrame(frame);
    UITabViewElement* element = tabViewElement();
    const size_t pages = element ? element->numberOfPages() : 0;
    // Tabs are matched to pages by position, not by identifier. With three tabs and two pages, the
    // first two tabs are reused for the current forms and labels, and the loop below removes the
    // third. Without an element the page count is 0, so every tab goes and element is not
    // dereferenced.
    for (size_t index = 0; index < pages; ++index) {
        Ref<String> identifier = pageIdentifier(index);
        TabViewItem* item = tabView_->tabViewItemAtIndex(static_cast<long>(index));
        // A tab that is kept gets its identifier corrected, because connections find a page
        // through the "anchor<n>" name of its position.
        if (item) {
            if (!item->identifier() || !item->identifier()->isEqual(identifier.get()))
                item->setIdentifier(identifier.get());
        } else {
            auto added = make<TabViewItem>(identifier.get());
            // The page view gets this carrier as its second argument and is sized to the tab
            // view's content area; the mask lets it follow later changes of the frame.
            auto pageView = make<FBFormContentView>(tabView_->contentRect(), this);
            pageView->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
            added->setView(pageView.get());
            tabView_->addTabViewItem(*added);
            item = added.get();
        }
        if (auto* pageView = as<FBFormContentView>(item->view())) {
            if (FBFormContent* content = pageView->formContent())
                content->setForm(element->uiformForPageAtIndex(index));
            pageView->setNeedsDisplay(true);
        }
        String* label = element->labelForPageAtIndex(index);
        item->setLabel(label ? *label : *""_s);
    }
    // Surplus tabs are taken from the end, so the positions of the remaining ones do not shift.
    while (static_cast<size_t>(tabView_->numberOfTabViewItems()) > pages)
        tabView_->removeTabViewItem(*tabView_->tabViewItemAtIndex(tabView_->numberOfTabViewItems() - 1));
    // Runs last, since the pages may by now show other forms than the ones observed before.
    observePageForms();
}

// Editing inside a page is an edit of the outer form.
void TabViewElementCarrier::observePageForms()
{
    // The old tokens go before new ones are made, so a form that stays across a new layout does
    // not report each edit twice.
    pageFormObservations_.clear();
    UITabViewElement* element = tabViewElement();
    for (size_t index = 0; element && index < element->numberOfPages(); ++index)
        if (UIForm* form = element->uiformForPageAtIndex(index))
            pageFormObservations_.push_back(NotificationCenter::defaultCenter().observe(&FBFormDidChangeNotification, form, [this](Notification&) {
                // The outer view is looked up when the notice arrives, so an edit made while the
                // carrier has no content view is dropped.
                if (FBFormContentView* contentView = formContentView())
                    contentView->postFormDidChangeNotification();
            }));
}

View* TabViewElementCarrier::firstKeyView() { return tabView_.get(); }

View* TabViewElementCarrier::lastKeyView() { return tabView_.get(); }

// Returns strong references, so a content stays alive while a caller's loop runs code that may
// change the tabs. Pages without a form content view or without a content are left out.
std::vector<Ref<FBFormContent>> TabViewElementCarrier::pageContents() const
{
    std::vector<Ref<FBFormContent>> contents;
    for (size_t index = 0; index < numberOfPages(); ++index)
        if (FBFormContentView* pageView = formContentViewForPageAtIndex(index); pageView && pageView->formContent())
            contents.emplace_back(pageView->formContent());
    return contents;
}

FBFormContent* TabViewElementCarrier::selectedPageContent() const
{
    TabViewItem* item = tabView_ ? tabView_->selectedTabViewItem() : nullptr;
    auto* pageView = item ? as<FBFormContentView>(item->view()) : nullptr;
    return pageView ? pageView->formContent() : nullptr;
}

void TabViewElementCarrier::setSelected(bool selected)
{
    if (!selected)
        for (size_t index = 0; index < numberOfPages(); ++index)
            if (FBFormContentView* pageView = formContentViewForPageAtIndex(index))
                pageView->deselectAllObjects();
    ElementCarrier::setSelected(selected);
}

bool TabViewElementCarrier::updateForData()
{
    for (const Ref<FBFormContent>& content : pageContents())
        content->updateForData();
    return ElementCarrier::updateForData();
}

// Does nothing without a selected page. The content is powered up before updateForData, and
// pageDidBecomeKey waits for the next pass of the run loop. Fetching is a separate step, left to
// fetch.
void TabViewElementCarrier::powerupWithEditingContext(OVEditingContext* editingContext)
{
    Ref<FBFormContent> content(selectedPageContent());
    if (!content)
        return;
    content->powerupWithEditingContext(editingContext);
    content->updateForData();
    atNextPass(*content, &FBFormContent::pageDidBecomeKey);
}

// Goes to all page contents and not just the selected one, because pages visited earlier stay
// powered up after the user leaves them.
void TabViewElementCarrier::powerdown()
{
    for (const Ref<FBFormContent>& content : pageContents())
        content->powerdown();
    ElementCarrier::powerdown();
}

void TabViewElementCarrier::powerdownForDesignMode()
{
    for (const Ref<FBFormContent>& content : pageContents())
        content->powerdownForDesignMode();
    ElementCarrier::powerdownForDesignMode();
}

void TabViewElementCarrier::fetch()
{
    if (FBFormContent* content = selectedPageContent())
        content->fetch();
}

void TabViewElementCarrier::shutdown()
{
    // Observation ends first, so changes made to the page forms during shutdown are not passed on
    // as edits of the outer form.
    pageFormObservations_.clear();
    for (const Ref<FBFormContent>& content : pageContents())
        content->shutdown();
    // The contents are released only after all of them have shut down, since pageContents reaches
    // them through these same views.
    for (size_t index = 0; index < numberOfPages(); ++index)
        if (FBFormContentView* pageView = formContentViewForPageAtIndex(index))
            pageView->releaseFormContent();
}

// The notice is meant for opened sub-forms, so it goes only to those carriers in each page that
// implement NestedFormCarrierProtocol.
void TabViewElementCarrier::modelDidSave()
{
    for (const Ref<FBFormContent>& content : pageContents())
        for (const Ref<ComponentCarrier>& carrier : content->subFormCarriers())
            if (auto* subForm = dynamic_cast<NestedFormCarrierProtocol*>(carrier.get()))
                subForm->modelDidSave();
}

// The layout comes first, so that the inspector is shown again with tabs and page forms that
// already reflect the new connection.
void TabViewElementCarrier::addedConnection(UIConnection* connection)
{
    updateForDesign();
    UITabViewElement* element = tabViewElement();
    const size_t pages = element ? element->numberOfPages() : 0;
    UIForm* lastPage = pages ? element->uiformForPageAtIndex(pages - 1) : nullptr;
    SRLog("TabViewElementCarrier addedConnection, last page's anchor group %@", lastPage ? lastPage->anchorDisplayGroup() : nullptr);
    reactivateInspector();
}

void TabViewElementCarrier::willRemoveConnection(UIConnection* connection)
{
    UITabViewElement* element = tabViewElement();
    if (!element || !connection)
        return;
    const auto& connections = element->connections();
    // Only a connection in the element's own list may change a page; another one ends the call
    // here.
    if (std::find(connections.begin(), connections.end(), connection) == connections.end())
        return;
    const size_t page = pageNumberOfAspect(connection->aspect());
    const size_t pages = element->numberOfPages();
    // Pages count from 1 and indexes from 0: with three pages, "anchor2" clears the group of the
    // form at index 1, while "anchor5" or an aspect of another kind only reaches the log lines.
    if (page >= 1 && page <= pages) {
        UIForm* form = element->uiformForPageAtIndex(page - 1);
        if (form) {
            form->removeAnchorDisplayGroup();
            SRLog("%@ removing anchor", form);
        }
    }
    SRLog("page %d numberOfPages %d", static_cast<int>(page), static_cast<int>(pages));
    SRLog("aspect %@ outlet %@", connection->aspect(), connection->outlet());
}

void TabViewElementCarrier::tabViewWillSelectTabViewItem(TabView*, TabViewItem*)
{
    // The old page is still the selected one at this point, so selectedPageContent answers the
    // page being left.
    if (FBFormContent* leaving = selectedPageContent())
        leaving->pageDidResignKey();
    if (Window* window = this->window())
        window->makeFirstResponder(nullptr);
}

// A page not yet powered up is laid out first. If the outer form runs in data mode, the page then
// takes over its editing context and fetches; on a later visit isPoweredUp is true, so only
// updateForData and pageDidBecomeKey follow. In design mode nothing is powered up or fetched.
void TabViewElementCarrier::tabViewDidSelectTabViewItem(TabView*, TabViewItem* item)
{
    auto* pageView = item ? as<FBFormContentView>(item->view()) : nullptr;
    Ref<FBFormContent> content = pageView ? pageView->formContent() : nullptr;
    if (!content)
        return;
    if (!content->isPoweredUp())
        content->updateForDesign();
    FBFormContentView* outerView = formContentView();
    if (!isInDesignMode(*this) && !content->isPoweredUp() && outerView && outerView->isPoweredUp()) {
        content->powerupWithEditingContext(outerView->editingContext());
        content->fetch();
        // Posted at the next pass, after the fetch, and scheduled ahead of pageDidBecomeKey.
        atNextPass(*content, &FBFormContent::postSelectionDidChangeNotification);
    }
    content->updateForData();
    atNextPass(*content, &FBFormContent::pageDidBecomeKey);
}
