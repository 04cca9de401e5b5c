// The zip regions form in the program: the search by the beginning of a zip code, and zip codes
// assigned to regions from a file through the open panel, matched with those stored.

#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVObject.h"
#include "TessarineBundle/Contacts/Logic/Contacts_ZipRegionPosition.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"

#include <algorithm>
#include <fstream>
#include <map>

class ContactsZipRegions : public ContactsFormTest {
protected:
    void SetUp() override
    {
        ContactsFormTest::SetUp();
        ASSERT_TRUE(openContactsForm("Zip Regions", "CONTACTS-ZIP-REGIONS"));
        positions = listOf("Contacts_ZipRegionPosition");
        regions = listOf("Contacts_ZipRegion");
        zipField = seekFieldOfForm();
        ASSERT_TRUE(positions && regions && zipField);
        context = positions->dataSource()->editingContext();
    }

    // A stored region with its zip codes; not shown in the form.
    void storeRegion(const char* name, std::initializer_list<const char*> zips)
    {
        auto region = insertObject(*context, "Contacts_ZipRegion", {{"name", text(name)}});
        for (const char* zip : zips)
            insertObject(*context, "Contacts_ZipRegionPosition", {{"zip", text(zip)}, {"backTo_ZipRegion_positions", region}});
        context->saveChanges();
    }

    void search(const char* typed)
    {
        zipField->setStringValue(*text(typed));
        zipField->sendAction(zipField->action(), zipField->target());
        endOfEvent();
    }

    std::vector<std::string> shownZips() const
    {
        std::vector<std::string> zips;
        for (const auto& position : positions->displayedObjects().elements())
            zips.push_back(textOfValue(position->valueForKey(*text("zip")).get()));
        std::sort(zips.begin(), zips.end());
        return zips;
    }

    // Each stored zip code with the name of its region, as a new fetch finds them.
    std::multimap<std::string, std::string> storedRegionsOfZips() const
    {
        std::multimap<std::string, std::string> found;
        auto all = context->objectsWithFetchSpecification(
            *OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_ZipRegionPosition").get(), nullptr, nullptr));
        for (const auto& position : all->elements())
            found.emplace(textOfValue(position->valueForKey(*text("zip")).get()),
                textOfValue(position->valueForKeyPath(*text("backTo_ZipRegion_positions.name")).get()));
        return found;
    }

    OVDisplayGroup* positions = nullptr;
    OVDisplayGroup* regions = nullptr;
    TextField* zipField = nullptr;
    OVEditingContext* context = nullptr;
};

TEST_F(ContactsZipRegions, TwoCharactersOrMoreListTheZipCodesBeginningWithThem)
{
    storeRegion("Bonn", {"53111", "53113", "5", "a53"});
    storeRegion("Köln", {"50667"});
    collectMessages();
    for (auto [typed, found] : {std::pair {"53", std::vector<std::string> {"53111", "53113"}}, {"5311", {"53111", "53113"}},
             {"50667", {"50667"}}, {"54", {}}, {"a5", {"a53"}}, {"%3", {}}}) {
        search(typed);
        EXPECT_EQ(shownZips(), found) << typed;
    }
    EXPECT_TRUE(messages.empty());

    search("5");
    EXPECT_EQ(shownZips(), (std::vector<std::string> {})) << "the former result stays";
    search("");
    EXPECT_EQ(messages, (std::vector<std::string> {"Please type at least two characters of the zip code.",
                            "Please type at least two characters of the zip code."}));

    EXPECT_EQ(Contacts_ZipRegionPosition::zipRegionPositionForZip(nullptr, *context), nullptr);
    EXPECT_EQ(Contacts_ZipRegionPosition::zipRegionPositionForZip(text("5311").get(), *context), nullptr);
    auto found = Contacts_ZipRegionPosition::zipRegionPositionForZip(text("53113").get(), *context);
    ASSERT_TRUE(found);
    EXPECT_EQ(textOfValue(found->valueForKeyPath(*text("backTo_ZipRegion_positions.name")).get()), "Bonn");
}

// The file has a byte-order mark and CR LF. A zip code named twice ends in the second region, a
// new region named by several lines is made once, a line of three fields and the header are left
// out, and a zip code and a region stored but not shown are found instead of stored again.
TEST_F(ContactsZipRegions, AnImportedFileAssignsZipCodesWithoutStoringAnyTwice)
{
    storeRegion("Bonn", {"53111"});
    storeRegion("Rheinland", {"50667"});
    search("53");
    ASSERT_EQ(shownZips(), (std::vector<std::string> {"53111"}));
    collectMessages();

    const std::string path = scratch("zips.csv");
    std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBFPLZ\tRegion\tBemerkung\r\n"
                                             "53111\tKöln\r\n53113\tBonn\r\n53115\tBonn\tdrei Felder\r\n"
                                             "60311\tHessen\r\n60313\tHessen\r\n53111\tKöln-Süd\r\n"
                                             "50667\tRheinland\r\n\r\n";
    answerPanel(&path);
    click("Import");
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(panelAnswers.empty()) << "the open panel was shown";
    EXPECT_EQ(shownZips(), (std::vector<std::string> {"53111", "53113", "60311", "60313"}));
    EXPECT_TRUE(context->hasChanges()) << "the user saves";

    click("Save");
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(storedRegionsOfZips(), (std::multimap<std::string, std::string> {{"50667", "Rheinland"}, {"53111", "Köln-Süd"},
                                         {"53113", "Bonn"}, {"60311", "Hessen"}, {"60313", "Hessen"}}));
    EXPECT_EQ(storedTexts("ZipRegion", "name"), (std::vector<std::string> {"Bonn", "Hessen", "Köln", "Köln-Süd", "Rheinland"}));
}

TEST_F(ContactsZipRegions, AFileThatIsNoUTF8TextImportsNothingAndSaysSo)
{
    const std::string path = scratch("latin1.csv");
    std::ofstream(path, std::ios::binary) << "50667\tK\xF6ln\n";
    collectMessages();
    answerPanel(&path);
    click("Import");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("no UTF-8 text"), std::string::npos) << messages[0];
    EXPECT_FALSE(context->hasChanges());
}
