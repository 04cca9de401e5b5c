/*
 * Binds a table column to a key of a display group while markup loads. initWithContents resolves
 * the names in its attributes through the carrier, builds the association that fits the column's
 * cell kind, connects it and then prepares the table around it. A false result means that nothing
 * was bound. The connector holds the association weakly, and its destructor uses that reference to
 * break the connection of the table.
 */
#include "Facetta/Tables/GSMarkupTagTableColumnConnector.h"

#include "Appterra/Desktop/Tables/FBColumnAssociation.h"
#include "Appterra/Desktop/Tables/FBTableView.h"
#include "Appterra/Desktop/Tables/FBTableViewAssociation.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Tables/GSMarkupTagTableColumn.h"
#include "Facetta/Tables/GSTableView.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Lists/TableColumn.h"

DEFINE_CLASS(GSMarkupTagTableColumnConnector, GSMarkupConnector, );

namespace {

// The pointer is borrowed from the attribute dictionary; nil stands for a missing attribute.
String* connectorAttribute(const GSMarkupConnector& connector, std::string_view name)
{
    return connector.attributes() ? as<String>(connector.attributes()->objectForKey(name)) : nullptr;
}

// The association of the column's cell kind with its aspects bound; nil for a combo column
// without items group.
Ref<FBColumnAssociation> columnAssociation(GSTableColumnCellKind kind, TableColumn& column, OVDisplayGroup& group, String& key,
    OVDisplayGroup* itemsGroup)
{
    Ref<FBColumnAssociation> association;
    switch (kind) {
    case GSTableColumnCellKind::Switch:
        association = make<FBSwitchColumnAssociation>(column);
        break;
    case GSTableColumnCellKind::Combo:
        // Checked before the association is made, so a combo column without items leaves nothing
        // half bound.
        if (!itemsGroup)
            return nullptr;
        association = make<FBComboColumnAssociation>(column);
        association->bindAspect(&"items"_key, itemsGroup, nullptr);
        break;
    case GSTableColumnCellKind::Text:
        association = make<FBColumnAssociation>(column);
        break;
    }
    // Every kind binds its value this way; for a combo column this comes on top of the items bound
    // above.
    association->bindAspect(&"value"_key, &group, &key);
    return association;
}

// The sort flag of the table goes to its association; the table takes drops (of the types its
// group's entity names: the first of its columns registers them for all).
void prepareTable(TableView& table)
{
    auto* markupTable = as<GSTableView>(&table);
    // A table that is no GSTableView has no such setting and counts as sortable.
    const bool sortable = markupTable ? markupTable->sortOrderingsModifiable() : true;
    // Runs for each bound column of a table, but the test lets only the first one switch dropping
    // on.
    if (auto* kitTable = as<FBTableView>(&table); kitTable && !kitTable->droppingEnabled())
        kitTable->setDroppingEnabled(true);
    // The association is looked for as the table's delegate; a delegate of another type is left
    // alone.
    if (auto* association = as<FBTableViewAssociation>(table.delegate()))
        association->setSortOrderingsModifiable(sortable);
}

} // namespace

GSMarkupTagTableColumnConnector::GSMarkupTagTableColumnConnector() = default;

GSMarkupTagTableColumnConnector::~GSMarkupTagTableColumnConnector()
{
    // The association may already be gone, so the weak reference is tested first; the strong one
    // taken here keeps it alive while the table's connection is broken.
    if (Ref<FBColumnAssociation> association = association_.get()) {
        if (Ref<FBTableViewAssociation> tableAssociation = association->tableViewAssociation())
            tableAssociation->breakConnection();
    }
}

FBColumnAssociation* GSMarkupTagTableColumnConnector::association() const { return association_.get(); }

bool GSMarkupTagTableColumnConnector::initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier)
{
    // Comes first because connectorAttribute reads the attributes that the base class keeps.
    GSMarkupConnector::initWithContents(element, carrier);
    String* sourceName = connectorAttribute(*this, "source");
    // The source is looked up as a tag and not as a platform object, since the cell kind is known
    // only to the tag.
    auto* columnTag = as<GSMarkupTagTableColumn>(carrier.tagObjectForKey(sourceName));
    if (!columnTag) {
        SRLog("markupCarrier %@", &carrier);
        return false;
    }
    // Makes the column if nobody asked for it yet. This must happen before cellKind() is read
    // below: until then the tag still answers Text, and a combo or switch column would get the
    // wrong association.
    Ref<TableColumn> column(as<TableColumn>(columnTag->platformObject()));
    Object* target = carrier.platformObjectForKey(connectorAttribute(*this, "target"));
    String* key = connectorAttribute(*this, "key");
    if (!column || !target || !key)
        return false;
    auto* group = as<OVDisplayGroup>(target);
    if (!group) {
        SRLog("target of value connector must be of kind OVDisplayGroup! _attributes %@", attributes());
        return false;
    }
    // May be nil for text and switch columns, which do not use it.
    auto* itemsGroup = as<OVDisplayGroup>(carrier.platformObjectForKey(connectorAttribute(*this, "itemsTarget")));
    Ref<FBColumnAssociation> association = columnAssociation(columnTag->cellKind(), *column, *group, *key, itemsGroup);
    if (!association)
        return false;
    // Only the local reference holds the association up to here. Once connected, the display group
    // keeps it, so the weak member stays valid after this method returns.
    association->establishConnection();
    association_ = association.get();
    // Follows the connection because prepareTable expects the table association to be in place as
    // delegate. A column not yet in a table skips this step.
    if (TableView* table = column->tableView())
        prepareTable(*table);
    // Reached only after a successful binding, so the early returns above add no connector to the
    // carrier here.
    carrier.addConnector(*this);
    return true;
}
