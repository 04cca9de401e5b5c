/*
 * Shows the monitored databases as items of a container view, in a window built when it is first
 * shown. An update remembers the selected controllers, replaces the displayed list, reloads the
 * view, which is given its items by containerItems, and selects the same controllers again at
 * their new places. The selection itself is kept only in the container view and is read back from
 * its item views.
 */
#include "Appterra/Desktop/DatabaseWindows/FBDatabasesContainerViewController.h"

#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Desktop/Containers/FBContainerItemView.h"
#include "Appterra/Desktop/Containers/FBContainerView.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Window.h"

DEFINE_CLASS(FBDatabasesContainerViewController, FBDatabasesViewController,
    c.adopts<FBContainerViewDataSourceProtocol>();
    c.method("showMainWin:", &FBDatabasesContainerViewController::showMainWin);
    c.method("sizeToFit:", &FBDatabasesContainerViewController::sizeToFit););

FBDatabasesContainerViewController::FBDatabasesContainerViewController() = default;
FBDatabasesContainerViewController::~FBDatabasesContainerViewController() = default;

void FBDatabasesContainerViewController::loadInterface()
{
    mainWin_ = make<Window>(makeRect(120, 280, 460, 320), TitledWindowMask | ClosableWindowMask | MiniaturizableWindowMask | ResizableWindowMask);
    mainWin_->setTitle(*"Databases"_s);
    // showMainWin builds the window only while mainWin_ is nil, so a closed window has to stay
    // alive to be shown again.
    mainWin_->setReleasedWhenClosed(false);
    mainWin_->setDelegate(this);
    // Carries the container's background colour, as the interface document sets it.
    bgColorTextField_ = make<TextField>(makeRect(0, 0, 10, 10));
    bgColorTextField_->setBackgroundColor(FBContainerView::defaultBackgroundColor().get());
    bgColorTextField_->setHidden(true);
    mainWin_->contentView()->addSubview(*bgColorTextField_);
}

void FBDatabasesContainerViewController::showMainWin(Object*)
{
    assertMainThread();
    if (!mainWin_) {
        loadInterface();
        // Set before the content is measured, so that a frame saved under this name is in force
        // when the scroll view gets its size.
        mainWin_->setFrameAutosaveName(*"DatabasesContainerView"_s);
        // The window's content becomes a scroll view of a container view of the content's size.
        Rect contentFrame = mainWin_->contentView()->frame();
        auto scrollView = FBContainerView::scrollViewWithRect(makeRect(0, 0, contentFrame.size.width, contentFrame.size.height), FBContainerView::staticClass());
        containerView_ = as<FBContainerView>(scrollView->documentView());
        // This replaces the view that holds the hidden colour field; the field lives on through
        // bgColorTextField_, so its colour can still be read below.
        mainWin_->setContentView(scrollView.get());
        containerView_->setDataSource(this);
        containerView_->setBackgroundColor(bgColorTextField_->backgroundColor());
    }
    mainWin_->makeKeyAndOrderFront(nullptr);
    updateDisplayObjects();
}

void FBDatabasesContainerViewController::sizeToFit(Object*)
{
    // An update may come before the window was ever shown; then there is nothing to reload.
    if (containerView_)
        containerView_->reloadData();
}

void FBDatabasesContainerViewController::updateDisplayObjects()
{
    // Has to be read before the list is replaced and the view reloaded. Controllers are kept
    // rather than indexes because places shift: with one selected at index 1, a new database
    // sorted before it moves it to index 2.
    auto selected = selectedDatabaseControllers();
    setDisplayedDatabaseControllers(*sortedMonitoredDatabaseControllers());
    sizeToFit(nullptr);
    if (containerView_) {
        auto indexes = MutableArray::array();
        for (size_t index : displayedIndexesOf(selected.get()))
            indexes->addObject(Number::numberWithUnsignedLongLong(index).get());
        // Called with an empty array too, which clears the selection when none of the selected
        // controllers is displayed any more.
        containerView_->setSelectionIndexes(*indexes);
    }
}

Ref<Array> FBDatabasesContainerViewController::containerItems() { return databaseControllers(); }

FBDatabaseController* FBDatabasesContainerViewController::selectedDatabaseController() const
{
    auto selected = selectedDatabaseControllers();
    // With several items selected, this is the first in the order the container view lists them.
    return selected->isEmpty() ? nullptr : as<FBDatabaseController>(selected->objectAtIndex(0));
}

Ref<Array> FBDatabasesContainerViewController::selectedDatabaseControllers() const
{
    // Before the window exists the answer is an empty array, not nil, so callers such as
    // selectedDatabaseController need no nil test.
    auto selected = MutableArray::array();
    if (containerView_) {
        for (FBContainerItemView* itemView : containerView_->selectedItemViews()) {
            // An item that is not a database controller is passed over.
            if (auto* controller = as<FBDatabaseController>(itemView->item()))
                selected->addObject(controller);
        }
    }
    return selected;
}

bool FBDatabasesContainerViewController::isVisible() const { return mainWin_ && mainWin_->isVisible(); }

