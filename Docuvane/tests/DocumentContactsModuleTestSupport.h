#pragma once

// The document module with the contacts module beside it, whose stored files ("Contacts_File")
// record references, links and copies meet: the contacts module's rows are read from its model
// resource as a log-on imports them, none of its code linked.

#include "Docuvane/tests/DocumentModuleTestSupport.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/Exchange/OVObjectXMLExchange.h"
#include "Entavo/MetaModel/TXClassDescription.h"

class DocumentContactsModuleTest : public DocumentModuleTest {
protected:
    std::string modules() const override { return "DocumentsAndContacts"; }
    void insertModuleRows(OVDatabaseEditingContext& context, OVObject& application) override
    {
        DocumentModuleTest::insertModuleRows(context, application);
        auto resource = String::withContentsOfFile(*text(CONTACTS_MODEL_RESOURCE), StringEncoding::UTF8);
        ASSERT_TRUE(resource);
        const bool exportedAll = TXClassDescription::exportImportAll();
        TXClassDescription::setExportImportAll(false);
        auto imported = OVObjectXMLExchange::objectsFromXMLRepresentation(*resource, context, 2, nullptr, nullptr, &OVApplicationContext::uniqueDic());
        TXClassDescription::setExportImportAll(exportedAll);
        ASSERT_TRUE(imported && imported->count() > 0);
        // The resource's module belongs to the program's application; here it joins the test's.
        auto contacts = context.moduleNamed(*text("Contacts"));
        ASSERT_TRUE(contacts);
        context.addModuleToApplication(*as<TXModule>(contacts.get()), application);
    }

    Ref<OVObject> newStoredFile(const char* extension = "pdf")
    {
        auto file = insertRecord("Contacts_File");
        if (file)
            file->takeValueForKey(text(extension).get(), text("extension").get());
        return file;
    }
};
