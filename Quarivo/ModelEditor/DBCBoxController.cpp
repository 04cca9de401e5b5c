/*
 * Supplies the assignment page with the store's box lists, its add and remove operations and the
 * texts to show; the base class does the rest.
 */
#include "Quarivo/ModelEditor/DBCBoxController.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/Sessions/QuarivoController.h"

DEFINE_CLASS(DBCBoxController, DBCAssignmentPage);

DBCBoxController::DBCBoxController() = default;

DBCBoxController::~DBCBoxController() = default;

Ref<String> DBCBoxController::title() const { return Quarivo::text("Boxes"); }

std::vector<PageTableColumn> DBCBoxController::panelColumns() const { return {{"name", "Name"}, {"entityName", "Class"}}; }

// The panel lists boxes regardless of the chosen user; addForm leaves out those already assigned.
Ref<Array> DBCBoxController::fetchAllEntries(QuarivoController& store) const { return store.boxDics(); }

Ref<Array> DBCBoxController::fetchEntriesOfUser(QuarivoController& store, const String& user) const { return store.boxDicsForUser(user); }

void DBCBoxController::assign(QuarivoController& store, const String& identifier, const String& user, bool add) const
{
    // Only the store changes here; the page shows the result after the base class has fetched
    // again.
    if (add)
        store.addBoxWithIdentifierToUser(identifier, user);
    else
        store.removeBoxWithIdentifierFromUser(identifier, user);
}

// rowText takes a non-const object, hence the cast.
Ref<String> DBCBoxController::entryText(const Dictionary& entry) const { return rowText(const_cast<Dictionary*>(&entry), "name"); }
