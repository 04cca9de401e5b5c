/*
 * Builds the model editor's window in code and swaps the two model views in it. buildWindow fills
 * the window, browser and table members that the base class works with, and must have run before
 * toggleView, which uses the views unchecked. The box on the left holds one view at a time, at
 * first the class model, while the forms table on the right stays. The view that is out of the
 * window is kept alive by its member.
 */
#include "Quarivo/ModelEditor/OVModelController.h"

#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Meta/FBMetaController.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Containers/SplitView.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/Designer/ConnectionBrowser.h"
#include "Quarivo/ModelEditor/EditorTables.h"

DEFINE_CLASS(OVModelController, ModelEditorController, );

using namespace ModelEditorTables;

OVModelController::OVModelController() = default;

OVModelController::~OVModelController() = default;

bool OVModelController::buildWindow()
{
    mainWin_ = make<Window>(makeRect(80, 120, 900, 560), TitledWindowMask | ClosableWindowMask | MiniaturizableWindowMask | ResizableWindowMask);
    // The starting size is also the smallest, so the window can only grow.
    mainWin_->setMinSize(mainWin_->frame().size);
    View& content = *mainWin_->contentView();
    Rect bounds = content.bounds();

    splitView_ = make<SplitView>(bounds);
    splitView_->setVertical(true);
    splitView_->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    // The box takes 600 of the 900 points, the forms table starts at 601 and is 299 wide, which
    // leaves one point between them.
    box_ = make<View>(makeRect(0, 0, 600, bounds.size.height));
    box_->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);

    obmodelSplitView_ = make<SplitView>(box_->bounds());
    obmodelSplitView_->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    browser_ = make<HeaderBrowser>(makeRect(0, 0, 600, 260));
    subclassRoleSelectionPopUp_ = make<PopUpButton>(makeRect(0, 0, 100, 20), false);
    subclassRoleSelectionPopUp_->addItemWithTitle(*"Subclasses"_s);
    subclassRoleSelectionPopUp_->addItemWithTitle(*"Roles"_s);
    subclassRoleSelectionPopUp_->setBordered(false);
    browser_->setHeaderViewForColumn(subclassRoleSelectionPopUp_.get(), 0);
    timedRoleButton_ = make<Button>(makeRect(0, 0, 100, 20));
    timedRoleButton_->setButtonType(SwitchButton);
    timedRoleButton_->setTitle(*"Timed Role"_s);
    browser_->setHeaderViewForColumn(timedRoleButton_.get(), 1);
    obmodelSplitView_->addSubview(*browser_);
    // The base class tells its tables apart by comparing them with these members, so each table
    // has to be built into the right one. The heights 260 and 280 are only starting values;
    // adjustSubviews fits them to the split view.
    obmodelSplitView_->addSubview(*scrolledTable(obmodelAttributesTableView_, attributeColumns, makeRect(0, 261, 600, 280), *this));
    obmodelSplitView_->adjustSubviews();
    box_->addSubview(*obmodelSplitView_);

    auto formsScrollView = scrolledTable(formsTableView_, formColumns, makeRect(601, 0, 299, bounds.size.height), *this);
    splitView_->addSubview(*box_);
    splitView_->addSubview(*formsScrollView);
    splitView_->adjustSubviews();
    content.addSubview(*splitView_);
    // Comes last because the second view takes its size from the box, which has been laid out by
    // now.
    buildObjectModelView();
    return true;
}

// Builds the entity list on the left and its attributes above its relationships on the right. The
// finished view is not added to the box; toggleView does that.
void OVModelController::buildObjectModelView()
{
    eomodelSplitView_ = make<SplitView>(box_->bounds());
    eomodelSplitView_->setVertical(true);
    eomodelSplitView_->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    auto entityScrollView = scrolledTable(entityTableView_, entityColumns, makeRect(0, 0, 200, box_->bounds().size.height), *this);
    auto horizontalSplitView = make<SplitView>(makeRect(201, 0, 399, box_->bounds().size.height));
    horizontalSplitView->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    horizontalSplitView->addSubview(*scrolledTable(entityAttributesTableView_, entityAttributeColumns, makeRect(0, 0, 399, 260), *this));
    horizontalSplitView->addSubview(*scrolledTable(entityRelationshipsTableView_, relationshipColumns, makeRect(0, 261, 399, 280), *this));
    horizontalSplitView->adjustSubviews();
    eomodelSplitView_->addSubview(*entityScrollView);
    eomodelSplitView_->addSubview(*horizontalSplitView);
    eomodelSplitView_->adjustSubviews();
}

// A database "sales" with the user "admin" gives "sales(admin)". Either controller may be missing.
Ref<String> OVModelController::windowTitle() const
{
    Ref<String> database = databaseController() ? databaseController()->database() : nullptr;
    Ref<String> user = metaController() ? metaController()->currentUser() : nullptr;
    return String::format("%@(%@)", database ? database.get() : ""_s.get(), user ? user.get() : ""_s.get());
}

void OVModelController::toggleView(Object*)
{
    const bool showObjectModel = !eomodelMode();
    View& shown = showObjectModel ? static_cast<View&>(*eomodelSplitView_) : *obmodelSplitView_;
    View& hidden = showObjectModel ? static_cast<View&>(*obmodelSplitView_) : *eomodelSplitView_;
    hidden.removeFromSuperview();
    // The box may have been resized while this view was out of it, and autoresizing reaches only
    // views that are inside, so the frame is set anew.
    shown.setFrame(box_->bounds());
    box_->addSubview(shown);
    // The base class is told last, when the new view is already in place.
    objectModelViewShown(showObjectModel);
}
