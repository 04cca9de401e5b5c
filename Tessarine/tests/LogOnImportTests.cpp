#include "Tessarine/LogOn/LogOnImport.h"

#include "Baserik/Strings/SRStringExtension.h"
#include "Entavo/MetaObjects/TXBase.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Tessarine/tests/TessarineTestSupport.h"

namespace {

using FileRows = std::vector<std::vector<std::string>>;

// The rows of the meta tables the import writes, to compare one run with the next.
FileRows importedRows(const String& file)
{
    FileRows rows;
    for (const char* sql : {"SELECT 'class', NAME, IDENTIFICATION FROM TXCLASS ORDER BY NAME",
             "SELECT 'property', NAME, IDENTIFICATION FROM TXPROPERTY WHERE IDENTIFICATION LIKE 'Demo.%' ORDER BY NAME",
             "SELECT 'form', IDENTIFIER, NAME, MENUNAME, DEFAULTMENUGROUP, PROPERTYLIST FROM TXFORM ORDER BY IDENTIFIER",
             "SELECT 'translation', KEY, ENGLISH, GERMAN FROM TXTRANSLATION ORDER BY KEY",
             "SELECT 'group', NAME FROM TXGROUP ORDER BY NAME", "SELECT 'menu group', NAME FROM TXMENUGROUP ORDER BY NAME",
             "SELECT 'group form', COUNT(*) FROM TXGROUP_FORMS", "SELECT 'group box', COUNT(*) FROM TXGROUP_BOXES"})
        for (auto& row : rowsInFile(file, sql))
            rows.push_back(std::move(row));
    return rows;
}

std::string committedFormDescription()
{
    auto forms = as<Dictionary>(PropertyList::propertyListFromString(*stringWithContentsOfFile(*applicationResource("GUI.plist"), false)));
    return textOfValue(forms->objectForKey("DEMO-PERSONS"));
}

} // namespace

class LogOnImportTest : public TessarineDatabaseTest {};

TEST_F(LogOnImportTest, AFreshFileGetsTheMetaTablesTheDemoApplicationItsTableAndTheDefaultGroups)
{
    auto result = importAsRoot(applicationResourcePaths());
    EXPECT_TRUE(result.applicationImported);
    EXPECT_EQ(result.descriptionsWritten, 1) << "the model carries no description: the form resource brings it";

    EXPECT_EQ(rowsInFile(*file, "SELECT USER_NAME FROM META_USERS"), (FileRows {{"ROOT"}}));
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME, MENUNAME, DEFAULTMENUGROUP FROM TXFORM"), (FileRows {{"Persons", "Persons", "Demo"}}));
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME FROM TXGROUP"), (FileRows {{"All"}}));
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME FROM TXMENUGROUP"), (FileRows {{"Documents"}}));
    EXPECT_EQ(rowsInFile(*file, "SELECT GERMAN FROM TXTRANSLATION WHERE KEY = 'City'"), (FileRows {{"Ort"}}));
    EXPECT_EQ(rowsInFile(*file, "SELECT COUNT(*) FROM TXTYPE WHERE NAME = 'String'"), (FileRows {{"1"}})) << "the properties found the base type";
    EXPECT_EQ(rowsInFile(*file, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = (SELECT 'C' || TXCLASSID FROM TXCLASS WHERE NAME = 'Person')"),
        (FileRows {{"1"}}))
        << "the schema synchronisation made the table of persons";

    auto connection = logOn("ROOT");
    ASSERT_TRUE(connection);
    auto forms = TXBase::fetchRows(*connection->editingContext(), "TXForm", nullptr);
    ASSERT_EQ(forms->count(), 1u);
    EXPECT_EQ(textOfValue(static_cast<OVObject*>(forms->objectAtIndex(0))->valueForKey(*text("propertyList")).get()), committedFormDescription());
}

// The description in the file changes; the next import writes it, the one after finds it equal.
TEST_F(LogOnImportTest, OnlyAChangedFormDescriptionIsWritten)
{
    importAsRoot(applicationResourcePaths());
    auto paths = applicationResourcePaths();
    paths.forms = folder / "GUI.plist";
    auto changed = Dictionary::withEntries({{text("DEMO-PERSONS"), text("{ identifier = DEMO-PERSONS; title = People; }")}});
    ASSERT_TRUE(PropertyList::openStepText(changed.get())->writeToFile(*paths.forms, true, StringEncoding::UTF8));
    EXPECT_EQ(importAsRoot(paths).descriptionsWritten, 1);
    EXPECT_EQ(importAsRoot(paths).descriptionsWritten, 0);
    EXPECT_EQ(rowsInFile(*file, "SELECT COUNT(*) FROM TXFORM"), (FileRows {{"1"}}));
}

TEST_F(LogOnImportTest, ASecondImportDuplicatesNothingAndRewritesNoForm)
{
    importAsRoot(applicationResourcePaths());
    const FileRows first = importedRows(*file);
    auto second = importAsRoot(applicationResourcePaths());
    EXPECT_TRUE(second.applicationImported);
    EXPECT_EQ(second.descriptionsWritten, 0);
    EXPECT_EQ(importedRows(*file), first);
}
