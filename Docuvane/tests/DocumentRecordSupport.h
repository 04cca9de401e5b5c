#pragma once

// Document records made in an editing context as the tests need them, whatever model the context
// has: records of an entity, sections with title and body below a parent, and document roots
// whose keys no other document of the process had; stored body text read and written (no test
// framework here).

#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMStoredBodyText.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/tests/ModelTestSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"

#include <string>

// A new record of the entity, inserted; nil when the context refuses it.
inline Ref<OVObject> insertedRecord(OVEditingContext& context, const char* entityName)
{
    auto entity = context.entityNamed(*text(entityName), false);
    auto record = entity ? context.createObjectForEntity(entity.get()) : nullptr;
    return record && context.insertObject(*record) ? record : nullptr;
}

// A new section below the parent (none: a section of its own) with the title and body given.
inline Ref<OVObject> insertedSection(OVEditingContext& context, OVObject* parent, const char* title, const char* body)
{
    auto section = insertedRecord(context, "SDM_Section");
    if (!section)
        return nullptr;
    if (parent)
        parent->addObjectToBothSidesOfRelationshipWithKey(section.get(), *text("subsections"));
    if (title)
        section->takeValueForKey(text(title).get(), text("title").get());
    if (body)
        section->takeValueForKey(text(body).get(), text("body").get());
    return section;
}

// A document root of the entity whose key no other document of the process had: count centres
// live as long as the process and are keyed by the root's identity. The context hands out the
// keys after it to the records inserted next, so documents lie far apart: a second document never
// takes the key of a section of the first.
inline Ref<OVObject> insertedDocument(OVEditingContext& context, const char* entityName)
{
    static long long documents = 0;
    auto entity = context.entityNamed(*text(entityName), false);
    if (!entity)
        return nullptr;
    auto root = context.createObjectForEntity(entity.get());
    root->setPrimaryKey(Number::numberWithLongLong(5000000 + 100000 * ++documents).get());
    return context.insertObject(*root) ? root : nullptr;
}

// Stored body text of the section as document text: the section and the body font on every
// character, then the reader; with copies as pasted text is read.
inline Ref<MutableAttributedString> documentTextOfStoredText(OVObject& section, const std::string& stored, bool copies)
{
    auto attributes = MutableDictionary::dictionary();
    attributes->setObjectForKey(&section, SDMSectionAttributeName());
    attributes->setObjectForKey(Font::userFontOfSize(12).get(), FontAttributeName);
    auto documentText = make<MutableAttributedString>(*String::withUTF8(stored), attributes.get());
    powerupPropertiesWithIdentifierDic(*documentText, nullptr, copies);
    return documentText;
}

inline std::string storedTextOfDocumentText(const AttributedString& documentText)
{
    auto copy = make<MutableAttributedString>(documentText);
    shutdownProperties(*copy);
    return copy->string()->utf8();
}
