// Bibliography entries: the entry types and their fields, an entry as its list of field records
// and back, and imported fields, on a database file.
#include "Docuvane/tests/DocumentModuleTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Documents/SDMBibliography.h"
#include "Platform/Core/Collections/Array.h"

namespace {

// The tests insert bibliography records, pass them through the SDMBibliography functions and
// compare the results as plain strings. An entry keeps author, title and year in attributes of
// their own and packs its other fields into the one text fieldString, where "!#!" parts the fields
// and "!=!" parts key from value. Reading merges both places into a list of records; writing
// splits such a list, or an imported dictionary, back into them. The helpers build entries and
// records and flatten arrays into string vectors, so each comparison checks order as well as
// content.
class BibliographyTest : public DocumentModuleTest {
protected:
    // Without a fieldString argument the attribute is left unset, which is a different start from
    // an empty text. The input type is the index into the table of types, 0 for "article" and 12
    // for "unpublished".
    Ref<OVObject> newEntry(int inputType, const char* fieldString = nullptr)
    {
        auto entry = insertRecord("SDM_Bibliography");
        entry->takeValueForKey(Number::numberWithInt(inputType).get(), text("inputType").get());
        if (fieldString)
            entry->takeValueForKey(text(fieldString).get(), text("fieldString").get());
        return entry;
    }
    // "key=value" per record, "key" alone for one without value.
    static std::vector<std::string> shown(const Array& records)
    {
        std::vector<std::string> fields;
        for (const auto& each : records) {
            auto* record = as<Dictionary>(each.get());
            // A record without "value" shows as "key" and one with an empty text as "key=", so the
            // two stay distinguishable in the expected lists.
            auto* value = record->objectForKey("value");
            fields.push_back(textOf(record->objectForKey("key")) + (value ? "=" + textOf(value) : ""));
        }
        return fields;
    }
    // Leaving out the value makes a record that has only its key; passing "" makes one with an
    // empty text. The write-back test needs both forms.
    static Ref<MutableDictionary> field(const char* key, const char* value = nullptr)
    {
        auto record = MutableDictionary::dictionary();
        record->setObjectForKey(text(key).get(), "key");
        if (value)
            record->setObjectForKey(text(value).get(), "value");
        return record;
    }
    std::string stored(OVObject& entry, const char* key) { return textOf(entry.valueForKey(*text(key)).get()); }
};

std::vector<std::string> names(const Array& texts)
{
    std::vector<std::string> all;
    for (const auto& each : texts)
        all.push_back(textOf(each.get()));
    return all;
}

} // namespace

TEST_F(BibliographyTest, TheTableOfEntryTypesAnswersByIndexAndDenotation)
{
    auto types = names(*SDMBibliography::inputTypes());
    ASSERT_EQ(types.size(), 13u);
    EXPECT_EQ(types.front(), "article");
    EXPECT_EQ(types.back(), "unpublished");
    // Each name must lead back to its own position, so a name that stood twice in the table would
    // fail here for one of its two indices.
    for (size_t index = 0; index < types.size(); ++index)
        EXPECT_EQ(SDMBibliography::indexForInputType(*String::withUTF8(types[index])), static_cast<int>(index));
    EXPECT_EQ(SDMBibliography::indexForInputType(*text("letter")), std::nullopt);
    EXPECT_EQ(textOf(SDMBibliography::inputTypeAtIndex(12).get()), "unpublished");
    // These are the nearest indices outside the valid range 0 to 12.
    for (int outside : {-1, 13})
        EXPECT_EQ(SDMBibliography::inputTypeAtIndex(outside), nullptr) << outside;
    EXPECT_EQ(names(*SDMBibliography::mandatoryFieldsForInputType(3)), (std::vector<std::string> {"author", "title", "chapter", "publisher", "type", "year"}));
    EXPECT_TRUE(SDMBibliography::mandatoryFieldsForInputType(8)->isEmpty()) << "misc";
    EXPECT_EQ(names(*SDMBibliography::optionalFieldsForInputType(12)), (std::vector<std::string> {"month", "year"}));
    // An index past the table gives an empty array here, not null, whereas inputTypeAtIndex gives
    // null for the same index.
    EXPECT_TRUE(SDMBibliography::optionalFieldsForInputType(13)->isEmpty());
}

// Stored pieces first in their order, then the type's missing fields; author, title and year
// from their attributes; pieces without separator or value are passed over.
TEST_F(BibliographyTest, AnEntryReadsAsItsStoredFieldsThenTheMissingOnes)
{
    struct Case {
        const char* what;
        int inputType;
        const char* fieldString;
        std::vector<std::string> records;
    };
    // In the second case the text splits into "journal", "note!=!", "!=!x" and "month!=!May". The
    // first has no separator, the second no value and the third no key, so just month is read, and
    // note returns later as a missing field without value. In the fourth case the split is at the
    // first "!=!", which leaves "a!=!b" as the value.
    const Case cases[] = {
        {"an article with journal and volume", 0, "journal!=!Acta!#!volume!=!7",
            {"journal=Acta", "volume=7", "author=Ada", "title=On Engines", "year=1843", "number", "pages", "month", "note"}},
        {"a piece without separator and one without value are ignored", 12, "journal!#!note!=!!#!!=!x!#!month!=!May",
            {"month=May", "author=Ada", "title=On Engines", "note", "year=1843"}},
        {"a field the type does not list is shown too", 8, "isbn!=!123!#!year!=!1850", {"isbn=123", "year=1850", "author=Ada", "title=On Engines", "howpublished", "month", "note"}},
        {"a value holding the key separator keeps the rest", 12, "note!=!a!=!b", {"note=a!=!b", "author=Ada", "title=On Engines", "month", "year=1843"}},
        {"no stored fields", 2, nullptr, {"title=On Engines", "author=Ada", "howpublished", "address", "month", "year=1843", "note"}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        auto entry = newEntry(each.inputType, each.fieldString);
        // All cases get the same three attributes. That makes the third case telling: its stored
        // piece "year!=!1850" wins over the attribute 1843, and year is not listed a second time.
        entry->takeValueForKey(text("Ada").get(), text("author").get());
        entry->takeValueForKey(text("On Engines").get(), text("title").get());
        entry->takeValueForKey(text("1843").get(), text("year").get());
        EXPECT_EQ(shown(*SDMBibliography::recordsForBibliography(*entry)), each.records);
    }
}

// Records write back: author, title and year into their attributes, the rest packed; empty
// records leave the attributes alone; a separator inside a key or value is not stored.
TEST_F(BibliographyTest, RecordsAndImportedFieldsAreWrittenBackAndReadAgain)
{
    // The old journal and title are there to be seen changing or staying: the packed text is
    // replaced as a whole, while an attribute changes only when a record brings a value for it.
    auto entry = newEntry(0, "journal!=!Old");
    entry->takeValueForKey(text("Kept").get(), text("title").get());
    // Four of the eight records must not be stored: title has no value, volume has an empty one,
    // note holds "!#!" in its value and pages holds "!=!" in its key. Storing either separator
    // would make the packed text split in the wrong place when read.
    auto records = MutableArray::array();
    for (auto record : {field("journal", "Acta"), field("author", "Ada"), field("title"), field("year", "1843"), field("volume", ""), field("note", "a!#!b"),
             field("pages!=!", "3"), field("number", "2")})
        records->addObject(record.get());
    LogCapture log;
    SDMBibliography::setRecordsForBibliography(*records, *entry);
    EXPECT_EQ(stored(*entry, "fieldString"), "journal!=!Acta!#!number!=!2");
    EXPECT_EQ(stored(*entry, "author"), "Ada");
    EXPECT_EQ(stored(*entry, "title"), "Kept") << "an empty record leaves the attribute";
    EXPECT_EQ(stored(*entry, "year"), "1843");
    EXPECT_TRUE(log.containsText("note")) << "the value holding a separator is logged";
    EXPECT_TRUE(log.containsText("pages!=!"));
    // The query below reads the database file and not the context, so the changes have to be saved
    // first.
    context->saveChanges();
    const std::string query = "SELECT " + columnOf("SDM_Bibliography", "fieldString") + ", " + columnOf("SDM_Bibliography", "author") + " FROM "
        + tableOf("SDM_Bibliography") + " WHERE " + columnOf("SDM_Bibliography", "txobjectId") + " = " + keyOf(*entry);
    EXPECT_EQ(rowsInFile(*file, query.c_str()),
        (std::vector<std::vector<std::string>> {{"journal!=!Acta!#!number!=!2", "Ada"}}));
    // The dropped volume, pages and note come back as fields without value, because the article
    // type lists them and nothing is stored for them.
    EXPECT_EQ(shown(*SDMBibliography::recordsForBibliography(*entry)),
        (std::vector<std::string> {"journal=Acta", "number=2", "author=Ada", "title=Kept", "year=1843", "volume", "pages", "month", "note"}));

    // With author, title and year alone there is nothing to pack, and the text stored before must
    // be cleared instead of surviving.
    auto onlyStatic = MutableArray::array();
    for (auto record : {field("author", "B"), field("title", "T"), field("year", "2000")})
        onlyStatic->addObject(record.get());
    SDMBibliography::setRecordsForBibliography(*onlyStatic, *entry);
    EXPECT_EQ(stored(*entry, "fieldString"), "") << "only static fields: an empty text";

    const std::string abstract(500, 'a');
    const std::string longest(400, 'b');
    auto imported = Dictionary::withEntries({{text("journal"), text("J")}, {text("abstract"), String::withUTF8(abstract)},
        {text("annote"), String::withUTF8(longest)}, {text("note"), text("")}, {text("title"), text("Imported")}});
    // Import treats an empty value differently from the record list above: "note!=!" is stored,
    // where the empty volume was left out. The title goes to its attribute and so is absent from
    // the packed text.
    SDMBibliography::setDictionaryForBibliography(*imported, *entry);
    EXPECT_EQ(stored(*entry, "fieldString"), "journal!=!J!#!annote!=!" + longest + "!#!note!=!") << "500 characters dropped, 400 kept, empty kept";
    EXPECT_EQ(stored(*entry, "title"), "Imported");
}
