/*
 * Builds the lookup tables that translate entity and attribute names of one data model into those
 * of another, one table per kind of exchanged data. Most keys have the form Entity::path, where
 * the path may run through relationships with dots; a key without "::" names the entity itself.
 * The rows lie in constant arrays, a small builder pours them into a mutable dictionary, and each
 * getter freezes the result on its first call and hands out that same object from then on. The
 * same key can mean different things in different tables, so the tables must stay separate.
 */
#include "Linkomat/Exchange/LOKeyMapper.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <span>
#include <string>
#include <string_view>

DEFINE_CLASS(LOKeyMapper, Object);

namespace {

// One table row: key is the name looked up and value the name it is translated to. Both point at
// string literals, which live as long as the program, so the rows own nothing and need no cleanup.
struct KeyPair {
    const char* key;
    const char* value;
};

// The second key walks from the customer to its contact, and the value flattens that path into a
// plain attribute of Customer.
const KeyPair CustomerKeyRows[] = {
    {"Business_customers::name", "Customer::name"},
    {"Business_customers::contact.address", "Customer::address"},
};

// Address, certificate and phone data of the company behind a supplier are flattened into the
// Supplier itself, so company.location.zip ends up as Supplier::zip. Districts are entities of
// their own with their own address: Hauvero_District::location.zip becomes District::zip and does
// not collide with the supplier's.
const KeyPair SupplierKeyRows[] = {
    {"Lignavo_TimberItemSupplier", "Supplier"},
    {"Lignavo_TimberItemSupplier::backTo_timberitemsupplier.name", "Supplier::name"},
    {"Lignavo_TimberItemSupplier::sendProtocolEMailAdresses", "Supplier::sendProtocolEMailAdresses"},
    {"Lignavo_TimberItemSupplier::backTo_timberitemsupplier.company.districts", "Supplier::districts"},
    {"Hauvero_District::name", "District::name"},
    {"Hauvero_District::sendProtocolEMailAdresses", "District::sendProtocolEMailAdresses"},
    {"Hauvero_District::phone", "District::phone"},
    {"Hauvero_District::fax", "District::fax"},
    {"Hauvero_District::email", "District::email"},
    {"Hauvero_District::location.street", "District::street"},
    {"Hauvero_District::location.zip", "District::zip"},
    {"Hauvero_District::location.city", "District::city"},
    {"Lignavo_TimberItemSupplier::backTo_timberitemsupplier.company.fscCertIdent", "Supplier::fscCertIdent"},
    {"Lignavo_TimberItemSupplier::backTo_timberitemsupplier.company.fscHundredPercent", "Supplier::fscHundredPercent"},
    {"Lignavo_TimberItemSupplier::backTo_timberitemsupplier.company.fscValidThrough", "Supplier::fscValidThrough"},
    {"Lignavo_TimberItemSupplier::backTo_timberitemsupplier.company.pefcCertIdent", "Supplier::pefcCertIdent"},
    {"Lignavo_TimberItemSupplier::backTo_timberitemsupplier.company.pefcCertification", "Supplier::pefcCertification"},
    {"Lignavo_TimberItemSupplier::backTo_timberitemsupplier.company.pefcCertificationString", "Supplier::pefcCertificationString"},
    {"Lignavo_TimberItemSupplier::backTo_timberitemsupplier.company.pefcValidThrough", "Supplier::pefcValidThrough"},
    {"Lignavo_TimberItemSupplier::backTo_timberitemsupplier.company.location.street", "Supplier::street"},
    {"Lignavo_TimberItemSupplier::backTo_timberitemsupplier.company.location.zip", "Supplier::zip"},
    {"Lignavo_TimberItemSupplier::backTo_timberitemsupplier.company.location.city", "Supplier::city"},
    {"Lignavo_TimberItemSupplier::backTo_timberitemsupplier.company.phone", "Supplier::phone"},
    {"Lignavo_TimberItemSupplier::backTo_timberitemsupplier.company.email", "Supplier::email"},
    {"Lignavo_TimberItemSupplier::backTo_timberitemsupplier.company.fax", "Supplier::fax"},
};

const KeyPair PickupConditionKeyRows[] = {
    {"Hauvero_PickupCondition::ident", "PickupCondition::ident"},
    {"Hauvero_PickupCondition::denotation", "PickupCondition::denotation"},
};

// Two entities, Hauvero_ForestryOffice and Lignavo_Federation, both become Supplier, so the source
// entity cannot be told from the translated name. Contacts_Company::name means Supplier::name
// here, but the tour table translates the same key to Company::name; merging the two tables would
// lose one of these meanings.
const KeyPair ForestryOfficeKeyRows[] = {
    {"Contacts_Company::name", "Supplier::name"},
    {"Hauvero_ForestryOffice", "Supplier"},
    {"Lignavo_Federation", "Supplier"},
    {"Hauvero_ForestryOffice::districts", "Supplier::districts"},
    {"Hauvero_District::name", "District::name"},
};

// Hauvero_TimberSortiment loses the word Timber as well as its module prefix, so these values
// cannot be derived with withoutModulePrefix, which would give TimberSortiment::denotation instead
// of Sortiment::denotation.
const KeyPair SortimentKeyRows[] = {
    {"Hauvero_TimberSortiment::denotation", "Sortiment::denotation"},
    {"Hauvero_TimberSortiment::sortimentDefinition", "Sortiment::sortimentDefinition"},
    {"Hauvero_TimberSortiment::sortimentKind", "Sortiment::sortimentKind"},
    {"Hauvero_TimberSortiment::sortimentLength", "Sortiment::sortimentLength"},
    {"Hauvero_SortimentDefinition::denotation", "SortimentDefinition::denotation"},
    {"Hauvero_SortimentDefinition::sortimentKinds", "SortimentDefinition::sortimentKinds"},
    {"Hauvero_SortimentDefinition::sortimentLengths", "SortimentDefinition::sortimentLengths"},
    {"Hauvero_SortimentKind::denotation", "SortimentKind::denotation"},
    {"Hauvero_SortimentLength::denotation", "SortimentLength::denotation"},
};

const KeyPair VehicleKeyRows[] = {
    {"Hauvero_Vehicle::containerCapacity", "Vehicle::containerCapacity"},
    {"Hauvero_Vehicle::name", "Vehicle::name"},
    {"Hauvero_Vehicle::plate", "Vehicle::plate"},
};

// The rows of the commands table that tour records do not carry.
const char* const WaggonCommandKeys[] = {
    "WaggonAdvisory::backTo_RailwayStation_waggonAdvisories",
    "WaggonAdvisory::waggons",
    "WaggonAdvisory::date",
    "Waggon::waggonIdent",
};

// Tour-record keys that stand for themselves.
const char* const RecordIdentityKeys[] = {
    "TourRecord::shallBeDeleted",
    "TourRecord::vehicle",
    "TourRecord::tourrecord_commands",
    "TourRecord::date",
    "TourRecord::tours",
    "TourRecord::sortIndex",
    "TourRecord::preload",
    "TourRecord::remark",
    "TourRecord::startTime",
    "TourRecord::zip",
    "TourRecord::city",
    "TourRecord::store",
    "TourRecord::slaveRecords",
    "TourRecord::predayRecord",
    "TourRecord::railwayStation",
    "TourRecord_commands::transportcommand",
    "TourRecord_commands::sortIndex",
};

// Command keys that stand for themselves.
const char* const CommandIdentityKeys[] = {
    "TransportCommand::backTo_TransportOrderPosition_commands",
    "TransportOrderPosition::backTo_TransportOrder_transportOrderPositions",
    "TransportOrderPosition::backTo_Polter_transportOrderPositions",
    "TransportOrderPosition::backTo_Store_outgoingTransportOrderPositions",
    "TransportOrderPosition::backTo_Store_incomingTransportOrderPositions",
    "TransportOrder::identification",
    "TransportOrder::date",
    "WaggonAdvisory::backTo_RailwayStation_waggonAdvisories",
    "WaggonAdvisory::waggons",
    "WaggonAdvisory::date",
    "Waggon::waggonIdent",
    "TransportOrderPosition::sourceString",
    "TransportOrderPosition::destinationString",
    "TransportOrderPosition::sourceZip",
    "TransportOrderPosition::sourceCity",
    "TransportCommand::quantity",
    "TransportCommand::date",
    "Polter::polterIdent",
    "Polter::arrivalPath",
    "Polter::departurePath",
    "Polter::additionalLocationsString",
    "Store::name",
    "RailwayStation::name",
    "RailwayStation::x",
    "RailwayStation::y",
    "Vehicle::name",
    "Vehicle::plate",
};

const KeyPair CommandKeyRows[] = {
    {"TransportOrderPosition::backTo_Business_customers_transportOrderPositions", "TransportOrderPosition::customer"},
    {"ForeignPolter", "Polter"},
    {"VOVPolter", "Polter"},
    {"GreloPolter", "Polter"},
    {"Business_customers::name", "Customer::name"},
    {"TransportOrder::backTo_WaggonAdvisory_transportOrders", "TransportOrder::waggonAdvisory"},
    {"TransportOrderPosition::origin.x", "TransportOrderPosition::sourceX"},
    {"TransportOrderPosition::origin.y", "TransportOrderPosition::sourceY"},
    {"TransportOrderPosition::target.x", "TransportOrderPosition::destinationX"},
    {"TransportOrderPosition::target.y", "TransportOrderPosition::destinationY"},
    {"TransportOrderPosition::sortiment.denotation", "TransportOrderPosition::sortiment"},
    {"TransportOrderPosition::backTo_Polter_transportOrderPositions.supplierThroughDistrict.name", "TransportOrderPosition::supplier"},
    {"TransportOrderPosition::commulatedRemark", "TransportOrderPosition::remark"},
    {"TransportCommand::backTo_Vehicle_transportCommands", "TransportCommand::vehicle"},
    {"Polter::kindString", "Polter::kind"},
    {"Polter::pickCondition.denotation", "Polter::pickCondition"},
};

// Every row maps a name to itself except StockSale::store, which becomes the relationship name
// backTo_Store_incomingDirectSales.
const KeyPair StockSaleKeyRows[] = {
    {"StockSale::vehicle", "StockSale::vehicle"},
    {"StockSale::date", "StockSale::date"},
    {"StockSale::delivery", "StockSale::delivery"},
    {"StockSale::receipt", "StockSale::receipt"},
    {"StockSale::vehicleLoaded", "StockSale::vehicleLoaded"},
    {"StockSale::store", "StockSale::backTo_Store_incomingDirectSales"},
    {"StockSale::stockSaleSplitters", "StockSale::stockSaleSplitters"},
    {"StockSaleSplitter::measuredQuantity", "StockSaleSplitter::measuredQuantity"},
    {"StockSaleSplitter::remainingPolterQuantity", "StockSaleSplitter::remainingPolterQuantity"},
    {"StockSaleSplitter::removedRequest", "StockSaleSplitter::removedRequest"},
    {"StockSaleSplitter::backTo_Polter_stockSaleSplitters", "StockSaleSplitter::backTo_Polter_stockSaleSplitters"},
    {"StockSaleSplitter::backTo_TransportOrderPosition_stockSaleSplitters", "StockSaleSplitter::backTo_TransportOrderPosition_stockSaleSplitters"},
    {"StockSaleSplitter::backTo_TransportCommand_stockSaleSplitters", "StockSaleSplitter::backTo_TransportCommand_stockSaleSplitters"},
    {"Vehicle", "Vehicle"},
};

// The text and the sender are reached through two different relationships of the send record,
// vehiclemessage and owner, while the date is the creation attribute of the send record itself.
const KeyPair MessageKeyRows[] = {
    {"Hauvero_VehicleMessageSend::vehiclemessage.message", "Message::message"},
    {"Hauvero_VehicleMessageSend::owner.username", "Message::sender"},
    {"Hauvero_VehicleMessageSend::creation", "Message::date"},
};

const KeyPair CaddyKeyRows[] = {
    {"Hauvero_Caddy::name", "Caddy::name"},
};

// Tour keys whose value is the key without module prefix and "location." path.
const char* const TourPrefixedKeys[] = {
    "Hauvero_Tour::date",
    "Hauvero_Tour::remark",
    "Hauvero_Tour::tourEvents",
    "Hauvero_TourEvent::tourOperations",
    "Hauvero_TourEvent::locatable",
    "Hauvero_TourEvent::sortIndex",
    "Hauvero_TourEvent::timeTableDescription",
    "TruckRepair_MaintenanceEvent::locatable",
    "TruckRepair_MaintenanceEvent::sortIndex",
    "TruckRepair_MaintenanceEvent::remark",
    "TruckRepair_MaintenanceEvent::timeTableDescription",
    "Hauvero_TourOperation::operation",
    "Hauvero_TourOperation::ordersString",
    "Hauvero_TourOperation::quantity",
    "Hauvero_TourOperation::shortDescription",
    "Hauvero_TourOperation::quantityUnit",
    "Hauvero_TourOperation::billingUnit",
    "Hauvero_TourOperation::locatables",
    "Hauvero_TourOperation::operationString",
    "CRM_QuantityUnit::name",
    "Hauvero_Vehicle::name",
    "Hauvero_TimberItem::remainingWithDrawlQuantity",
    "Hauvero_TimberItem::quantityUnit",
    "Hauvero_TimberItem::timeTableDescription",
    "Hauvero_TimberItem::additionalLocationsString",
    "Hauvero_RailwayStation::location.x",
    "Hauvero_RailwayStation::location.y",
    "Hauvero_RailwayStation::name",
    "Hauvero_TimberItem::dateOfVacation",
    "Hauvero_TimberItem::sortiment",
    "Hauvero_TimberItem::location.zip",
    "Hauvero_TimberItem::location.city",
    "Hauvero_TimberItem::location.x",
    "Hauvero_TimberItem::location.y",
    "Hauvero_TimberItem::arrivalPath",
    "Hauvero_TimberItem::departurePath",
    "Lignavo_TimberItemClusterTransportOrderPosition::timberItemClusterWithDrawlOrder",
    "Lignavo_TimberItemClusterTransportOrderPosition::timberItems",
    "Contacts_Locality::location.x",
    "Contacts_Locality::location.y",
    "Hauvero_TruckPoint::name",
    "Hauvero_TruckPoint::location.x",
    "Hauvero_TruckPoint::location.y",
    "Contacts_Company::name",
    "Contacts_Company::location.street",
    "Contacts_Company::location.zip",
    "Contacts_Company::location.city",
    "Contacts_Company::location.x",
    "Contacts_Company::location.y",
    "CRM_Store::location.x",
    "CRM_Store::location.y",
    "CRM_Store::location.zip",
    "CRM_Store::location.city",
    "CRM_Store::location.street",
    "Hauvero_RailwayStation",
    "Hauvero_TimberSortiment",
    "Lignavo_TimberItemClusterWithDrawlOrder::intermediates",
    "Hauvero_TimberItemClusterWithDrawlOrderIntermediate::quantity",
    "Hauvero_TimberItemClusterWithDrawlOrderIntermediate::backTo_WithDrawlOrder_clusterIntermediates",
    "Hauvero_SortimentDefinition::denotation",
    "Hauvero_SortimentDefinition::colorString",
};

// Tour keys whose value cannot be had by stripping the prefix. CRM_TimberStore::location.x would
// be derived as TimberStore::x, but the row gives Store::x, the same value as for CRM_ItemStore.
// Keep these keys apart from TourPrefixedKeys: both lists go into one table, and a key in both
// would be set twice, the second time with the value from here.
const KeyPair TourKeyRows[] = {
    {"Hauvero_Tour::txobjectId", "Tour::remotePrimaryKey"},
    {"Hauvero_TourEvent::timeTableRemark", "TourEvent::remark"},
    {"Hauvero_TourOperation::transportOrderPosition.sortiment.denotation", "TourOperation::sortimentString"},
    {"Hauvero_TourOperation::backTo_ContainerUsage_tourOperations.container.name", "TourOperation::containerString"},
    {"Hauvero_TourOperation::transportOrderPosition.transportationBillingQuantityUnit", "TourOperation::transportationBillingQuantityUnit"},
    {"Hauvero_TimberItem::shortDescription", "TimberItem::name"},
    {"Hauvero_TimberItem::quantityUnit.name", "TimberItem::quantityUnitString"},
    {"Hauvero_TimberItem::remarkTransport", "TimberItem::remark"},
    {"BulkTrade_BulkProject::location.x", "TimberItem::x"},
    {"BulkTrade_BulkProject::location.y", "TimberItem::y"},
    {"Hauvero_TimberItem::pickupCondition.shortDenotation", "TimberItem::pickupCondition"},
    {"Lignavo_TimberItemClusterTransportOrderPosition::timeTableDescription", "TimberItemClusterTransportOrderPosition::name"},
    {"Contacts_Locality::shortDescription", "Locality::name"},
    {"Contacts_Business", "Company"},
    {"Hauvero_ForestryOffice::name", "Company::name"},
    {"CRM_Store::shortDescription", "Store::name"},
    {"CRM_ItemStore::shortDescription", "Store::name"},
    {"CRM_ItemStore::location.x", "Store::x"},
    {"CRM_ItemStore::location.y", "Store::y"},
    {"CRM_ItemStore::location.zip", "Store::zip"},
    {"CRM_ItemStore::location.city", "Store::city"},
    {"CRM_ItemStore::location.street", "Store::street"},
    {"CRM_TimberStore::shortDescription", "Store::name"},
    {"CRM_TimberStore::location.x", "Store::x"},
    {"CRM_TimberStore::location.y", "Store::y"},
    {"CRM_TimberStore::location.zip", "Store::zip"},
    {"CRM_TimberStore::location.city", "Store::city"},
    {"CRM_TimberStore::location.street", "Store::street"},
    {"Hauvero_TourOperation::backTo_WithDrawlOrder_tourOperations", "TourOperation::withDrawlOrder"},
    {"CRM_StoreWithDrawlOrder", "WithDrawlOrder"},
    {"BulkTrade_SourceEnquiryWithDrawlOrder", "WithDrawlOrder"},
    {"Lignavo_TimberItemWithDrawlOrder", "WithDrawlOrder"},
    {"BulkTrade_BulkProjectWithDrawlOrder", "WithDrawlOrder"},
    {"BulkTrade_BulkItemTour", "Tour"},
    {"Lignavo_TrailerProject", "TimberItem"},
    {"Lignavo_AssetPolter", "TimberItem"},
    {"Lignavo_GreloPolter", "TimberItem"},
    {"BulkTrade_BulkProject", "TimberItem"},
    {"Hauvero_WithDrawlOrder::backTo_SourceItem_withDrawlOrders", "WithDrawlOrder::backTo_Locatable_withDrawlOrders"},
    {"Hauvero_TimberItemWithDrawlOrder::backTo_TimberItem_withDrawlOrders", "TimberItemWithDrawlOrder::backTo_Locatable_withDrawlOrders"},
    {"Lignavo_AssetPolterWithDrawlOrder::backTo_TimberItem_withDrawlOrders", "TimberItemWithDrawlOrder::backTo_Locatable_withDrawlOrders"},
    {"CRM_StoreWithDrawlOrder::backTo_Store_withDrawlOrders", "StoreWithDrawlOrder::backTo_Locatable_withDrawlOrders"},
    {"Hauvero_TimberItemClusterWithDrawlOrderIntermediate::backTo_WithDrawlOrder_clusterIntermediates.backTo_TransportOrderPosition_withDrawlOrders.sortimentString", "TimberItemClusterWithDrawlOrderIntermediate::sortimentString"},
    {"Hauvero_TimberSortiment::denotation", "Sortiment::denotation"},
    {"Hauvero_TimberSortiment::sortimentDefinition", "Sortiment::sortimentDefinition"},
};

// The direction is reversed here: the short names are the keys and the module-prefixed names are
// the values. The prefix depends on the entity (Hauvero_Vehicle, CRM_Store, Contacts_Company), so
// each value is spelled out. TransportationNote, WithDrawl and Sink also gain the suffix Record,
// and relationships to them change in step, as in sinks to sinkRecords. This does not undo the
// tour table: BulkTrade_BulkProject becomes TimberItem there, but TimberItem becomes
// Hauvero_TimberItem here.
const KeyPair TransportationNoteKeyRows[] = {
    {"TransportationNote::date", "Hauvero_TransportationNoteRecord::date"},
    {"TransportationNote::passedToVehicle", "Hauvero_TransportationNoteRecord::passedToVehicle"},
    {"TransportationNote::trailer", "Hauvero_TransportationNoteRecord::trailer"},
    {"TransportationNote::commaSeparatedCaddyIds", "Hauvero_TransportationNoteRecord::commaSeparatedCaddyIds"},
    {"TransportationNote::withDrawls", "Hauvero_TransportationNoteRecord::withDrawlRecords"},
    {"TransportationNote::sinks", "Hauvero_TransportationNoteRecord::sinkRecords"},
    {"TransportationNote::manualCaddyList", "Hauvero_TransportationNoteRecord::manualCaddyList"},
    {"WithDrawl::quantity", "Hauvero_WithDrawlRecord::quantity"},
    {"WithDrawl::billingQuantity", "Hauvero_WithDrawlRecord::billingQuantity"},
    {"WithDrawl::internalIdent", "Hauvero_WithDrawlRecord::internalIdent"},
    {"WithDrawl::externalIdent", "Hauvero_WithDrawlRecord::externalIdent"},
    {"WithDrawl::date", "Hauvero_WithDrawlRecord::date"},
    {"WithDrawl::quantityUnit", "Hauvero_WithDrawlRecord::quantityUnit"},
    {"WithDrawl::locatables", "Hauvero_WithDrawlRecord::locatables"},
    {"WithDrawl::locatable", "Hauvero_WithDrawlRecord::locatable"},
    {"WithDrawl::backTo_TourOperation_withDrawls", "Hauvero_WithDrawlRecord::backTo_TourOperation_withDrawlRecords"},
    {"WithDrawl::estimatedRemainingQuantityAfterWithDrawl", "Hauvero_WithDrawlRecord::estimatedRemainingQuantityAfterWithDrawl"},
    {"WithDrawl::truncQuantity", "Hauvero_WithDrawlRecord::truncQuantity"},
    {"WithDrawl::vacated", "Hauvero_WithDrawlRecord::vacated"},
    {"Sink::quantity", "Hauvero_SinkRecord::quantity"},
    {"Sink::billingQuantity", "Hauvero_SinkRecord::billingQuantity"},
    {"Sink::transportationBillingQuantity", "Hauvero_SinkRecord::transportationBillingQuantity"},
    {"Sink::date", "Hauvero_SinkRecord::date"},
    {"Sink::internalIdent", "Hauvero_SinkRecord::internalIdent"},
    {"Sink::externalIdent", "Hauvero_SinkRecord::externalIdent"},
    {"Sink::entranceWeight", "Hauvero_SinkRecord::entranceWeight"},
    {"Sink::quantityUnit", "Hauvero_SinkRecord::quantityUnit"},
    {"Sink::locatable", "Hauvero_SinkRecord::locatable"},
    {"Sink::backTo_TourOperation_sinks", "Hauvero_SinkRecord::backTo_TourOperation_sinkRecords"},
    {"Sink::transferToVehicle", "Hauvero_SinkRecord::transferToVehicle"},
    {"TruckPoint", "Hauvero_TruckPoint"},
    {"QuantityUnit", "CRM_QuantityUnit"},
    {"Vehicle", "Hauvero_Vehicle"},
    {"TimberItem", "Hauvero_TimberItem"},
    {"RailwayStation", "Hauvero_RailwayStation"},
    {"Company", "Contacts_Company"},
    {"TourOperation", "Hauvero_TourOperation"},
    {"Store", "CRM_Store"},
    {"Locality", "Contacts_Locality"},
};

// Orders of this kind take on the names of transport orders, so Tovarel_LogiOrder::date gives
// TransportOrder::date, a name the commands table also yields. The volatileItem is reached through
// the related transport order position but becomes a direct attribute of it.
const KeyPair LogiOrderKeyRows[] = {
    {"Tovarel_LogiOrder::date", "TransportOrder::date"},
    {"Tovarel_LogiOrder::identification", "TransportOrder::identification"},
    {"Tovarel_LogiOrder::positions", "TransportOrder::positions"},
    {"Tovarel_LogiOrderPosition::backTo_TransportOrderPosition_logiOrderPositions.volatileItem", "TransportOrderPosition::volatileItem"},
    {"Hauvero_SourceItem::identification", "SourceItem::identification"},
};

// Prefixes that withoutModulePrefix strips. None is the beginning of another, so their order does
// not matter. A key from a module not listed here would keep its prefix in the derived value, so a
// new module in TourPrefixedKeys needs an entry here too.
constexpr std::string_view ModulePrefixes[] = {"Hauvero_", "Lignavo_", "Contacts_", "CRM_", "TruckRepair_", "BulkTrade_"};

// The key without the module prefix of its entity name and without a leading "location." of its
// key path: "Hauvero_TimberItem::location.zip" gives "TimberItem::zip".
std::string withoutModulePrefix(std::string_view key)
{
    // The parameter is a view passed by value, so shortening it leaves the caller's text
    // untouched. A key that starts with none of the prefixes passes through the loop unchanged.
    for (std::string_view prefix : ModulePrefixes) {
        if (key.starts_with(prefix)) {
            key.remove_prefix(prefix.size());
            // At most one prefix is removed. Going on would test the remaining prefixes against
            // the already shortened key and could cut into the entity name.
            break;
        }
    }
    std::string result(key);
    size_t separator = result.find("::");
    // A bare entity name such as Hauvero_RailwayStation has no "::" and is finished once it reads
    // RailwayStation. Otherwise the path begins two characters after the separator; that position
    // is at most the length of the string, so substr stays in range even for an empty path. Only a
    // path that begins with "location." is shortened.
    if (separator != std::string::npos && std::string_view(result).substr(separator + 2).starts_with("location."))
        result.erase(separator + 2, 9);
    return result;
}

// Collects rows in a mutable dictionary through chained calls. Each step returns a reference to
// the same builder, so a chain that starts from a temporary must reach done() within the same
// statement; a reference kept longer would dangle.
class TableBuilding {
public:
    // The span takes its length from the array passed in, so adding a row to an array needs no
    // change to a count elsewhere.
    TableBuilding& rows(std::span<const KeyPair> pairs)
    {
        for (const KeyPair& pair : pairs)
            add(pair.key, pair.value);
        return *this;
    }
    // Enters each key with itself as value, so that a lookup finds the name and returns it
    // unchanged.
    TableBuilding& identities(std::span<const char* const> keys)
    {
        for (const char* key : keys)
            add(key, key);
        return *this;
    }
    // Derives the value from the key instead of reading it from a row. The derived string is a
    // temporary that lives only until add returns, which is enough because add makes String
    // objects from both views before it ends.
    TableBuilding& withoutModulePrefixes(std::span<const char* const> keys)
    {
        for (const char* key : keys)
            add(key, withoutModulePrefix(key));
        return *this;
    }
    // Takes entries out again by key, so it has to come after the step that added them. The
    // spelling must match the added key exactly, or the entry stays in the table.
    TableBuilding& removing(std::span<const char* const> keys)
    {
        for (const char* key : keys)
            table_->removeObjectForKey(*String::withUTF8(key));
        return *this;
    }
    // Kept for the life of the process, never changed.
    Dictionary* done() { return as<Dictionary>(table_->copy()).leak(); }

private:
    // Note the order: add takes the key first, while setObjectForKey takes the value first.
    // Swapping them would silently reverse the direction of the table, as both are strings.
    void add(std::string_view key, std::string_view value) { table_->setObjectForKey(String::withUTF8(value).get(), *String::withUTF8(key)); }

    // Every builder starts with an empty dictionary of its own, so chains for different tables do
    // not mix.
    Ref<MutableDictionary> table_ = make<MutableDictionary>();
};

// Shared start of the commands and the records table. The chain yields a reference to a temporary
// builder; std::move lets the returned builder take over its dictionary before the temporary is
// destroyed at the end of the statement. Each call builds anew, so what one caller adds or removes
// does not reach the other.
TableBuilding commandsTable() { return std::move(TableBuilding().identities(CommandIdentityKeys).rows(CommandKeyRows)); }

} // namespace

Dictionary& LOKeyMapper::customersServerToXMLDic()
{
    // The initialiser of a local static runs once, on the first call, and C++ makes concurrent
    // first callers wait for it. Only a raw pointer is stored, so nothing is torn down at program
    // exit and the reference stays valid. The other getters follow the same pattern.
    static Dictionary* table = TableBuilding().rows(CustomerKeyRows).done();
    return *table;
}

Dictionary& LOKeyMapper::timberItemSuppliersToXMLDic()
{
    static Dictionary* table = TableBuilding().rows(SupplierKeyRows).done();
    return *table;
}

Dictionary& LOKeyMapper::conditionsToXMLDic()
{
    static Dictionary* table = TableBuilding().rows(PickupConditionKeyRows).done();
    return *table;
}

Dictionary& LOKeyMapper::forestryOfficesToXMLDic()
{
    static Dictionary* table = TableBuilding().rows(ForestryOfficeKeyRows).done();
    return *table;
}

Dictionary& LOKeyMapper::sortimentsToXMLDic()
{
    static Dictionary* table = TableBuilding().rows(SortimentKeyRows).done();
    return *table;
}

Dictionary& LOKeyMapper::vehiclesServerToXMLDic()
{
    static Dictionary* table = TableBuilding().rows(VehicleKeyRows).done();
    return *table;
}

Dictionary& LOKeyMapper::recordsServerToXMLDic()
{
    // Tour records contain commands, so this table is the commands table with the waggon keys
    // removed and the record keys added. With the present lists that is 27 identities and 16 rows,
    // less 4, plus 17, which makes 56 entries. A new command key therefore shows up here too,
    // unless it is also listed in WaggonCommandKeys. The relationship from a transport order to
    // its waggon advisory is not on that list and stays.
    static Dictionary* table = commandsTable().removing(WaggonCommandKeys).identities(RecordIdentityKeys).done();
    return *table;
}

Dictionary& LOKeyMapper::commandsServerToXMLDic()
{
    // Uses the shared command entries as they are, including the waggon keys that the records
    // table drops.
    static Dictionary* table = commandsTable().done();
    return *table;
}

Dictionary& LOKeyMapper::stockSalesClientToXMLDic()
{
    static Dictionary* table = TableBuilding().rows(StockSaleKeyRows).done();
    return *table;
}

Dictionary& LOKeyMapper::messagesServerToXMLDic()
{
    static Dictionary* table = TableBuilding().rows(MessageKeyRows).done();
    return *table;
}

Dictionary& LOKeyMapper::caddiesServerToXMLDic()
{
    static Dictionary* table = TableBuilding().rows(CaddyKeyRows).done();
    return *table;
}

Dictionary& LOKeyMapper::toursServerToXMLDic()
{
    // Combines derived values with spelled-out ones. A new tour key belongs in TourPrefixedKeys if
    // stripping the prefix and a leading "location." gives the wanted name, and in TourKeyRows
    // otherwise.
    static Dictionary* table = TableBuilding().withoutModulePrefixes(TourPrefixedKeys).rows(TourKeyRows).done();
    return *table;
}

Dictionary& LOKeyMapper::transportationNotesToXMLDic()
{
    // Look up the short name here to get the prefixed one, the opposite of the tour table.
    static Dictionary* table = TableBuilding().rows(TransportationNoteKeyRows).done();
    return *table;
}

Dictionary& LOKeyMapper::logiOrdersToXMLDic()
{
    static Dictionary* table = TableBuilding().rows(LogiOrderKeyRows).done();
    return *table;
}
