/*
 * Checks the tables of LOKeyMapper, which translate the names of entities and attributes between
 * the object model and the exchange. Row counts and a text fixture pin the contents of the tables,
 * and single rows that are easy to get wrong are named one by one. The last test uses mapped and
 * inverted to send whole records through a table and back. The tables are shared objects, so the
 * tests only read them.
 */
#include "Baserik/tests/CompactRendering.h"
#include "Baserik/tests/FixtureFiles.h"
#include "Linkomat/Exchange/LOKeyMapper.h"

#include "Platform/Core/Collections/Dictionary.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace {

using Table = std::function<Dictionary&()>;

// Turns a missing key, or a value that is no text, into "(none)", so a failed lookup shows up as a
// readable mismatch instead of a null access.
std::string lookUp(Dictionary& table, const char* name)
{
    auto* value = as<String>(table.objectForKey(*String::withUTF8(name)));
    return value ? value->utf8() : "(none)";
}

// The record with each key replaced by the table's value for it; keys the table does not hold
// stay out.
Ref<Dictionary> mapped(const Dictionary& record, const Dictionary& table)
{
    // If two keys of the record translate to the same name, the one visited later overwrites the
    // earlier.
    auto result = MutableDictionary::dictionary();
    for (const auto& [key, value] : record) {
        if (Object* name = table.objectForKey(*key))
            result->setObjectForKey(value.get(), *name);
    }
    return result;
}

// The table read the other way, for the values only one key maps to.
Ref<Dictionary> inverted(const Dictionary& table)
{
    // Keyed by the table's values. The first key seen for a value is stored, and any further one
    // turns it into "shared": with GreloPolter and VOVPolter both mapped to Polter, Polter first
    // holds GreloPolter, then "shared", and stays so for a third key.
    auto counts = MutableDictionary::dictionary();
    for (const auto& [key, value] : table)
        counts->setObjectForKey(counts->objectForKey(*value) ? "shared"_s.get() : key.get(), *value);
    auto result = MutableDictionary::dictionary();
    // The names are swapped on purpose, because the entries of counts run from value to key.
    // Shared values are dropped, as there is no single key to go back to.
    for (const auto& [value, key] : *counts) {
        if (!as<String>(key.get())->isEqualToASCII("shared"))
            result->setObjectForKey(key.get(), *value);
    }
    return result;
}

TEST(KeyMapper, EveryTableHasItsRowsAndIsBuiltOnce)
{
    // The tables are held as functions, not as references, so each is first fetched inside the
    // loop, under its trace name.
    struct Case {
        const char* name;
        Table table;
        size_t rows;
    };
    // The row numbers must be changed together with the tables; they catch a row added or lost,
    // but not one that was altered.
    const Case cases[] = {
        {"customers", &LOKeyMapper::customersServerToXMLDic, 2},
        {"suppliers", &LOKeyMapper::timberItemSuppliersToXMLDic, 25},
        {"conditions", &LOKeyMapper::conditionsToXMLDic, 2},
        {"forestry offices", &LOKeyMapper::forestryOfficesToXMLDic, 5},
        {"sortiments", &LOKeyMapper::sortimentsToXMLDic, 9},
        {"vehicles", &LOKeyMapper::vehiclesServerToXMLDic, 3},
        {"records", &LOKeyMapper::recordsServerToXMLDic, 56},
        {"commands", &LOKeyMapper::commandsServerToXMLDic, 43},
        {"stock sales", &LOKeyMapper::stockSalesClientToXMLDic, 14},
        {"messages", &LOKeyMapper::messagesServerToXMLDic, 3},
        {"caddies", &LOKeyMapper::caddiesServerToXMLDic, 1},
        {"tours", &LOKeyMapper::toursServerToXMLDic, 106},
        {"transportation notes", &LOKeyMapper::transportationNotesToXMLDic, 39},
        {"logistics orders", &LOKeyMapper::logiOrdersToXMLDic, 5},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        EXPECT_EQ(example.table().count(), example.rows);
        // Two calls must answer the same object: comparing addresses tells a table built once from
        // an equal one built anew.
        EXPECT_EQ(&example.table(), &example.table());
    }
}

// Every table against the checked-in text of its entries: the same keys, each with the same value.
TEST(KeyMapper, EveryTableHoldsExactlyTheEntriesOfItsText)
{
    // The names must match the heading lines of the fixture, since the entries read from it are
    // assigned to tables by them.
    const std::map<std::string, Table> tables = {
        {"customersServerToXMLDic", &LOKeyMapper::customersServerToXMLDic},
        {"timberItemSuppliersToXMLDic", &LOKeyMapper::timberItemSuppliersToXMLDic},
        {"conditionsToXMLDic", &LOKeyMapper::conditionsToXMLDic},
        {"forestryOfficesToXMLDic", &LOKeyMapper::forestryOfficesToXMLDic},
        {"sortimentsToXMLDic", &LOKeyMapper::sortimentsToXMLDic},
        {"vehiclesServerToXMLDic", &LOKeyMapper::vehiclesServerToXMLDic},
        {"recordsServerToXMLDic", &LOKeyMapper::recordsServerToXMLDic},
        {"commandsServerToXMLDic", &LOKeyMapper::commandsServerToXMLDic},
        {"stockSalesClientToXMLDic", &LOKeyMapper::stockSalesClientToXMLDic},
        {"messagesServerToXMLDic", &LOKeyMapper::messagesServerToXMLDic},
        {"caddiesServerToXMLDic", &LOKeyMapper::caddiesServerToXMLDic},
        {"toursServerToXMLDic", &LOKeyMapper::toursServerToXMLDic},
        {"transportationNotesToXMLDic", &LOKeyMapper::transportationNotesToXMLDic},
        {"logiOrdersToXMLDic", &LOKeyMapper::logiOrdersToXMLDic},
    };
    const std::optional<std::string> text = readFileContents(std::string(TEST_FIXTURES_DIR) + "/key-mapper-tables.txt");
    // Stops here when the file cannot be read, before the text is dereferenced.
    ASSERT_TRUE(text);
    std::map<std::string, std::map<std::string, std::string>> entries;
    // Points at the entries of the table being read. Inserting into a std::map does not move its
    // elements, so the pointer stays valid when further tables are added.
    std::map<std::string, std::string>* current = nullptr;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        // Blank lines and lines starting with "#" separate and annotate the entries.
        if (line.empty() || line[0] == '#')
            continue;
        // A line without a tab names a table; a line with one is an entry, split at the first tab,
        // so "a", tab, "b" gives key "a" and value "b".
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            ASSERT_TRUE(tables.contains(line)) << "no table named " << line;
            // Creates the group even if no entry follows, so an empty table still counts as
            // listed.
            current = &entries[line];
            continue;
        }
        // An entry needs a table to go to; the assertion ends the test before the null pointer is
        // used.
        ASSERT_NE(current, nullptr) << "an entry before the first table name: " << line;
        // emplace leaves an existing key alone and reports false, which exposes a line listed
        // twice within one table.
        EXPECT_TRUE(current->emplace(line.substr(0, tab), line.substr(tab + 1)).second) << "listed twice: " << line;
    }
    // Every heading was found in tables, so equal sizes mean that no table is left out of the
    // fixture.
    ASSERT_EQ(entries.size(), tables.size());

    for (const auto& [name, expected] : entries) {
        SCOPED_TRACE(name);
        Dictionary& table = tables.at(name)();
        // Equal counts together with a match for every expected key rule out surplus rows, which
        // the lookups alone would not notice.
        EXPECT_EQ(table.count(), expected.size());
        for (const auto& [key, value] : expected)
            EXPECT_EQ(lookUp(table, key.c_str()), value) << key;
    }
}

TEST(KeyMapper, SeveralEntityKindsShareOneRecordKind)
{
    // Three entity names lead to the one name "Polter" in both tables, so the way back from
    // "Polter" is ambiguous.
    for (const char* polter : {"GreloPolter", "VOVPolter", "ForeignPolter"}) {
        EXPECT_EQ(lookUp(LOKeyMapper::commandsServerToXMLDic(), polter), "Polter");
        EXPECT_EQ(lookUp(LOKeyMapper::recordsServerToXMLDic(), polter), "Polter");
    }
    for (const char* item : {"Lignavo_TrailerProject", "Lignavo_AssetPolter", "Lignavo_GreloPolter", "BulkTrade_BulkProject"})
        EXPECT_EQ(lookUp(LOKeyMapper::toursServerToXMLDic(), item), "TimberItem");
}

TEST(KeyMapper, DerivedAndSpecialRows)
{
    // Each row gives a table, a key and the value expected for it; "(none)" states that the table
    // must not hold the key.
    struct Case {
        Table table;
        const char* key;
        const char* value;
    };
    // Some rows mark a difference between tables or directions: the waggon's ident is in the
    // commands table but not in the records table, and the transportation notes table knows
    // "TransportationNote::date" only as a key, not its stored name.
    const Case cases[] = {
        {&LOKeyMapper::toursServerToXMLDic, "Hauvero_TimberItem::location.zip", "TimberItem::zip"},
        {&LOKeyMapper::toursServerToXMLDic, "TruckRepair_MaintenanceEvent::remark", "MaintenanceEvent::remark"},
        {&LOKeyMapper::toursServerToXMLDic, "Hauvero_RailwayStation", "RailwayStation"},
        {&LOKeyMapper::toursServerToXMLDic, "Hauvero_Tour::txobjectId", "Tour::remotePrimaryKey"},
        {&LOKeyMapper::toursServerToXMLDic, "CRM_TimberStore::shortDescription", "Store::name"},
        {&LOKeyMapper::commandsServerToXMLDic, "Waggon::waggonIdent", "Waggon::waggonIdent"},
        {&LOKeyMapper::recordsServerToXMLDic, "Waggon::waggonIdent", "(none)"},
        {&LOKeyMapper::recordsServerToXMLDic, "TourRecord_commands::sortIndex", "TourRecord_commands::sortIndex"},
        {&LOKeyMapper::recordsServerToXMLDic, "TransportOrderPosition::origin.x", "TransportOrderPosition::sourceX"},
        {&LOKeyMapper::stockSalesClientToXMLDic, "StockSale::store", "StockSale::backTo_Store_incomingDirectSales"},
        {&LOKeyMapper::transportationNotesToXMLDic, "TransportationNote::date", "Hauvero_TransportationNoteRecord::date"},
        {&LOKeyMapper::transportationNotesToXMLDic, "Hauvero_TransportationNoteRecord::date", "(none)"},
        {&LOKeyMapper::customersServerToXMLDic, "Customer::name", "(none)"},
    };
    for (const Case& example : cases)
        EXPECT_EQ(lookUp(example.table(), example.key), example.value) << example.key;
}

// A tour record of the object model goes out under the exchange's names and comes back under its
// own; a transportation note comes in from the exchange and goes back out.
TEST(KeyMapper, LogisticsRecordsRoundTrip)
{
    // Each key has an exchange name that no other key of the table shares; a shared one would be
    // dropped by inverted and the record would come back incomplete.
    auto tour = Dictionary::withEntries({
        {"Hauvero_Tour::date"_s, "2024-03-05"_s},
        {"Hauvero_Tour::txobjectId"_s, "4711"_s},
        {"Hauvero_TourEvent::timeTableRemark"_s, "Gate 3"_s},
        {"Hauvero_TimberItem::location.zip"_s, "55116"_s},
        {"Hauvero_TimberItem::shortDescription"_s, "Polter 17"_s},
        {"Hauvero_Vehicle::name"_s, "MZ-AB 123"_s},
    });
    Dictionary& tours = LOKeyMapper::toursServerToXMLDic();
    Ref<Dictionary> exchanged = mapped(*tour, tours);
    // The keys change and the values stay: "Hauvero_Tour::txobjectId" with "4711" becomes
    // "Tour::remotePrimaryKey" with "4711". The entries are expected in the order of the record
    // above.
    EXPECT_EQ(render(exchanged.get()), R"({Tour::date:"2024-03-05",Tour::remotePrimaryKey:"4711",TourEvent::remark:"Gate 3",)"
                                       R"(TimberItem::zip:"55116",TimberItem::name:"Polter 17",Vehicle::name:"MZ-AB 123"})");
    // Compared as dictionaries, so this check is about keys and values, not about rendered text.
    EXPECT_TRUE(mapped(*exchanged, *inverted(tours))->isEqual(tour.get()));

    // This table runs the other way: its keys are the exchange's names and its values those of the
    // stored records, so mapped brings the note in and the inverted table takes it out.
    auto note = Dictionary::withEntries({{"TransportationNote::date"_s, "2024-03-05"_s}, {"WithDrawl::quantity"_s, "12.5"_s},
        {"Sink::entranceWeight"_s, "24000"_s}});
    Dictionary& notes = LOKeyMapper::transportationNotesToXMLDic();
    Ref<Dictionary> stored = mapped(*note, notes);
    // Checks the stored form as well; the round trip alone would not show which names were used in
    // between.
    EXPECT_EQ(lookUp(*stored, "Hauvero_WithDrawlRecord::quantity"), "12.5");
    EXPECT_TRUE(mapped(*stored, *inverted(notes))->isEqual(note.get()));
}

} // namespace
