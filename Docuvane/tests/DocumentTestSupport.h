#pragma once

// A database file with the document entities and a context on it, with the test carriers
// registered.

#include "Docuvane/Documents/SDMStoredBodyText.h"
#include "Docuvane/tests/DocumentModelSupport.h"
#include "Docuvane/tests/DocumentRecordSupport.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"

#include <map>
#include <string>

// The context of the tests: the database context, answering the meta classes a test gives by
// name, as a database with the meta tables answers them.
class DocumentTestContext : public OVDatabaseEditingContext {
public:
    TXClassDescription* classNamed(const String& name, const String* module) override
    {
        auto found = classes.find(name.utf8());
        return found == classes.end() ? nullptr : dynamic_cast<TXClassDescription*>(found->second.get());
    }
    std::map<std::string, Ref<Object>> classes;
};

// A database file with the document entities and a ROOT context on it.
class DocumentDatabaseTest : public DatabaseContextTest {
protected:
    Ref<OVModel> makeModel() override
    {
        auto model = articleModel();
        addFormulaEntities(*model);
        addDocumentEntities(*model);
        return model;
    }
    Ref<OVDatabaseEditingContext> makeContext() override
    {
        testContext = make<DocumentTestContext>();
        return testContext;
    }

    Ref<OVObject> insertRecord(const char* entityName)
    {
        auto object = context->createObjectForEntity(model->entityNamed(*text(entityName)).get());
        EXPECT_TRUE(context->insertObject(*object));
        return object;
    }
    Ref<OVObject> newSection(OVObject* parent = nullptr, const char* title = nullptr, const char* body = nullptr)
    {
        return insertedSection(*context, parent, title, body);
    }
    Ref<OVObject> newDocument()
    {
        auto root = insertedDocument(*context, "SDM_Section");
        EXPECT_TRUE(root);
        return root;
    }
    Ref<OVObject> newStoredFile(const char* extension = "pdf")
    {
        auto file = insertRecord("Contacts_File");
        file->takeValueForKey(text(extension).get(), text("extension").get());
        return file;
    }
    static std::string keyOf(OVObject& record) { return textOfValue(record.primaryKey().get()); }

    static Ref<MutableAttributedString> read(OVObject& section, const std::string& stored, bool copies = false)
    {
        return documentTextOfStoredText(section, stored, copies);
    }
    static std::string write(const AttributedString& documentText) { return storedTextOfDocumentText(documentText); }

    Ref<DocumentTestContext> testContext;
    RegisteredTestCarriers carriers;
};
