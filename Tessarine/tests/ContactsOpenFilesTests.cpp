// The open-file list on a real SQLite file and the blob service program: whose check-outs it
// lists, its refresh when a file is checked out, and the release of check-outs at the service.

#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/Files/SRBlobManagerQuarivoExtension.h"
#include "Quarivo/Files/SRFileAccessController.h"
#include "Quarivo/Files/StoredFileSupport.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "TessarineBundle/Contacts/Logic/Contacts_File.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Compares the list of checked-out files with real holds at a blob service. SetUp stores two files
// there and writes check-out records, acquiring the file at the service for the open ones. A
// record in the database and a hold at the service are separate states: access() makes both,
// shown() reads the list's rows and freeFor() asks the service. Each test builds its list with
// listOn(), and TearDown closes the windows before it drops the lists.
class ContactsOpenFiles : public ContactsLoggedOnTest {
protected:
    void SetUp() override
    {
        ContactsLoggedOnTest::SetUp();
        // The window's form is the form engine's, whose resources the program's launch finds.
        registerResourcesBundleForKey(Quarivo::projectKey());
        ASSERT_GT(service.port(), 0);
        client = SRBlobServiceClient::initWithHost(*text("127.0.0.1"), service.port());
        Contacts_File::setBlobManager(client.get());
        // The clerk must exist before access() looks the user up by name; the password is the one
        // the first test logs on with.
        ASSERT_TRUE(addDatabaseUsers(*file, {{"CLERK", "secret"}}));
        report = storedFile("report", "pdf");
        notes = storedFile("notes", "txt");
        // ROOT holds the report, the clerk the notes; the clerk's earlier hold of the report ended.
        access(*report, "ROOT");
        access(*notes, "CLERK");
        // The closed hold gets a record but no acquisition, since ROOT already holds the report at
        // the service. The list must show no row "report.pdf CLERK" for it.
        access(*report, "CLERK", true);
        context->saveChanges();
    }

    void TearDown() override
    {
        for (auto& list : lists)
            if (list->mainWin())
                list->mainWin()->close();
        lists.clear();
        // The manager was set on the class, not on an object, so it is reset here and does not
        // outlast the test.
        Contacts_File::setBlobManager(nullptr);
        ContactsLoggedOnTest::TearDown();
    }

    Ref<OVObject> storedFile(const char* name, const char* extension)
    {
        // The row is saved before its externalName is read, because the contents are written under
        // that name. They are the bytes of the name itself, so "report" gives six.
        auto stored = insertRow(*context, "Contacts_File", {{"name", text(name)}, {"extension", text(extension)}});
        context->saveChanges();
        auto externalName = as<String>(stored->valueForKey(*text("externalName")));
        EXPECT_TRUE(externalName && client->writeContents(*Data::withBytes(name, std::strlen(name)), *externalName));
        return stored;
    }

    // A check-out record of the file by the user, and with an open one the check-out at the service.
    Ref<OVObject> access(OVObject& stored, const char* user, bool closed = false)
    {
        auto row = insertRow(*context, "Contacts_FileAccess", {{"file", Ref<Object>(&stored)}, {"user", context->userForUserName(*text(user))}});
        // Readable by everybody, as the service's records are.
        row->takeValueForKey(Number::numberWithInt(511).get(), *text("privileges"));
        if (closed)
            row->takeValueForKey(Number::numberWithInt(1).get(), *text("closed"));
        else
            EXPECT_TRUE(client->acquireContentsWithFileId(*keyOf(stored), *text(user)));
        // The record is still unsaved here; the caller saves the context.
        return row;
    }

    Ref<Number> keyOf(OVObject& stored) { return as<Number>(stored.primaryKey()); }

    SRFileAccessController& listOn(OVEditingContext& listContext)
    {
        auto list = SRFileAccessController::initWithEditingContext(listContext);
        EXPECT_TRUE(list);
        list->setBlobManager(client.get());
        // The vector keeps the controller alive, so the returned reference holds until TearDown
        // clears the lists.
        lists.push_back(list);
        return *list;
    }

    static std::vector<std::string> shown(SRFileAccessController& list)
    {
        std::vector<std::string> rows;
        for (const Ref<Object>& row : list.displayGroup()->displayedObjects().elements())
            rows.push_back(valueText(as<OVObject>(row.get()), "file.filename") + " " + valueText(as<OVObject>(row.get()), "user.username"));
        return rows;
    }

    // Whether the user may check the file out at the service now.
    bool freeFor(OVObject& stored, const char* user)
    {
        try {
            // The question is asked by trying: a yes leaves the file checked out to that user,
            // while a null result or an exception counts as a no.
            return client->acquireContentsWithFileId(*keyOf(stored), *text(user)) != nullptr;
        } catch (const Exception&) {
            return false;
        }
    }

    ServiceProcess service {BLOB_SERVICE_PROGRAM};
    ScopedUserDefault root {"BlobService_ROOT", ""_s};
    Ref<SRBlobServiceClient> client;
    Ref<OVObject> report;
    Ref<OVObject> notes;
    std::vector<Ref<SRFileAccessController>> lists;
};

TEST_F(ContactsOpenFiles, RootSeesEveryOpenCheckOutOthersTheirOwn)
{
    EXPECT_EQ(shown(listOn(*context)), (std::vector<std::string> {"report.pdf ROOT", "notes.txt CLERK"}));
    // Both open records carry the same privileges, so the clerk's shorter list comes from who is
    // logged on, not from a difference in rights between the rows.
    auto clerk = logOnToFile(*file, "CLERK", false, "secret");
    ASSERT_TRUE(clerk);
    clerk->editingContext()->loadApplication(text("Tessarine").get());
    EXPECT_EQ(shown(listOn(*clerk->editingContext())), (std::vector<std::string> {"notes.txt CLERK"}));
}

TEST_F(ContactsOpenFiles, ACheckOutRefreshesTheListAtOnce)
{
    SRFileAccessController& list = listOn(*context);
    auto later = storedFile("agenda", "txt");
    access(*later, "ROOT");
    context->saveChanges();
    EXPECT_EQ(shown(list).size(), 2u) << "not fetched before a check-out is told";
    // The notification alone brings the third row, "agenda.txt ROOT"; the test does not ask the
    // list to fetch.
    NotificationCenter::defaultCenter().postNotificationName(FileAcquiredNotification, later.get());
    EXPECT_EQ(shown(list), (std::vector<std::string> {"report.pdf ROOT", "notes.txt CLERK", "agenda.txt ROOT"}));
}

TEST_F(ContactsOpenFiles, ReleasingEndsTheCheckOutAndTheWatchAndLeavesTheListAtOnce)
{
    SRFileAccessController& list = listOn(*context);
    Ref<String> copy = folder / "report.pdf";
    ASSERT_TRUE(Data::withBytes("report", 6)->writeToFile(*copy, true));
    watchCheckedOutCopy(*client, *keyOf(*report), *copy, *text("ROOT"));
    ASSERT_TRUE(isWatchingFile(*client, *keyOf(*report)));
    // Without this refusal the success after the release would prove nothing. Being refused, the
    // attempt leaves ROOT's hold as it was.
    ASSERT_FALSE(freeFor(*report, "CLERK"));
    // Row 0 is ROOT's report, as the order expected in the first test shows.
    list.displayGroup()->selectObject(list.displayGroup()->displayedObjectAtIndex(0));
    list.releaseFiles();
    EXPECT_EQ(shown(list), (std::vector<std::string> {"notes.txt CLERK"}));
    EXPECT_FALSE(isWatchingFile(*client, *keyOf(*report)));
    EXPECT_TRUE(freeFor(*report, "CLERK"));
    EXPECT_FALSE(freeFor(*notes, "ROOT")) << "the clerk's check-out stays";
}

TEST_F(ContactsOpenFiles, TheListRepeatsOnlyWhileItIsTheKeyWindow)
{
    SRFileAccessController& list = listOn(*context);
    EXPECT_FALSE(list.isRepeating());
    list.showMainWin();
    list.windowDidBecomeKey(nullptr);
    EXPECT_TRUE(list.isRepeating());
    list.windowWillClose(nullptr);
    EXPECT_FALSE(list.isRepeating());
    // Becoming key starts the repetition and resigning ends it; the fetch that follows must not
    // start it again.
    list.windowDidBecomeKey(nullptr);
    list.windowDidResignKey(nullptr);
    // The waiting run still comes, and schedules no further one.
    list.invalidateAndRefetch();
    EXPECT_FALSE(list.isRepeating());
}
