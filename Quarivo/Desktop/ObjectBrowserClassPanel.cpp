// The desktop's class panel: the classes of the loaded application, filtered by their first
// letters, from which saved queries and new objects are put on the desktop.

#include "Quarivo/Desktop/ObjectBrowserController.h"

#include "Appterra/Desktop/Associations/FBPickTextAssociation.h"
#include "Appterra/Desktop/Tables/FBTableView.h"
#include "Appterra/Desktop/Tables/FBTableViewAssociation.h"
#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/MetaObjects/TXApplication.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Quarivo/Desktop/EnterpriseObject.h"
#include "Quarivo/ObjectTools/FetchSpecification.h"

#include <algorithm>

namespace {

// "<class> (<module>)": how the panel names a class.
Ref<String> nameWithModuleInParenthesis(TXClass& txclass)
{
    // A class without a module, or a module whose name is null or no string, reaches the format
    // with a null module name.
    TXModule* module = txclass.module();
    auto* moduleName = module ? as<String>(nilForNull(module->valueForKey("name"_key)).get()) : nullptr;
    return String::format("%@ (%@)", txclass.name().get(), moduleName);
}

constexpr double classPanelWidth = 350;
constexpr double classPanelMaxHeight = 300;
constexpr double filterFieldHeight = 18;

} // namespace

// Makes the function readable as a key of TXClass. The table column and the filter field's
// association both use this key, so the filter compares the very text that the column shows.
DEFINE_CATEGORY(TXClass, ObjectBrowserClassPanel, c.keyAccessor("nameWithModuleInParenthesis", &nameWithModuleInParenthesis););

FBTableView* ObjectBrowserController::classesTableView() const
{
    // The table is not stored but found through its scroll view, so the result is null whenever
    // the panel is closed.
    return classesScrollView_ ? as<FBTableView>(classesScrollView_->documentView()) : nullptr;
}

void ObjectBrowserController::showEntities(Object*)
{
    // The action is a toggle: with the panel open it only closes it.
    if (entitiesView_) {
        removeEntityView();
        return;
    }
    if (!objectBrowserView_ || !editingContext_)
        return;
    // A desktop 500 high gives a panel of 300, with the filter field at y 282 and the list 282
    // high below it; a desktop 200 high gives a panel of 200.
    const double height = std::min(objectBrowserView_->bounds().size.height, classPanelMaxHeight);
    // The desktop view is flipped, the panel is not: the filter field lies along its top edge.
    entitiesView_ = make<View>(makeRect(0, 0, classPanelWidth, height));
    pickupTextField_ = make<TextField>(makeRect(0, height - filterFieldHeight, classPanelWidth, filterFieldHeight));
    classesScrollView_ = make<ScrollView>(makeRect(0, 0, classPanelWidth, height - filterFieldHeight));
    classesScrollView_->setHasVerticalScroller(true);
    classesScrollView_->setHasHorizontalScroller(true);
    auto table = make<FBTableView>(makeRect(0, 0, classesScrollView_->contentSize().width, classesScrollView_->contentSize().height));
    table->setColumnAutoresizingStyle(TableViewUniformColumnAutoresizingStyle);
    auto column = make<TableColumn>("nameWithModuleInParenthesis"_s.get());
    column->headerCell()->setStringValue(*"Class"_s);
    column->setEditable(false);
    column->setWidth(classesScrollView_->contentSize().width);
    table->addTableColumn(*column);
    table->setTarget(this);
    // Both selectors must match, letter for letter and colon for colon, the methods registered in
    // the class definition of ObjectBrowserController.
    table->setDoubleAction(Selector("classsDoubleClicked"));
    table->setControlShiftDoubleAction(Selector("classsControlDoubleClicked:"));
    classesScrollView_->setDocumentView(table.get());

    classesDisplayGroup_ = OVDisplayGroup::createDisplayGroupForEntityNamed(*"TXClass"_s, editingContext_.get());
    // The panel's fields are set by now though nothing is on the screen yet; removeEntityView
    // clears them, or the next call would take the panel for open.
    if (!classesDisplayGroup_) {
        SRLog("The desktop's context knows no classes: no class panel");
        removeEntityView();
        return;
    }
    auto* application = as<TXApplication>(editingContext_->loadedApplication().get());
    // The qualifier and the sort ordering are set before the fetch below, so the first rows are
    // already restricted and in order of name. Without a loaded application or a qualifier the
    // restriction is left out.
    if (Ref<OVQualifier> accessible = application ? application->accessibleClassesQualifier() : nullptr)
        classesDisplayGroup_->dataSource()->setAuxiliaryQualifier(accessible.get());
    classesDisplayGroup_->setSortOrderings(Array::withObjects({SRSortOrdering::sortOrderingWithKey(*"name"_s, true)}).get());
    bindToDisplayGroup(*table, classesDisplayGroup_.get(), false);
    association_ = FBAssociation::associationWithObject<FBPickTextAssociation>(pickupTextField_.get());
    association_->bindAspect(&"leftMatchKey1"_key, classesDisplayGroup_.get(), "nameWithModuleInParenthesis"_s.get());
    // The association is kept in association_ so that removeEntityView can break the connection
    // again.
    association_->establishConnection();
    classesDisplayGroup_->fetch();

    // The views are joined to the desktop last, after the step that can fail, so a half-built
    // panel never shows.
    entitiesView_->addSubview(*pickupTextField_);
    entitiesView_->addSubview(*classesScrollView_);
    objectBrowserView_->addSubview(*entitiesView_);
    objectBrowserView_->setNeedsDisplay(true);
}

void ObjectBrowserController::removeEntityView()
{
    // The connections are broken while the field, the table and the display group still exist; the
    // references are dropped only afterwards. Each step checks for null, so the method also serves
    // a panel that is half built or not open.
    if (association_)
        association_->breakConnection();
    // Must come before classesScrollView_ is cleared, because classesTableView() finds the table
    // through it.
    if (FBTableView* table = classesTableView())
        destroyAssociations(*table);
    if (entitiesView_)
        entitiesView_->removeFromSuperview();
    association_ = nullptr;
    pickupTextField_ = nullptr;
    classesScrollView_ = nullptr;
    entitiesView_ = nullptr;
    classesDisplayGroup_ = nullptr;
    if (objectBrowserView_)
        objectBrowserView_->setNeedsDisplay(true);
}

void ObjectBrowserController::classsDoubleClicked()
{
    // Holds the class itself, since closing the panel at the end drops the display group that
    // selected it.
    Ref<TXClass> chosen(classesDisplayGroup_ ? as<TXClass>(classesDisplayGroup_->selectedObject()) : nullptr);
    if (!chosen)
        return;
    auto query = make<FetchSpecification>();
    query->setItemServiceProvider(this);
    query->initWithClass(chosen.get());
    // The origin has to be set before addItem, which takes the item's frame from its anchor.
    query->setAnchorOrigin(makePoint(250, 100));
    addItem(*query);
    query->updateForDesign();
    objectBrowserView_->setNeedsDisplay(true);
    // Posted after addItem, because the controller answers by archiving its current items, and the
    // new query must be among them.
    NotificationCenter::defaultCenter().postNotificationName(ObjectBrowserViewDidChangeNotification, objectBrowserView_.get());
    removeEntityView();
}

void ObjectBrowserController::classsControlDoubleClicked(Object*)
{
    Ref<TXClass> chosen(classesDisplayGroup_ ? as<TXClass>(classesDisplayGroup_->selectedObject()) : nullptr);
    if (!chosen)
        return;
    // The entity name is asked for the loaded application, and a null at this or the next steps
    // ends in the log message below.
    Ref<String> entityName = chosen->entityNameForApplication(editingContext_->loadedApplication().get());
    Ref<OVEntity> entity = entityName ? editingContext_->entityNamed(*entityName, true) : nullptr;
    Ref<OVObject> object = entity ? editingContext_->createObjectForEntity(entity.get()) : nullptr;
    // The object is inserted into the editing context before an item is made for it.
    if (object && editingContext_->insertObject(*object)) {
        if (Ref<EnterpriseObject> item = EnterpriseObject::createEnterpriseObjectForObject(*object, this)) {
            // On a desktop of 800 by 600 with its origin at zero this is the point (400, 300).
            const Rect bounds = objectBrowserView_->bounds();
            placeItem(*item, makePoint(bounds.midX(), bounds.midY()));
        }
    } else {
        SRLog("No new object of the class %@ could be made", chosen.get());
    }
    // Once a class was chosen the panel closes, whether or not the object could be made; without a
    // selection it stays open.
    removeEntityView();
}
