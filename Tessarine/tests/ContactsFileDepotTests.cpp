// The file depot on a real SQLite file and the blob service program: derived names, expiry
// dates, the stored contents renamed with the extension and removed with the file, folders and
// privilege rows, and the file search.

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/FormContexts/OVFormContext.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/ContactsFileSearch.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/Contacts_File.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace {

// Saves the context and returns the reason of the refusal, or an empty string when the save went
// through. Comparing the result with "" therefore checks for success and prints the reason on a
// failure. An exception of another type passes through and fails the test.
std::string depotSaveRefusal(OVEditingContext& context)
{
    try {
        context.saveChanges();
    } catch (const Exception& refusal) {
        return refusal.reason().utf8();
    }
    return {};
}

// The length comes from the data, so zero bytes inside it are kept. Missing contents read
// "(none)", which keeps them apart from contents of length zero, which read "".
std::string depotText(const Ref<Data>& data) { return data ? std::string(reinterpret_cast<const char*>(data->bytes()), data->length()) : "(none)"; }

Ref<Date> depotDay(int year, int month, int day) { return Date::dateWithYear(year, month, day, 0, 0, 0, nullptr); }

// Year, month and day stand without leading zeros, so the seventeenth of May reads "2024-5-17"; a
// missing date reads "none".
std::string depotDayText(OVObject& object, const char* key)
{
    auto date = object.dateForKey(*text(key));
    if (!date)
        return "none";
    return std::to_string(date->yearOfCommonEra()) + "-" + std::to_string(date->monthOfYear()) + "-" + std::to_string(date->dayOfMonth());
}

// Answers the expiry question as told and counts how often it was asked.
class RecordingExpiryQuestion : public ContactsExpiryQuestion {
public:
    // Makes itself the current question for as long as it lives. The destructor sets none rather
    // than the one before, so two of these must not be nested; the tests keep them in separate
    // blocks.
    explicit RecordingExpiryQuestion(bool answer) : answer_(answer) { ContactsExpiryQuestion::setCurrent(this); }
    ~RecordingExpiryQuestion() override { ContactsExpiryQuestion::setCurrent(nullptr); }
    bool replaceDateOfExpiry(OVObject&) override
    {
        ++asked;
        return answer_;
    }
    int asked = 0;

private:
    bool answer_;
};

} // namespace

// The tests run against a service process and a client connected to it, both built anew for each
// test because the fixture owns them. Rows are made in the base fixture's context, while results
// are checked from outside it: contents through the client or in the service's folder, rows
// through a second log-on.
class ContactsFileDepot : public ContactsLoggedOnTest {
protected:
    void SetUp() override
    {
        // The refusals' texts come from the business bundle, which the program loads at log-on.
        ASSERT_TRUE(loadBundleNamed(*text("TessarineBundle")));
        ContactsLoggedOnTest::SetUp();
        // Without a port there is nothing to connect to. A fatal failure here makes the test
        // framework skip the test's body, so no test runs with a null client.
        ASSERT_GT(service.port(), 0);
        connectManager();
    }

    void TearDown() override
    {
        // The manager is set on the class and not on this fixture, so it would otherwise still be
        // set after the fixture and its client are gone.
        Contacts_File::setBlobManager(nullptr);
        ContactsLoggedOnTest::TearDown();
    }

    // The service's port may change with a restart.
    void connectManager()
    {
        // Reads the port afresh and hands the new client to the file class. A test that calls
        // service.restart() has to call this before it reaches for contents again.
        client = SRBlobServiceClient::initWithHost(*text("127.0.0.1"), service.port());
        Contacts_File::setBlobManager(client.get());
    }

    Ref<OVObject> insertFile(const char* name, const char* extension)
    {
        // The row is inserted but not saved. Without an extension the key is set to null, which is
        // the case of a file name without a dot.
        return insertRow(*context, "Contacts_File", {{"name", text(name)}, {"extension", extension ? Ref<Object>(text(extension)) : nullptr}});
    }

    // A saved file whose contents the blob service keeps.
    Ref<OVObject> storedFile(const char* name, const char* extension, const char* contents)
    {
        // The row is saved before the contents are written, so the database already knows the file
        // and a later change of its extension counts as a rename of stored contents. The write
        // goes under the derived external name; a missing name fails the expectation before it is
        // dereferenced.
        auto file = insertFile(name, extension);
        context->saveChanges();
        auto externalName = as<String>(file->valueForKey(*text("externalName")));
        EXPECT_TRUE(externalName && manager().writeContents(*Data::withBytes(contents, strlen(contents)), *externalName));
        return file;
    }

    // The file database refuses to write a file under this name: a statement after the deletions
    // and renames of a save fails.
    void refuseFileNamed(const char* name)
    {
        // Table and column names are taken from the model, so the trigger follows the mapping
        // instead of repeating it.
        auto entity = context->entityNamed(*text("Contacts_File"), false);
        ASSERT_TRUE(entity && entity->tableEntity());
        auto column = entity->attributeNamed(*text("name"));
        ASSERT_TRUE(column && column->columnName());
        // The trigger fires on UPDATE alone, so the row must have been saved before it takes the
        // refused name; inserting that name passes. ABORT undoes the failing statement but leaves
        // the transaction open, so undoing an earlier DELETE is up to the saving code, which is
        // what the tests look at. The trigger has a fixed name and stays, so a test calls this
        // once.
        runSQL(*file, "CREATE TRIGGER REFUSE_FILE_NAME BEFORE UPDATE ON \"" + entity->tableEntity()->externalName()->utf8() + "\" WHEN NEW.\""
                + column->columnName()->utf8() + "\" = '" + name + "' BEGIN SELECT RAISE(ABORT, 'the database refuses this file'); END");
    }

    // The names of the rows the database holds, sorted, read through a log-on of its own.
    std::vector<std::string> storedNames(const char* entityName, const char* nameKey)
    {
        // The separate log-on sees what was committed, not the pending changes of the test's own
        // context. The fetch asks for no order, hence the sorting.
        auto check = logOnWithApplication();
        auto rows = check->editingContext()->objectsWithFetchSpecification(
            *OVFetchSpecification::fetchSpecificationWithEntityName(text(entityName).get(), nullptr, nullptr));
        std::vector<std::string> names;
        for (const auto& stored : rows->elements())
            names.push_back(valueText(as<OVObject>(stored.get()), nameKey));
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> storedFileNames() { return storedNames("Contacts_File", "filename"); }

    SRBlobServiceClient& manager() { return *client; }
    Ref<Number> keyOf(OVObject& file) { return as<Number>(file.primaryKey()); }
    std::string contentsOf(OVObject& file) { return contentsOfKey(*keyOf(file)); }
    // Takes the key alone, so contents can still be looked up when the file object has been
    // deleted.
    std::string contentsOfKey(const Number& key) { return depotText(manager().getContentsWithFileId(key, *text("ROOT"))); }
    // Looks into the service's folder on disk instead of asking the service, which shows the exact
    // name the contents lie under. The service names them by key and extension, such as "12.txt"
    // for key 12.
    bool serviceHasPath(const std::string& name) { return std::filesystem::exists(service.folder() / "service" / "Files" / name); }

    // Declared before the client and so destroyed after it: the process outlives the connection to
    // it.
    ServiceProcess service {BLOB_SERVICE_PROGRAM};
    ScopedUserDefault root {"BlobService_ROOT", ""_s};
    Ref<SRBlobServiceClient> client;
};

// Without an extension neither the file name nor the external name gets a dot. A folder's
// description puts the names of the folders above it in front, from the top down, joined by " - ".
TEST_F(ContactsFileDepot, NamesDescriptionsAndLevelsAreDerived)
{
    auto report = insertFile("report", "pdf");
    auto plain = insertFile("report", nullptr);
    auto top = insertRow(*context, "Contacts_FileFolder", {{"name", text("2024")}});
    auto invoices = insertRow(*context, "Contacts_FileFolder", {{"name", text("Invoices")}});
    auto march = insertRow(*context, "Contacts_FileFolder", {{"name", text("March")}});
    // March hangs under Invoices and Invoices under 2024, so the three levels show that the
    // description climbs the whole chain and not just one step.
    top->addObjectToBothSidesOfRelationshipWithKey(invoices.get(), *text("subFolders"));
    invoices->addObjectToBothSidesOfRelationshipWithKey(march.get(), *text("subFolders"));
    context->saveChanges();
    const auto reportKey = std::to_string(keyOf(*report)->longLongValue());
    const auto plainKey = std::to_string(keyOf(*plain)->longLongValue());
    EXPECT_EQ(valueText(report.get(), "filename"), "report.pdf");
    EXPECT_EQ(valueText(report.get(), "externalName"), "F_" + reportKey + ".pdf");
    EXPECT_EQ(valueText(plain.get(), "filename"), "report");
    EXPECT_EQ(valueText(plain.get(), "externalName"), "F_" + plainKey);
    EXPECT_EQ(valueText(top.get(), "shortDescription"), "2024");
    EXPECT_EQ(valueText(invoices.get(), "shortDescription"), "2024 - Invoices");
    EXPECT_EQ(valueText(march.get(), "shortDescription"), "2024 - Invoices - March");

    // Levels 0 to 2 have a text; 3 and -1 lie just outside that range on either side and show that
    // an unknown level yields none.
    for (auto [level, shown] : {std::pair {0, "Read"}, {1, "Update"}, {2, "Delete"}, {3, "(nil)"}, {-1, "(nil)"}}) {
        auto row = insertRow(*context, "Contacts_FilePrivilege", {{"accesslevel", Number::numberWithInt(level)}});
        EXPECT_EQ(valueText(row.get(), "accesslevelString"), shown) << level;
    }
    auto row = insertRow(*context, "Contacts_FilePrivilege", {{"user", context->currentUser()}});
    EXPECT_EQ(valueText(row.get(), "beneficiaryString"), "ROOT");
    // Mode 1 alone reads as counting from the modification; 0 and the unknown 2 both read as
    // counting from the creation.
    for (auto [mode, shown] : {std::pair {1, "after modification"}, {0, "after creation"}, {2, "after creation"}}) {
        auto category = insertRow(*context, "Contacts_FileCategory", {{"expirationMode", Number::numberWithInt(mode)}});
        EXPECT_EQ(valueText(category.get(), "expirationModeString"), shown);
    }
}

// A new file belongs to its maker with the group's reading and updating added; its expiry date
// follows its category, or ten years for a linked file, and a category counting from the last
// change asks before it replaces a date.
TEST_F(ContactsFileDepot, TheExpiryDateFollowsTheCategoryOrTheLinks)
{
    // Holds the clock at one day to the end of the test, so the years expected below do not depend
    // on when it runs.
    ContactsClock::Fixed now(*depotDay(2024, 5, 17));
    // Both categories run six years and differ in the mode alone, so a different expiry date can
    // come only from the day the years are counted from.
    auto afterCreation = insertRow(*context, "Contacts_FileCategory",
        {{"denotation", text("Contracts")}, {"expiresAfterYears", Number::numberWithInt(6)}, {"expirationMode", Number::numberWithInt(0)}});
    auto afterChange = insertRow(*context, "Contacts_FileCategory",
        {{"denotation", text("Letters")}, {"expiresAfterYears", Number::numberWithInt(6)}, {"expirationMode", Number::numberWithInt(1)}});

    auto contract = insertFile("contract", "pdf");
    EXPECT_EQ(valueText(contract.get(), "owner.username"), "ROOT");
    EXPECT_EQ(depotDayText(*contract, "date"), "2024-5-17");
    // 24 is 8 for the group's reading plus 16 for its updating. Masking leaves the other rights
    // out of the check.
    const int privileges = as<Number>(contract->valueForKey(*text("privileges")))->intValue();
    EXPECT_EQ(privileges & 24, 24) << privileges;
    // The creation is set before the category because choosing the category works out the date:
    // 2019 plus 6 years, taken to the end of the year, gives 2025-12-31.
    contract->takeValueForKey(depotDay(2019, 3, 1).get(), *text("creation"));
    contract->takeValueForKey(afterCreation.get(), *text("category"));
    EXPECT_EQ(depotDayText(*contract, "dateOfExpiry"), "2025-12-31");

    {
        RecordingExpiryQuestion no(false);
        // Counted from the fixed day the date would become 2030-12-31; the answer no leaves the
        // one derived from the creation.
        contract->takeValueForKey(afterChange.get(), *text("category"));
        EXPECT_EQ(no.asked, 1);
        EXPECT_EQ(depotDayText(*contract, "dateOfExpiry"), "2025-12-31") << "No keeps the date";
    }
    {
        RecordingExpiryQuestion yes(true);
        // The category is taken away first, so that setting the same one is a change again and
        // brings up the question. With yes the date becomes 2024 plus 6, at the end of the year.
        contract->takeValueForKey(nullptr, *text("category"));
        contract->takeValueForKey(afterChange.get(), *text("category"));
        EXPECT_EQ(depotDayText(*contract, "dateOfExpiry"), "2030-12-31");
    }
    // Without a question (a process without windows) the date stays.
    contract->takeValueForKey(nullptr, *text("category"));
    // A date that neither rule yields (they give 2025 and 2030), so finding it afterwards proves
    // that nothing replaced it.
    contract->takeValueForKey(depotDay(2026, 12, 31).get(), *text("dateOfExpiry"));
    contract->takeValueForKey(afterChange.get(), *text("category"));
    EXPECT_EQ(depotDayText(*contract, "dateOfExpiry"), "2026-12-31");

    // The linked file has a creation in 2024 and no category, so ten years lead to the end of
    // 2034. The second file has neither link nor category and shows that no date is made up for
    // it.
    auto linked = insertFile("linked", "txt");
    linked->takeValueForKey(depotDay(2024, 2, 1).get(), *text("creation"));
    auto link = insertRow(*context, "TXRelation", {});
    linked->addObjectToBothSidesOfRelationshipWithKey(link.get(), *text("destinations"));
    auto alone = insertFile("alone", "txt");
    EXPECT_EQ(depotSaveRefusal(*context), "");
    EXPECT_EQ(depotDayText(*linked, "dateOfExpiry"), "2034-12-31") << "a linked file without category: ten years, set at the save";
    EXPECT_EQ(depotDayText(*alone, "dateOfExpiry"), "none");
}

// The stored contents take a stored file's new extension at the next save, once; a new file's
// extension renames nothing, nor does one whose contents never reached the service. With the
// service away the save is refused and tried again later.
TEST_F(ContactsFileDepot, TheContentsTakeTheNewExtensionAtTheSave)
{
    auto notes = storedFile("notes", "txt", "first lines");
    const auto key = std::to_string(keyOf(*notes)->longLongValue());
    ASSERT_TRUE(serviceHasPath(key + ".txt"));

    // Never saved and changed before its first save, this file goes into the same save as the
    // rename below, which must not try to rename contents for it.
    auto draft = insertFile("draft", "txt");
    draft->takeValueForKey(text("md").get(), *text("extension"));

    notes->takeValueForKey(text("md").get(), *text("extension"));
    EXPECT_TRUE(serviceHasPath(key + ".txt")) << "nothing renamed before the save";
    EXPECT_EQ(depotSaveRefusal(*context), "");
    EXPECT_TRUE(serviceHasPath(key + ".md"));
    EXPECT_FALSE(serviceHasPath(key + ".txt"));
    // The contents are read by key, so they are found under the new extension as well.
    EXPECT_EQ(contentsOf(*notes), "first lines");

    // Saved, but nothing was written to the service for it; the rename finds no contents and must
    // not turn that into a refusal.
    auto empty = insertFile("empty", "txt");
    context->saveChanges();
    empty->takeValueForKey(text("csv").get(), *text("extension"));
    EXPECT_EQ(depotSaveRefusal(*context), "") << "a file without stored contents has nothing to rename";

    service.stop();
    notes->takeValueForKey(text("markdown").get(), *text("extension"));
    // The refusal names the extension that could not be given, so the expected text is built with
    // the new one.
    EXPECT_EQ(depotSaveRefusal(*context), contactsMessage("Contacts_19", {text("markdown").get()})->utf8());
    service.restart();
    connectManager();
    // The extension is not set again here: the change is still pending after the refused save, and
    // the contents go from "md" to "markdown" now.
    EXPECT_EQ(depotSaveRefusal(*context), "") << "the remembered extension is tried again";
    EXPECT_TRUE(serviceHasPath(key + ".markdown"));
}

// Deleting a file removes its stored contents once the deletion committed; with the service away
// the deletion is refused and file and contents stay. A file whose contents lie in its row takes
// its check-out records along and needs no service.
TEST_F(ContactsFileDepot, DeletingAFileRemovesItsContentsOrIsRefused)
{
    // One file to keep, one to delete and one without contents, so that a removal hitting the
    // wrong file would show.
    auto kept = storedFile("kept", "pdf", "kept contents");
    auto gone = storedFile("gone", "pdf", "gone contents");
    auto never = insertFile("never", "txt");
    context->saveChanges();

    EXPECT_TRUE(context->deleteObject(*gone));
    // Marking the file as deleted touches no contents yet; they go after the save below, when the
    // row is gone from the database.
    EXPECT_EQ(contentsOf(*gone), "gone contents") << "nothing removed before the save";
    EXPECT_TRUE(context->deleteObject(*never)) << "contents that never reached the service are no obstacle";
    EXPECT_EQ(depotSaveRefusal(*context), "");
    EXPECT_EQ(contentsOf(*gone), "(none)");
    EXPECT_EQ(contentsOf(*kept), "kept contents");

    auto unsaved = insertFile("unsaved", "txt");
    // The external name exists before the first save, so contents can be written for a file the
    // database does not know yet.
    ASSERT_TRUE(manager().writeContents(*Data::withBytes("draft", 5), *as<String>(unsaved->valueForKey(*text("externalName")))));
    // Holds the key itself, because the contents are looked up after the object has been deleted.
    const Ref<Number> unsavedKey = keyOf(*unsaved);
    // No row has to be deleted for this file, so there is no commit to wait for and its contents
    // go with the deletion itself.
    EXPECT_TRUE(context->deleteObject(*unsaved));
    EXPECT_EQ(contentsOfKey(*unsavedKey), "(none)") << "a file never saved takes its contents along at once";

    service.stop();
    // The refusal comes from deleteObject and not from the save, so the save below has nothing to
    // refuse.
    EXPECT_FALSE(context->deleteObject(*kept)) << "refused while the service cannot be reached";
    EXPECT_TRUE(context->deleteObject(*insertFile("upload", "pdf"))) << "a file never saved is no obstacle";
    EXPECT_EQ(depotSaveRefusal(*context), "");
    // Drops whatever the refused deletion left in the context before the rows are compared.
    context->rollback();
    service.restart();
    connectManager();
    EXPECT_EQ(contentsOf(*kept), "kept contents");
    EXPECT_EQ(storedFileNames(), (std::vector<std::string> {"kept.pdf"}));

    service.stop();
    // The contents lie in the row's own "data", so saving and deleting this file must work while
    // the service is stopped.
    auto inRow = insertRow(*context, "Contacts_File", {{"name", text("inline")}, {"data", Data::withBytes("x", 1)}});
    context->saveChanges();
    // The record points to its file by the plain number in "fileId", with no relationship set
    // here. The second record carries a number that belongs to another file and must survive the
    // deletion.
    insertRow(*context, "Contacts_FileAccess", {{"fileId", keyOf(*inRow)}, {"userId", Number::numberWithInt(1)}});
    insertRow(*context, "Contacts_FileAccess", {{"fileId", Number::numberWithInt(999999)}});
    context->saveChanges();
    EXPECT_TRUE(context->deleteObject(*inRow));
    EXPECT_EQ(depotSaveRefusal(*context), "");
    auto accesses = context->objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_FileAccess").get(), nullptr, nullptr));
    // Fatal, because the next line takes the first record and needs one to be there.
    ASSERT_EQ(accesses->count(), 1u) << "only the other file's record stays";
    EXPECT_EQ(valueText(as<OVObject>(accesses->firstObject()), "fileId"), "999999");
}

// Stored contents move only with the database: a deleting save that fails after its DELETE (a
// later statement refused) keeps row and contents, saved again it removes them; a deletion
// discarded after a failed save keeps them through later saves; a removal failing after the commit
// is reported and keeps the contents.
TEST_F(ContactsFileDepot, TheContentsOfADeletedFileGoOnlyWithTheCommittedDeletion)
{
    auto gone = storedFile("gone", "pdf", "gone contents");
    auto kept = storedFile("kept", "pdf", "kept contents");
    auto other = storedFile("other", "txt", "other contents");
    auto late = storedFile("late", "txt", "late contents");
    refuseFileNamed("refused");

    // Deletion and rename go into one save. The DELETE runs first and the UPDATE then hits the
    // trigger, so the save fails with the row already deleted inside the transaction.
    ASSERT_TRUE(context->deleteObject(*gone));
    other->takeValueForKey(text("refused").get(), *text("name"));
    EXPECT_NE(depotSaveRefusal(*context).find("the database refuses this file"), std::string::npos);
    EXPECT_EQ(contentsOf(*gone), "gone contents");
    // The second log-on still finds "gone.pdf", so the DELETE was undone along with the rest of
    // the transaction.
    EXPECT_EQ(storedFileNames(), (std::vector<std::string> {"gone.pdf", "kept.pdf", "late.txt", "other.txt"}));
    // Only the name is mended. The deletion is still pending in the context, and this save carries
    // it out.
    other->takeValueForKey(text("accepted").get(), *text("name"));
    EXPECT_EQ(depotSaveRefusal(*context), "") << "the same deletion saved again";
    EXPECT_EQ(contentsOf(*gone), "(none)");
    EXPECT_EQ(storedFileNames(), (std::vector<std::string> {"accepted.txt", "kept.pdf", "late.txt"}));

    ASSERT_TRUE(context->deleteObject(*kept));
    other->takeValueForKey(text("refused").get(), *text("name"));
    EXPECT_NE(depotSaveRefusal(*context), "");
    // Discards the pending deletion together with the refused name, which is why "accepted.txt" is
    // still listed at the end.
    context->refetch();
    // Gives the next save something to write, so that it runs through and could remove contents
    // wrongly remembered from the discarded deletion.
    insertFile("new", "txt");
    EXPECT_EQ(depotSaveRefusal(*context), "");
    EXPECT_EQ(contentsOf(*kept), "kept contents") << "the discarded deletion removes nothing";

    // Key and external name are read before the deletion, since both are needed after the object
    // is gone.
    const Ref<Number> lateKey = keyOf(*late);
    const auto lateName = valueText(late.get(), "externalName");
    ASSERT_TRUE(context->deleteObject(*late));
    // Stopped between the deletion and the save: an unreachable service would already refuse
    // deleteObject, and the failure wanted here is the one after the commit.
    service.stop();
    // The save itself succeeds because the database has committed; the failed removal is reported
    // through the error manager instead of being thrown.
    Ref<String> reported = SRErrorManager::messagesReportedDuring([&] { EXPECT_EQ(depotSaveRefusal(*context), ""); });
    EXPECT_EQ(reported ? reported->utf8() : "(none)", contactsMessage("Contacts_18", {text(lateName.c_str()).get()})->utf8());
    service.restart();
    connectManager();
    EXPECT_EQ(contentsOfKey(*lateKey), "late contents") << "kept where the removal failed";
    // The row of "late.txt" is gone although its contents remain, since a committed deletion is
    // not taken back.
    EXPECT_EQ(storedFileNames(), (std::vector<std::string> {"accepted.txt", "kept.pdf", "new.txt"}));
}

// A save that fails after the save check renamed the contents gives them their former name back;
// the file remembers the new extension, so the next save renames again; reverted after the failure
// the file keeps its former extension through later saves.
TEST_F(ContactsFileDepot, AFailedSaveRenamesTheContentsBack)
{
    auto notes = storedFile("notes", "txt", "first lines");
    auto other = storedFile("other", "txt", "other lines");
    const auto key = std::to_string(keyOf(*notes)->longLongValue());
    // Saved while the qualification is not yet demanded. The default is switched on afterwards,
    // and from then on a changed debitor fails the save check.
    auto debitor = insertRow(*context, "Contacts_Debitor", {});
    context->saveChanges();
    refuseFileNamed("refused");
    ScopedUserDefault qualified {"ContactQualificationRequired", Number::numberWithBool(true)};

    // One way to make a save fail: failLater adds the cause to a save that also renames contents,
    // mend takes the cause away, and refusal is the text expected in between.
    struct Case {
        const char* what;
        std::function<void()> failLater;
        std::function<void()> mend;
        std::string refusal;
    };
    const auto unqualified = contactsMessage("Contacts_58", {as<String>(nilForNull(debitor->valueForKey(*text("name")))).get()})->utf8();
    // The first case fails in the database, on the trigger; the second fails while another object
    // is checked, when the contents may already carry their new name.
    const Case cases[] = {
        {"a later statement", [&] { other->takeValueForKey(text("refused").get(), *text("name")); },
            [&] { other->takeValueForKey(text("other").get(), *text("name")); }, "the database refuses this file"},
        {"a second object's validation", [&] { debitor->takeValueForKey(Number::numberWithInt(1).get(), *text("newsletter")); },
            [&] { context->deleteObject(*debitor); }, unqualified},
    };
    // One extension for each case, in the same order. The contents go from "txt" to "md" and then
    // to "csv", with previous holding the name they must return to.
    const char* extensions[] = {"md", "csv"};
    std::string previous = "txt";
    for (size_t index = 0; index < std::size(cases); ++index) {
        const Case& each = cases[index];
        SCOPED_TRACE(each.what);
        notes->takeValueForKey(text(extensions[index]).get(), *text("extension"));
        each.failLater();
        EXPECT_NE(depotSaveRefusal(*context).find(each.refusal), std::string::npos);
        EXPECT_TRUE(serviceHasPath(key + "." + previous)) << "back under the former name";
        EXPECT_FALSE(serviceHasPath(key + "." + extensions[index]));
        each.mend();
        // The new extension is not set again; the file still has it pending from the failed save.
        EXPECT_EQ(depotSaveRefusal(*context), "");
        EXPECT_TRUE(serviceHasPath(key + "." + extensions[index])) << "renamed by the next save";
        EXPECT_FALSE(serviceHasPath(key + "." + previous));
        EXPECT_EQ(contentsOf(*notes), "first lines");
        previous = extensions[index];
    }

    notes->takeValueForKey(text("pdf").get(), *text("extension"));
    other->takeValueForKey(text("refused").get(), *text("name"));
    EXPECT_NE(depotSaveRefusal(*context), "");
    // After the loop the contents lie under "csv". The refetch discards "pdf", and the rename of
    // the file below gives the next save a change to this same file, which must leave the contents
    // where they are.
    context->refetch();
    notes->takeValueForKey(text("renamed").get(), *text("name"));
    EXPECT_EQ(depotSaveRefusal(*context), "");
    EXPECT_TRUE(serviceHasPath(key + "." + previous)) << "the discarded extension renames nothing";
    EXPECT_EQ(storedFileNames(), (std::vector<std::string> {"other.txt", "renamed." + previous}));
}

// A folder's files stand in the way of its deletion, its sub-folders do not.
TEST_F(ContactsFileDepot, AFolderHoldingFilesIsNotDeleted)
{
    auto full = insertRow(*context, "Contacts_FileFolder", {{"name", text("Full")}});
    auto parent = insertRow(*context, "Contacts_FileFolder", {{"name", text("Parent")}});
    auto child = insertRow(*context, "Contacts_FileFolder", {{"name", text("Child")}});
    parent->addObjectToBothSidesOfRelationshipWithKey(child.get(), *text("subFolders"));
    full->addObjectToBothSidesOfRelationshipWithKey(insertFile("inside", "txt").get(), *text("files"));
    context->saveChanges();

    // The refusal may come from deleteObject or from the save, and the test accepts either. The
    // save runs only if the folder was marked as deleted.
    const bool fullMarked = context->deleteObject(*full);
    EXPECT_TRUE(!fullMarked || depotSaveRefusal(*context) != "") << "a folder with files stays";
    // Clears the refused deletion, which would otherwise go into the save of the next one.
    context->rollback();
    EXPECT_TRUE(context->deleteObject(*parent));
    EXPECT_EQ(depotSaveRefusal(*context), "");
    EXPECT_EQ(storedNames("Contacts_FileFolder", "name"), (std::vector<std::string> {"Child", "Full"})) << "the sub-folder stays as a top folder";
}

// The search finds a text anywhere in the name with its extension, though only name and extension
// are stored; "*" is the only wildcard.
TEST_F(ContactsFileDepot, TheSearchFindsTheTextInTheWholeFileName)
{
    auto folder = insertRow(*context, "Contacts_FileFolder", {{"name", text("Shelf")}});
    auto category = insertRow(*context, "Contacts_FileCategory", {{"denotation", text("Reports")}});
    // "a.b" with "c" has a dot inside the name, "plain" goes in without an extension, and the two
    // rates tell a literal "%" from the wildcard it is in SQL's LIKE, where "50%" would match
    // "rate 500.xls" too.
    for (auto [name, extension] : {std::pair {"report", "pdf"}, {"Annual Report", "PDF"}, {"notes", "txt"}, {"a.b", "c"}, {"rate 50%", "xls"},
             {"rate 500", "xls"}, {"plain", ""}}) {
        auto file = insertFile(name, *extension ? extension : nullptr);
        if (std::string(name) == "report") {
            folder->addObjectToBothSidesOfRelationshipWithKey(file.get(), *text("files"));
            file->takeValueForKey(category.get(), *text("category"));
        }
    }
    context->saveChanges();
    // The search works in two steps: its qualifier narrows the fetch, and matching then picks from
    // the rows fetched. The result is sorted for the comparison, capital letters before small
    // ones.
    auto found = [&](ContactsFileSearch search) {
        auto fetched = context->objectsWithFetchSpecification(
            *OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_File").get(), search.qualifier(), nullptr));
        auto matching = search.matching(*fetched);
        std::vector<std::string> names;
        for (const auto& file : matching->elements())
            names.push_back(valueText(as<OVObject>(file.get()), "filename"));
        std::sort(names.begin(), names.end());
        return names;
    };
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    // "port.p" runs across name, dot and extension and ignores case, so it finds both reports.
    // "pdf*rep" finds nothing because the parts must come in order, and "." leaves out "plain",
    // which has no dot. A quote is ordinary text to look for.
    for (const Case& each : std::vector<Case> {{"port.p", {"Annual Report.PDF", "report.pdf"}}, {"es.t", {"notes.txt"}}, {"a.b.c", {"a.b.c"}},
             {"b.c", {"a.b.c"}}, {"50%", {"rate 50%.xls"}}, {"rep*pdf", {"Annual Report.PDF", "report.pdf"}}, {"pdf*rep", {}},
             {"plain", {"plain"}}, {".", {"Annual Report.PDF", "a.b.c", "notes.txt", "rate 50%.xls", "rate 500.xls", "report.pdf"}},
             {"x'; DROP TABLE", {}}}) {
        ContactsFileSearch search;
        // Keeps the string alive while the search, which is given a plain pointer, uses it.
        auto searched = text(each.text);
        search.text = searched.get();
        EXPECT_EQ(found(search), each.names) << each.text;
    }
    ContactsFileSearch inFolders;
    inFolders.onlyInFolders = true;
    EXPECT_EQ(found(inFolders), (std::vector<std::string> {"report.pdf"}));
    ContactsFileSearch ofCategory;
    auto categoryKey = category->primaryKey();
    ofCategory.categoryKey = categoryKey.get();
    EXPECT_EQ(found(ofCategory), (std::vector<std::string> {"report.pdf"}));
    ContactsFileSearch ofOwner;
    auto someoneElse = Number::numberWithInt(987654);
    // A key that is not the maker's: the files belong to the logged-on user, so nothing may be
    // found.
    ofOwner.ownerKey = someoneElse.get();
    EXPECT_EQ(found(ofOwner), (std::vector<std::string> {}));
}

// A form saves through its application context: its failed save renames back and removes nothing,
// its saved one renames and removes.
TEST_F(ContactsFileDepot, AFormsSaveMovesTheContentsOnlyWithTheDatabase)
{
    auto notes = storedFile("notes", "txt", "first lines");
    auto gone = storedFile("gone", "pdf", "gone contents");
    auto other = storedFile("other", "txt", "other lines");
    const auto key = std::to_string(keyOf(*notes)->longLongValue());
    refuseFileNamed("refused");
    // The form context lies on top of the application context, so its changes reach the database
    // through the latter. The cast relies on the fixture's context being an application context.
    auto form = OVFormContext::formContextWithApplicationContext(*static_cast<OVApplicationContext*>(context));
    // Fetches the object into the form by its ID, so that changes are made there and not in the
    // application context.
    auto inForm = [&](OVObject& object) { return form->objectForObjectIDFetchMode(*object.objectID(), 1); };

    inForm(*notes)->takeValueForKey(text("md").get(), *text("extension"));
    ASSERT_TRUE(form->deleteObject(*inForm(*gone)));
    inForm(*other)->takeValueForKey(text("refused").get(), *text("name"));
    EXPECT_NE(depotSaveRefusal(*form).find("the database refuses this file"), std::string::npos);
    EXPECT_TRUE(serviceHasPath(key + ".txt"));
    EXPECT_EQ(contentsOf(*gone), "gone contents");

    // Only the refused name is put back. The new extension and the deletion are still pending in
    // the form and take effect with this save.
    inForm(*other)->takeValueForKey(text("other").get(), *text("name"));
    EXPECT_EQ(depotSaveRefusal(*form), "");
    EXPECT_TRUE(serviceHasPath(key + ".md"));
    EXPECT_FALSE(serviceHasPath(key + ".txt"));
    EXPECT_EQ(contentsOf(*notes), "first lines");
    EXPECT_EQ(contentsOf(*gone), "(none)");
    EXPECT_EQ(storedFileNames(), (std::vector<std::string> {"notes.md", "other.txt"}));
    // Ends the form context while the application context beneath it still exists.
    form->shutdown();
}
