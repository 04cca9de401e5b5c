#pragma once

// A database file with the document module as the program imports it: the meta tables, the
// module "SDM" made by the code the application's resources are written from, and a second ROOT
// log-on that builds the model from those rows and brings the tables to it, as a log-on of the
// program does.

#include "Docuvane/Documents/SDMModuleRows.h"
#include "Docuvane/tests/DocumentRecordSupport.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"

class DocumentModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadSQLiteAdaptor();
        file = folder / "Documents.sqlite";
        {
            auto first = logOn(true);
            ASSERT_TRUE(first);
            auto* made = first->editingContext();
            insertSDMModuleRows(*made, *made->createApplication(*text("Documents")));
            made->saveChanges();
        }
        connection = logOn(false);
        ASSERT_TRUE(connection);
        context = connection->editingContext();
        context->loadApplication(text("Documents").get());
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        ASSERT_TRUE(context->synchronizeSchema());
        endOfEvent();
    }
    void TearDown() override
    {
        context = nullptr;
        connection = nullptr;
    }

    Ref<OVDatabaseConnection> logOn(bool updateSchema)
    {
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        return OVDatabaseConnection::connectionWithConnectionDictionary(*connectionDictionary({{"databaseName", text("Documents").get()},
                                                                            {"pathToDatabase", file.get()}, {"userName", text("root").get()},
                                                                            {"password", text("").get()}}),
            updateSchema);
    }

    Ref<OVObject> insertRecord(const char* entityName)
    {
        auto record = insertedRecord(*context, entityName);
        EXPECT_TRUE(record) << entityName;
        return record;
    }
    Ref<OVObject> newSection(OVObject* parent = nullptr, const char* title = nullptr) { return insertedSection(*context, parent, title, nullptr); }
    // A document as the program makes it: its root is an "SDM_Document".
    Ref<OVObject> newDocument()
    {
        auto root = insertedDocument(*context, "SDM_Document");
        EXPECT_TRUE(root);
        return root;
    }
    static std::string keyOf(OVObject& record) { return textOfValue(record.primaryKey().get()); }

    ScratchFolder folder;
    Ref<String> file;
    Ref<OVDatabaseConnection> connection;
    OVDatabaseEditingContext* context = nullptr;
};
