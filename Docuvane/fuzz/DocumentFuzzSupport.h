#pragma once

// What the document fuzz targets share: the document model and the test carriers for the whole
// run, and per input a context in memory with a document whose records the input may name
// (keys 3 to 7), so what one input makes does not slow the next.

#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/tests/DocumentModelSupport.h"
#include "Entavo/EditingContexts/OVFlatFileEditingContext.h"
#include "FuzzTargetSupport.h"
#include "Platform/Core/Values/MutableAttributedString.h"

struct DocumentFuzzModel {
    DocumentFuzzModel()
    {
        addFormulaEntities(*model);
        auto user = tableEntity(*model, "_User_", "_USER_");
        typedAttribute(*user, "username", "String", "USER_NAME");
        addDocumentEntities(*model);
    }

    Ref<OVModel> model = make<OVModel>();
    RegisteredTestCarriers carriers;
};

inline DocumentFuzzModel& documentFuzzModel()
{
    static DocumentFuzzModel* model = new DocumentFuzzModel;
    return *model;
}

// Two sections: `other` holds a formula, an image, a record reference and a link to a stored
// file; `section` holds nothing.
struct DocumentFuzzWorld {
    DocumentFuzzWorld()
    {
        context->initWithModel(model.get(), nullptr);
        section = record("SDM_Section", 1);
        other = record("SDM_Section", 2);
        file = record("Contacts_File", 3);
        file->takeValueForKey(text("pdf").get(), text("extension").get());
        for (const auto& [entityName, key] : {std::pair {"SDM_Formula", 4}, {"SDM_Image", 5}, {"SDM_EnterpriseObject", 6}})
            other->addObjectToBothSidesOfRelationshipWithKey(record(entityName, key).get(), *text("textObjects"));
        auto link = record("SDM_Link", 7);
        other->addObjectToBothSidesOfRelationshipWithKey(link.get(), *text("links"));
        link->takeValueForKey(file.get(), text("target").get());
    }

    Ref<OVObject> record(const char* entityName, int key)
    {
        auto made = context->createObjectForEntity(model->entityNamed(*text(entityName)).get());
        made->setPrimaryKey(Number::numberWithInt(key).get());
        context->insertObject(*made);
        made->takeValueForKey(Number::numberWithInt(key).get(), text("txobjectId").get());
        return made;
    }

    ~DocumentFuzzWorld() { context->shutdown(); }
    DocumentFuzzWorld(const DocumentFuzzWorld&) = delete;
    DocumentFuzzWorld& operator=(const DocumentFuzzWorld&) = delete;

    Ref<OVModel> model = documentFuzzModel().model;
    Ref<OVFlatFileEditingContext> context = make<OVFlatFileEditingContext>();
    Ref<OVObject> section;
    Ref<OVObject> other;
    Ref<OVObject> file;
};
