/*
 * Builds the privileges window in code, with a box page and a form page that share one session.
 * Tab changes and the loss of key state are passed on to the page host.
 * initWithConnectionController() has to run before show() and the page accessors, which use its
 * results unchecked.
 */
#include "Quarivo/ModelEditor/FormPrivilegesWindow.h"

#include "Appterra/Connections/FBConnectionController.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/ModelEditor/DBCBoxController.h"
#include "Quarivo/ModelEditor/DBCFormController.h"

DEFINE_CLASS(FormPrivilegesWindow, Object,
    c.adopts<TabViewDelegate>();
    c.adopts<WindowDelegate>(););

FormPrivilegesWindow::FormPrivilegesWindow() = default;

FormPrivilegesWindow::~FormPrivilegesWindow()
{
    if (tabView_)
        tabView_->setDelegate(nullptr);
    if (window_)
        window_->setDelegate(nullptr);
}

void FormPrivilegesWindow::initWithConnectionController(FBConnectionController& session)
{
    window_ = make<Window>(makeRect(120, 100, 580, 420), TitledWindowMask | ClosableWindowMask | MiniaturizableWindowMask);
    // The Ref owns the window, so closing must not release it; show() can then bring the same
    // window back.
    window_->setReleasedWhenClosed(false);
    window_->setTitle(*Quarivo::text("Form Privileges"));
    tabView_ = make<TabView>(makeRect(10, 10, 560, 400));
    window_->contentView()->addSubview(*tabView_);
    window_->setDelegate(this);
    // The order matters: boxPage() and formPage() cast the pages at index 0 and 1 without a check.
    Ref<DBCPageController> pages[] = {make<DBCBoxController>(), make<DBCFormController>()};
    for (auto& page : pages) {
        page->initWithConnectionController(session);
        pages_.addPageViewController(*page);
    }
    // Set before the items are created, so that a selection made while they are added already
    // reaches the page host.
    tabView_->setDelegate(this);
    pages_.createTabViewItems(*tabView_);
}

void FormPrivilegesWindow::show() { window_->makeKeyAndOrderFront(nullptr); }

DBCBoxController& FormPrivilegesWindow::boxPage() const { return static_cast<DBCBoxController&>(*pages_.pageViewControllers()[0]); }

DBCFormController& FormPrivilegesWindow::formPage() const { return static_cast<DBCFormController&>(*pages_.pageViewControllers()[1]); }

void FormPrivilegesWindow::tabViewWillSelectTabViewItem(TabView* tabView, TabViewItem* item) { pages_.tabViewWillSelectTabViewItem(tabView, item); }

void FormPrivilegesWindow::windowDidResignKey(Notification*) { pages_.deactivateCurrentPage(); }
