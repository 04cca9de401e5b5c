// The component inspector's pages: loading the subclass's form, the tab view of attributes and
// connections, activation and the edit commands. The connections page's own operations are in
// SRComponentInspectorConnections.cpp.

#include "Quarivo/Designer/SRComponentInspector.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Components/UIComponent.h"
#include "Facetta/Containers/GSTabView.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/LayoutViews/GSBox.h"
#include "Facetta/LayoutViews/GSBoxView.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Quarivo/CarrierForms/ComponentCarrier.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/Designer/SRConnectionPageController.h"

#include <algorithm>

DEFINE_CLASS(SRComponentInspector, Object,
    c.adopts<SRInspectorProtocol>();
    c.adopts<BrowserDelegate>();
    c.adopts<ConnectionBrowserDelegate>();
    c.adopts<ConnectionTableViewDelegate>();
    c.adopts<TableViewDataSource>();
    c.adopts<TableViewDelegate>();
    c.adopts<ComboBoxDataSource>();
    c.adopts<TabViewDelegate>();
    c.adopts<ControlTextEditingDelegate>();
    c.method("browserCellSingleClicked:", &SRComponentInspector::browserCellSingleClicked);
    c.method("browserCellDoubleClicked:", &SRComponentInspector::browserCellDoubleClicked);
    c.method("connectionKindSelected:", &SRComponentInspector::connectionKindSelected);
    c.method("connectionActionClicked:", &SRComponentInspector::connectionActionClicked);
    c.method("connectionBrowseClicked:", +[](SRComponentInspector&, Object*) {});
    c.method("connectionDoubleClicked:", &SRComponentInspector::connectionDoubleClicked);
    c.method("comboBoxWillDismiss:", &SRComponentInspector::comboBoxWillDismiss);
    c.method("populateSelectionFromBrowserToTableView", &SRComponentInspector::populateSelectionFromBrowserToTableView););

SRComponentInspector::SRComponentInspector() = default;

GSWindow* SRComponentInspector::mainWin() const { return mainWin_.get(); }

// The window may be held elsewhere and outlast the inspector, so it is told to drop this object as
// its delegate.
SRComponentInspector::~SRComponentInspector()
{
    if (Ref<GSWindow> window = mainWin_.get())
        window->setDelegate(nullptr);
}

// Loads the subclass's form and moves its content into a tab view with the connections page beside
// it. It runs from inspectorView() and not from the constructor, where the virtual smibName()
// would not reach the subclass.
void SRComponentInspector::loadInspectorForm()
{
    SRLog("SRComponentInspector init A");
    Ref<String> name = smibName();
    if (name) {
        markupCarrier_ = loadSmibNamed(*name, this);
        // The form templates give the window the id "mainWin".
        mainWin_ = markupCarrier_ ? as<GSWindow>(markupCarrier_->rootWindow()) : nullptr;
    }
    if (Ref<GSWindow> window = mainWin_.get()) {
        window->setCanBecomeMainWindow(false);
        connectionPageController_ = make<SRConnectionPageController>();
        auto tabView = make<GSTabView>();
        tabView->setFrame(window->contentView()->frame());
        // The identifiers "0", "1" and "2" follow the order in which the pages are added, which is
        // also the index showPageWithTag() selects by.
        auto attributes = make<GSTabViewItem>(String::withUTF8("0").get());
        attributes->setLabel(*"Attributes"_s);
        // The strong reference keeps the form's content alive while it moves from the window into
        // the tab page.
        Ref<View> attributesView = window->contentView();
        tabView->registerTagObject(nullptr, *attributesView);
        attributes->setView(attributesView.get());
        tabView->addTabViewItem(*attributes);
        auto connections = make<GSTabViewItem>(String::withUTF8("1").get());
        connections->setLabel(*"Connections"_s);
        auto box = make<GSBox>();
        box->setBorderType(1);
        box->setTitlePosition(0);
        if (View* page = connectionPageController_->contentView())
            box->setClientView(page);
        tabView->registerTagObject(nullptr, *box);
        connections->setView(box.get());
        tabView->addTabViewItem(*connections);
        // Added after the connections page so that Columns, when there is one, takes index 2 and
        // leaves the other two in place.
        addColumnsPage(*tabView);
        // Set after the pages are added, so a selection made while adding them cannot change
        // currentTag_.
        tabView->setDelegate(this);
        tabView_ = tabView;
        window->setContentView(tabView.get());
        wireConnectionPage();
        // The outlets and pages are in place by now, and the layout is still to come, so what a
        // subclass changes in this hook is laid out too.
        inspectorFormLoaded();
        SRLog("SRComponentInspector init C");
        window->relayout();
    } else if (name) {
        // A null name means the subclass has no form and is passed over without a message.
        SRLog("The inspector form %@ could not be loaded", name.get());
    }
    SRLog("SRComponentInspector init Z");
}

void SRComponentInspector::addColumnsPage(GSTabView& tabView)
{
    // The page is the child of the outermost box on the way up from the control.
    Ref<View> page;
    Ref<GSBoxView> holder;
    // The walk goes on after a match, so the last box found wins. For a control directly in box B,
    // itself directly in box A, it first notes the control in B, then B in A, and B becomes the
    // page. The strong references keep the page alive once it is taken out of its holder.
    for (View* view = columnsPageControl(); view && view->superview(); view = view->superview())
        if (auto* box = as<GSBoxView>(view->superview())) {
            holder = box;
            page = view;
        }
    // Without a control, or with no box above it, there is no Columns tab.
    if (!page)
        return;
    // An empty view keeps the page's place in the attributes page's box, which lays out anew.
    holder->replaceSubView(*page, *make<View>(Rect {}));
    auto columns = make<GSTabViewItem>(String::withUTF8("2").get());
    columns->setLabel(*"Columns"_s);
    auto box = make<GSBox>();
    box->setBorderType(1);
    box->setTitlePosition(0);
    box->setClientView(page.get());
    tabView.registerTagObject(nullptr, *box);
    columns->setView(box.get());
    tabView.addTabViewItem(*columns);
}

View* SRComponentInspector::inspectorView()
{
    // Loads on first use. After a failed load both members are still null, so the next call tries
    // again.
    if (!markupCarrier_ && !mainWin_)
        loadInspectorForm();
    // Read after loading, when the window's content is the tab view. The view is kept, so later
    // calls answer the same one even if the window is given other content.
    if (!cachedContentView_ && mainWin_)
        cachedContentView_ = mainWin_->contentView();
    return cachedContentView_.get();
}

void SRComponentInspector::activateClient(Object* client)
{
    inspectorView();
    // Clearing componentCarrier_ can release a carrier that was the last to hold the component
    // passed in, so the client is held until the end.
    Ref<Object> keep(client);
    if (auto* control = as<UIComponent>(client)) {
        componentCarrier_ = nullptr;
        component_ = control;
    } else {
        // The client is either a component or a carrier that has one. Anything else, null
        // included, leaves both members null.
        componentCarrier_ = as<ComponentCarrier>(client);
        component_ = componentCarrier_ ? componentCarrier_->component() : nullptr;
    }
    activateConnectionPage();
}

// Answers the carrier, so it is null after a bare component has been activated.
Object* SRComponentInspector::client() const { return componentCarrier_.get(); }

void SRComponentInspector::deactivate()
{
    if (Ref<GSWindow> window = mainWin_.get())
        window->orderOut(nullptr);
}

void SRComponentInspector::showPageWithTag(int tag)
{
    inspectorView();
    currentTag_ = tag;
    if (Ref<TabView> tabView = tabView_; tabView && tabView->numberOfTabViewItems() > 0) {
        // A tag out of range goes to the nearest page: with two pages, tag 2 selects index 1, and
        // a negative tag selects index 0.
        const long index = std::clamp<long>(tag, 0, tabView->numberOfTabViewItems() - 1);
        // The delegate is off during the selection so that currentTag_ keeps the tag asked for.
        // Otherwise tag 2 on a form with two pages would be overwritten with 1, and the wish for
        // the third page would be lost.
        tabView->setDelegate(nullptr);
        tabView->selectTabViewItemAtIndex(index);
        tabView->setDelegate(this);
    }
}

void SRComponentInspector::tabViewDidSelectTabViewItem(TabView* tabView, TabViewItem* item)
{
    // Records the page selected while the delegate is set; the index serves as the tag because the
    // two run in the same order.
    if (tabView && item)
        currentTag_ = static_cast<int>(tabView->indexOfTabViewItem(item));
}

void SRComponentInspector::deleteSelection(Object* sender)
{
    SRLog("delete _currentTag %d", currentTag_);
    // Deleting is the same operation as cutting here.
    cut(sender);
}

void SRComponentInspector::postComponentDidChange()
{
    // The local reference keeps the component alive while observers run, even if one of them
    // activates another client. Without a component nothing is posted.
    if (Ref<UIComponent> component = component_)
        NotificationCenter::defaultCenter().postNotificationName(FBComponentDidChangeNotification, component.get());
}
