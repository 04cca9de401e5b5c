#pragma once

// A database file with the document module as the program imports it: the meta tables, the
// module "SDM" made by the code the application's resources are written from, and a second ROOT
// log-on that builds the model from those rows and brings the tables to it, as a log-on of the
// program does; the test carriers are registered. The first test of the process makes the file;
// the others log on to a copy of it.

#include "Docuvane/Documents/SDMModuleRows.h"
#include "Docuvane/tests/DocumentCarrierSupport.h"
#include "Docuvane/tests/DocumentRecordSupport.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Files/FileManager.h"

#include <map>
#include <string>

class DocumentModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadSQLiteAdaptor();
        file = folder / "Documents.sqlite";
        // Tables and module rows are the same for every test of a set of modules: the first test
        // makes them, the others start on a copy of its file.
        static ScratchFolder templateFolder;
        static std::map<std::string, Ref<String>> templateFiles;
        Ref<String>& templateFile = templateFiles[modules()];
        if (templateFile) {
            ASSERT_TRUE(FileManager::defaultManager().copyItemAtPath(*templateFile, *file));
        } else {
            auto first = logOn(true);
            ASSERT_TRUE(first);
            auto* made = first->editingContext();
            insertModuleRows(*made, *made->createApplication(*text("Documents")));
            made->saveChanges();
        }
        connection = logOn(false);
        ASSERT_TRUE(connection);
        context = connection->editingContext();
        context->loadApplication(text("Documents").get());
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        ASSERT_TRUE(context->synchronizeSchema());
        endOfEvent();
        if (!templateFile) {
            // A consistent snapshot while the connection is open; its write-ahead log holds part of the file.
            auto snapshot = templateFolder / (modules() + ".sqlite").c_str();
            runSQL(*file, "VACUUM INTO '" + snapshot->utf8() + "'");
            templateFile = snapshot;
        }
        // After the snapshot: the other tests' files stay as the program makes them.
        if (extendModel(*context->model())) {
            ASSERT_TRUE(context->synchronizeSchema());
            endOfEvent();
        }
    }
    void TearDown() override
    {
        context = nullptr;
        connection = nullptr;
    }

    // The modules of the file by a name of their own, and their rows, joined to the application.
    virtual std::string modules() const { return "Documents"; }
    virtual void insertModuleRows(OVDatabaseEditingContext& context, OVObject& application) { insertSDMModuleRows(context, application); }
    // Entities or attributes a test adds to the module's, given tables in its file; answers
    // whether it added any.
    virtual bool extendModel(OVModel&) { return false; }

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
    Ref<OVObject> newSection(OVObject* parent = nullptr, const char* title = nullptr, const char* body = nullptr)
    {
        return insertedSection(*context, parent, title, body);
    }
    // A document as the program makes it: its root is an "SDM_Document".
    Ref<OVObject> newDocument()
    {
        auto root = insertedDocument(*context, "SDM_Document");
        EXPECT_TRUE(root);
        return root;
    }
    static std::string keyOf(OVObject& record) { return textOfValue(record.primaryKey().get()); }
    static Ref<MutableAttributedString> read(OVObject& section, const std::string& stored, bool copies = false)
    {
        return documentTextOfStoredText(section, stored, copies);
    }
    static std::string write(const AttributedString& documentText) { return storedTextOfDocumentText(documentText); }
    // The names the model gives the entity's table and the attribute's column in the file.
    std::string tableOf(const char* entityName) const { return context->model()->entityNamed(*text(entityName))->externalName()->utf8(); }
    // The statement reading the attribute from the record's row.
    std::string selectOf(const char* entityName, const char* attributeName, OVObject& record) const
    {
        return "SELECT " + columnOf(entityName, attributeName) + " FROM " + tableOf(entityName) + " WHERE " + columnOf(entityName, "txobjectId") + " = "
            + keyOf(record);
    }
    // An attribute inherited from a parent entity has its column in the table of its rows too.
    std::string columnOf(const char* entityName, const char* attributeName) const
    {
        auto attribute = context->model()->entityNamed(*text(entityName))->findAttributeNamed(*text(attributeName));
        EXPECT_TRUE(attribute && attribute->columnName()) << entityName << "." << attributeName;
        return attribute && attribute->columnName() ? attribute->columnName()->utf8() : attributeName;
    }

    ScratchFolder folder;
    Ref<String> file;
    Ref<OVDatabaseConnection> connection;
    Ref<OVDatabaseEditingContext> context;
    RegisteredTestCarriers carriers;
};
