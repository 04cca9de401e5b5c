/*
 * Runs the log-on import against a SQLite file and checks with plain SQL what it leaves there.
 * Some tests hand importAsRoot a set of resource paths and look at the result it returns; others
 * build modules, forms, users or groups through an editing context, save them, and then call
 * importResources or putUserIntoGroup on a fresh connection. The saving has to come first, because
 * the later connection and the SQL work from the file. Repeated runs are compared with earlier
 * ones, so a step that adds a row twice shows up as an extra row.
 */
#include "Tessarine/LogOn/LogOnImport.h"

#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/MetaObjects/TXBase.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/MetaObjects/TXSourceRows.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Tessarine/tests/TessarineTestSupport.h"

namespace {

using FileRows = std::vector<std::vector<std::string>>;

// The rows of the meta tables the import writes, to compare one run with the next.
FileRows importedRows(const String& file)
{
    FileRows rows;
    // The literal in the first column tags the rows, so rows of different tables cannot be
    // mistaken for each other in the one flat list. The ORDER BY makes two runs comparable
    // whatever order the rows are stored in. Link tables give just their count, which is enough to
    // notice a link made twice.
    for (const char* sql : {"SELECT 'class', NAME, IDENTIFICATION FROM TXCLASS ORDER BY NAME",
             "SELECT 'property', NAME, IDENTIFICATION FROM TXPROPERTY WHERE IDENTIFICATION LIKE 'Demo.%' ORDER BY NAME",
             "SELECT 'form', IDENTIFIER, NAME, MENUNAME, DEFAULTMENUGROUP, PROPERTYLIST FROM TXFORM ORDER BY IDENTIFIER",
             "SELECT 'translation', KEY, ENGLISH, GERMAN FROM TXTRANSLATION ORDER BY KEY",
             "SELECT 'group', NAME FROM TXGROUP ORDER BY NAME", "SELECT 'menu group', NAME FROM TXMENUGROUP ORDER BY NAME",
             "SELECT 'group form', COUNT(*) FROM TXGROUP_FORMS", "SELECT 'group box', COUNT(*) FROM TXGROUP_BOXES",
             "SELECT 'page', IDENTIFIER, NAME, KIND, PROPERTYLIST FROM TXPAGE ORDER BY IDENTIFIER", "SELECT 'group page', COUNT(*) FROM TXGROUP_PAGES"})
        for (auto& row : rowsInFile(file, sql))
            rows.push_back(std::move(row));
    return rows;
}

std::string committedFormDescription(const char* identifier)
{
    // The expected text comes from the resource itself, parsed and written out again by
    // textOfValue, so changing a form in GUI.plist needs no change in the tests.
    auto forms = as<Dictionary>(PropertyList::propertyListFromString(*String::withContentsOfFile(*applicationResource("GUI.plist"), StringEncoding::UTF8)));
    return textOfValue(forms->objectForKey(identifier));
}

// Whether the schema synchronisation made the table of the demo class.
FileRows tablesOfClass(const String& file, const char* name)
{
    // The table is named "C" followed by the class's TXCLASSID, so the id is looked up by class
    // name first. For an unknown class the subquery gives NULL, which equals no name, and the
    // answer is one row with "0", not an empty list.
    return rowsInFile(file, (std::string("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = (SELECT 'C' || TXCLASSID FROM TXCLASS WHERE NAME = '")
                                + name + "')")
                                .c_str());
}

} // namespace

class LogOnImportTest : public TessarineDatabaseTest {};

TEST_F(LogOnImportTest, AFreshFileGetsTheMetaTablesTheDemoApplicationItsTableAndTheDefaultGroups)
{
    // Set before the import so that the check for the missing key below means something: it passes
    // only if the run removed the setting.
    UserDefaults::standardUserDefaults().setObjectForKey(Number::numberWithInt(1).get(), *text("forceUpdate"));
    auto result = importAsRoot(applicationResourcePaths());
    EXPECT_TRUE(result.applicationImported);
    EXPECT_EQ(result.descriptionsWritten, 17)
        << "the model carries no descriptions: the form resource brings the seven forms', the nine viewers' and the web page's";
    EXPECT_FALSE(UserDefaults::standardUserDefaults().objectForKey(*text("forceUpdate")));

    EXPECT_EQ(rowsInFile(*file, "SELECT USER_NAME FROM META_USERS"), (FileRows {{"ROOT"}}));
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME, MENUNAME, DEFAULTMENUGROUP FROM TXFORM ORDER BY NAME"),
        (FileRows {{"Bibliography", "Texts and Sources", "Demo"}, {"Code Projects", "Texts and Code Projects", "Demo"}, {"Document Manager", "Texts and Books", "Demo"},
            {"Imbedded Databases", "Texts and Imbedded Databases", "Demo"}, {"Persons", "Persons", "Demo"}, {"Shapes", "Shapes", "Demo"},
            {"Website", "Website", "Website"}}));
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME FROM TXGROUP ORDER BY NAME"), (FileRows {{"All"}, {"MailAdmin"}}));
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME FROM TXMENUGROUP ORDER BY NAME"), (FileRows {{"Demo"}, {"Documents"}, {"Website"}}));
    // The join gives one row for each link, so a form linked twice would appear twice and fail the
    // comparison.
    EXPECT_EQ(rowsInFile(*file, "SELECT F.NAME FROM TXGROUP_FORMS E JOIN TXFORM F ON F.TXFORMID = E.TXFORMID ORDER BY F.NAME"),
        (FileRows {{"Bibliography"}, {"Code Projects"}, {"Document Manager"}, {"Imbedded Databases"}, {"Persons"}, {"Shapes"}, {"Website"}}))
        << "the default group gets the application's forms";
    EXPECT_EQ(rowsInFile(*file, "SELECT GERMAN FROM TXTRANSLATION WHERE KEY = 'City'"), (FileRows {{"Ort"}}));
    EXPECT_EQ(rowsInFile(*file, "SELECT COUNT(*) FROM TXTYPE WHERE NAME = 'String'"), (FileRows {{"1"}})) << "the properties found the base type";
    for (const char* demoClass : {"Person", "Primitive", "Shape", "Connector"})
        EXPECT_EQ(tablesOfClass(*file, demoClass), (FileRows {{"1"}})) << "the schema synchronisation made the table of " << demoClass;

    // From here the same data is read through the object layer, which also shows that the written
    // rows can be fetched as objects.
    auto connection = logOn("ROOT");
    ASSERT_TRUE(connection);
    auto forms = TXBase::fetchRows(*connection->editingContext(), "TXForm", nullptr);
    // An assertion that stops the test, because the loop below would pass without comparing
    // anything if the list were empty.
    ASSERT_EQ(forms->count(), 7u);
    for (const auto& element : forms->elements()) {
        auto* form = static_cast<OVObject*>(element.get());
        const std::string identifier = textOfValue(form->valueForKey(*text("identifier")).get());
        // The row's own identifier picks the entry of the resource, so the order in which the
        // forms are fetched does not matter.
        EXPECT_EQ(textOfValue(form->valueForKey(*text("propertyList")).get()), committedFormDescription(identifier.c_str()));
    }
    auto german = TXTranslation::translationDicForLanguage(*text("German"), *connection->editingContext());
    ASSERT_TRUE(german);
    // The "ö" takes two bytes in UTF-8; read in a single-byte encoding it would come back as two
    // other characters.
    EXPECT_EQ(textOfValue(german->objectForKey("Open Document")), "Dokument öffnen") << "the resources are read as UTF-8";
}

// The description in the file changes; the next import writes it, the one after finds it equal.
TEST_F(LogOnImportTest, OnlyAChangedFormDescriptionIsWritten)
{
    // Fills the database with the unchanged descriptions first; without this run the later counts
    // would not measure a change.
    importAsRoot(applicationResourcePaths());
    auto paths = applicationResourcePaths();
    paths.forms = folder / "GUI.plist";
    // The file names a single form. The other six, the viewers and the web page are absent from
    // it, which must neither delete their rows nor count as a change.
    auto changed = Dictionary::withEntries({{text("DEMO-PERSONS"), text("{ identifier = DEMO-PERSONS; title = People; }")}});
    ASSERT_TRUE(PropertyList::openStepText(changed.get())->writeToFile(*paths.forms, true, StringEncoding::UTF8));
    // The stored text of DEMO-PERSONS differs from the file, so 1 is written, not the 17 of a
    // first import. On the next line the stored text already equals the file, which gives 0.
    EXPECT_EQ(importAsRoot(paths).descriptionsWritten, 1);
    EXPECT_EQ(importAsRoot(paths).descriptionsWritten, 0);
    EXPECT_EQ(rowsInFile(*file, "SELECT COUNT(*) FROM TXFORM"), (FileRows {{"7"}})) << "a form the file leaves out stays";
}

TEST_F(LogOnImportTest, ASecondImportDuplicatesNothingAndRewritesNoForm)
{
    importAsRoot(applicationResourcePaths());
    const FileRows first = importedRows(*file);
    auto second = importAsRoot(applicationResourcePaths());
    // The flag tells that the model was taken in, not that anything changed: this run answers true
    // and still writes 0 descriptions.
    EXPECT_TRUE(second.applicationImported);
    EXPECT_EQ(second.descriptionsWritten, 0);
    EXPECT_EQ(importedRows(*file), first);
}

namespace {

Ref<OVObject> insertForm(OVDatabaseEditingContext& context, TXModule& module, const char* name, const char* menuName, const char* menuGroup)
{
    // The row exists only in the context until the caller saves. Note the argument order of
    // takeValueForKey: the value comes first, then the key.
    auto form = TXBase::insertRow(context, "TXForm");
    form->takeValueForKey(text(name).get(), text("name").get());
    form->takeValueForKey(text(menuName).get(), text("menuName").get());
    form->takeValueForKey(text(menuGroup).get(), text("defaultMenuGroup").get());
    // Sets both directions of the relation, so the form knows its module as well as the module its
    // forms. The import decides by module which forms to grant.
    module.addObjectToBothSidesOfRelationshipWithKey(form.get(), *text("forms"));
    return form;
}

void insertBox(OVDatabaseEditingContext& context, TXModule& module, const char* name)
{
    // A box gets no menu name or menu group, so its module alone decides whether it is granted.
    auto box = TXBase::insertRow(context, "TXBox");
    box->takeValueForKey(text(name).get(), text("name").get());
    module.addObjectToBothSidesOfRelationshipWithKey(box.get(), *text("boxes"));
}

} // namespace

// Forms with a menu name and group and every box of the document, schematic and contacts modules go
// to the only group, once; forms of other modules do not.
TEST_F(LogOnImportTest, TheDefaultGroupGetsTheDocumentSchematicAndContactsFormsAndBoxesOnce)
{
    {
        // The block ends this connection's scope before the loop logs on again, so the import
        // starts from the saved rows and not from objects still in memory.
        auto root = logOn("ROOT", true);
        ASSERT_TRUE(root);
        auto& context = *root->editingContext();
        auto documents = context.createModule(*text("SDM"));
        auto schematics = context.createModule(*text("Schematics"));
        auto contacts = context.createModule(*text("Contacts"));
        auto other = context.createModule(*text("Shop"));
        insertForm(context, *documents, "Texts", "Texts", "Writing");
        // The empty menu name is the point of this form: its module qualifies, yet it must not be
        // granted.
        insertForm(context, *documents, "Hidden", "", "Writing");
        insertForm(context, *schematics, "Circuits", "Circuits", "Documents");
        insertForm(context, *contacts, "Companies", "Companies", "Contacts");
        insertForm(context, *other, "Articles", "Articles", "Shop");
        insertBox(context, *documents, "Sections");
        insertBox(context, *schematics, "Parts");
        insertBox(context, *other, "Addresses");
        context.saveChanges();
    }
    // Of the five forms three remain: "Hidden" drops out for its empty menu name and "Articles"
    // for its module. The columns are group, form, access level and menu group, sorted by form.
    const FileRows granted {{"All", "Circuits", "2", "Documents"}, {"All", "Companies", "2", "Contacts"}, {"All", "Texts", "2", "Writing"}};
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        auto root = logOn("ROOT");
        ASSERT_TRUE(root);
        // No resource paths are given, so the grants come from the modules already in the
        // database. The group "All" is not inserted by this test; the import makes it. Nothing is
        // saved here afterwards, yet the SQL below must find the rows, so the import has to save
        // them itself.
        LogOnImport::importResources(*root->editingContext(), LogOnResourcePaths {});
        EXPECT_EQ(rowsInFile(*file, "SELECT G.NAME, F.NAME, E.ACCESSLEVEL, M.NAME FROM TXGROUP_FORMS E JOIN TXGROUP G ON G.TXGROUPID = E.TXGROUPID "
                                    "JOIN TXFORM F ON F.TXFORMID = E.TXFORMID JOIN TXMENUGROUP M ON M.TXMENUGROUPID = E.MENUGROUPID ORDER BY F.NAME"),
            granted);
        EXPECT_EQ(rowsInFile(*file, "SELECT G.NAME, B.NAME FROM TXGROUP_BOXES E JOIN TXGROUP G ON G.TXGROUPID = E.TXGROUPID "
                                    "JOIN TXBOX B ON B.TXBOXID = E.TXBOXID ORDER BY B.NAME"),
            (FileRows {{"All", "Parts"}, {"All", "Sections"}}));
        // "Shop" is missing because its one form is not granted: a menu group is made for a
        // granted form, not for each name found.
        EXPECT_EQ(rowsInFile(*file, "SELECT NAME FROM TXMENUGROUP ORDER BY NAME"), (FileRows {{"Contacts"}, {"Documents"}, {"Writing"}}));
    }
}

// The role group "MailAdmin" is made once, without members, and never taken for the default group:
// a form added after it still goes to "All".
TEST_F(LogOnImportTest, TheRoleGroupIsMadeOnceWithoutMembersAndIsNeverTheDefaultGroup)
{
    for (const char* form : {"Companies", "Persons"}) {
        SCOPED_TRACE(form);
        {
            auto root = logOn("ROOT", true);
            ASSERT_TRUE(root);
            auto& context = *root->editingContext();
            auto existing = context.objectForEntityName(*text("TXModule"), *text("name"), text("Contacts").get());
            // The first pass creates the module and the second finds it again; creating it both
            // times would leave two modules named "Contacts". The explicit Ref gives both branches
            // of the conditional the same type.
            Ref<TXModule> contacts = existing ? Ref<TXModule>(as<TXModule>(existing.get())) : context.createModule(*text("Contacts"));
            insertForm(context, *contacts, form, form, "Contacts");
            context.saveChanges();
        }
        auto root = logOn("ROOT");
        ASSERT_TRUE(root);
        LogOnImport::importResources(*root->editingContext(), LogOnResourcePaths {});
        // The left join keeps groups without members, and counting U.TXGROUPID skips the NULL of
        // such a row, giving 0 where COUNT(*) would give 1. Grouping by id and not by name lets a
        // second "MailAdmin" appear as a row of its own.
        EXPECT_EQ(rowsInFile(*file, "SELECT G.NAME, COUNT(U.TXGROUPID) FROM TXGROUP G LEFT JOIN TXGROUP_USERS U ON U.TXGROUPID = G.TXGROUPID "
                                    "GROUP BY G.TXGROUPID ORDER BY G.NAME"),
            (FileRows {{"All", "0"}, {"MailAdmin", "0"}}));
    }
    // Checked after both passes: "Persons" was added when both groups existed already, and
    // "Companies" must still have just one link.
    EXPECT_EQ(rowsInFile(*file, "SELECT G.NAME, F.NAME FROM TXGROUP_FORMS E JOIN TXGROUP G ON G.TXGROUPID = E.TXGROUPID "
                                "JOIN TXFORM F ON F.TXFORMID = E.TXFORMID ORDER BY F.NAME"),
        (FileRows {{"All", "Companies"}, {"All", "Persons"}}));
}

// SQLite keeps user names in capitals, so "root" logs on as the super user ROOT.
TEST_F(LogOnImportTest, AUserWithoutGroupJoinsAllMadeWhenMissingAndSuperUsersJoinNothing)
{
    struct Case {
        const char* user;
        const char* otherGroup; // a group the database has before, or nullptr
        // Read only when otherGroup is set.
        bool alreadyInOtherGroup;
        // The expected pairs of group and user in the whole file; an empty list means that nobody
        // belongs to any group.
        FileRows memberships;
    };
    // The second and third cases differ only in membership: an existing "Sales" does not attract
    // the clerk, who goes to "All", but a clerk already in "Sales" stays there and gets no second
    // group.
    const Case cases[] = {
        {"clerk", nullptr, false, {{"All", "CLERK"}}},
        {"clerk", "Sales", false, {{"All", "CLERK"}}},
        {"clerk", "Sales", true, {{"Sales", "CLERK"}}},
        {"root", nullptr, false, {}},
        {"SYSADMIN", nullptr, false, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.user) + (test.otherGroup ? " with another group" : ""));
        // A new folder and file for each case, so users and groups of one case cannot reach the
        // next. Being declared before the connection, the folder is destroyed after it.
        ScratchFolder caseFolder;
        file = caseFolder / "Tessarine.sqlite";
        {
            auto root = logOn("ROOT", true);
            ASSERT_TRUE(root);
            OVDatabaseChannel* channel = root->editingContext()->masterChannel();
            channel->createUser(*text(test.user));
            // Commits only if creating the user left a transaction open. An uncommitted user would
            // be unknown to the connections opened later.
            if (channel->hasTransaction())
                channel->commitAndNotify(false);
        }
        if (test.otherGroup) {
            auto root = logOn("ROOT");
            ASSERT_TRUE(root);
            auto& context = *root->editingContext();
            auto group = TXBase::insertRow(context, "TXGroup");
            group->takeValueForKey(text(test.otherGroup).get(), text("name").get());
            if (test.alreadyInOtherGroup) {
                // A membership is a row of its own between group and user: it is attached to the
                // group here and given its user below. Without the flag the group is saved empty.
                auto entry = TXBase::insertRow(context, "TXGroup_users");
                group->addObjectToBothSidesOfRelationshipWithKey(entry.get(), *text("txgroup_users"));
                auto user = context.userForUserName(*text(test.user));
                ASSERT_TRUE(user);
                entry->takeValueForKey(user.get(), text("_user_").get());
            }
            context.saveChanges();
        }
        auto connection = logOn(test.user);
        ASSERT_TRUE(connection);
        // True is expected even for the super users, who join nothing, so the answer means that
        // the step succeeded, not that a membership was added.
        EXPECT_TRUE(LogOnImport::putUserIntoGroup(*connection->editingContext()));
        // Needs no ORDER BY, since no case expects more than one row.
        EXPECT_EQ(rowsInFile(*file, "SELECT G.NAME, U.USER_NAME FROM TXGROUP_USERS E JOIN TXGROUP G ON G.TXGROUPID = E.TXGROUPID "
                                    "JOIN META_USERS U ON U.USERID = E.USER_ID"),
            test.memberships);
    }
}

// A model the import refuses (a class where modules belong) leaves nothing of itself; the other
// steps still run.
TEST_F(LogOnImportTest, ARefusedModelKeepsNothingWhileTheOtherStepsRun)
{
    auto paths = applicationResourcePaths();
    paths.model = folder / "Model.xml";
    ASSERT_TRUE(text("<TXApplication id=\"1\"><name>Broken</name><modules><TXClass id=\"2\"><name>Stray</name></TXClass></modules></TXApplication>")
                    ->writeToFile(*paths.model, true, StringEncoding::UTF8));
    CollectedErrors errors;
    auto result = importAsRoot(paths);
    EXPECT_FALSE(result.applicationImported);
    // The application element encloses the misplaced class, so zero rows in both tables show that
    // the whole model is dropped, not just the part that was wrong.
    EXPECT_EQ(rowsInFile(*file, "SELECT COUNT(*) FROM TXAPPLICATION"), (FileRows {{"0"}}));
    EXPECT_EQ(rowsInFile(*file, "SELECT COUNT(*) FROM TXCLASS WHERE NAME = 'Stray'"), (FileRows {{"0"}}));
    // The same translation and groups as after a complete import, so the steps that follow the
    // refused model neither stop nor lose their rows.
    EXPECT_EQ(rowsInFile(*file, "SELECT GERMAN FROM TXTRANSLATION WHERE KEY = 'City'"), (FileRows {{"Ort"}}));
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME FROM TXGROUP ORDER BY NAME"), (FileRows {{"All"}, {"MailAdmin"}}));
}
