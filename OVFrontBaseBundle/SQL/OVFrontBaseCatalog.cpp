/*
 * Reads FrontBase's catalogue: a checked name goes into an EXTRACT statement, the channel's
 * catalogue answers a text, and that text is repaired and parsed into a dictionary whose lists
 * catalogList hands out.
 */
#include "OVFrontBaseBundle/SQL/OVFrontBaseCatalog.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Strings/SpecialExtension.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "OVFrontBaseBundle/SQL/OVFrontBaseNames.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Exception.h"

namespace {

// Only the parsing is guarded: a name refused by frontBaseName raises in the caller, before this
// is entered, and is not turned into nil.
Ref<Dictionary> extractedDescription(OVFrontBaseCatalog& catalog, const String& statement)
{
    auto message = catalog.extractionMessage(statement);
    if (!message)
        return nullptr;
    try {
        return Ref<Dictionary>(as<Dictionary>(PropertyList::propertyListFromString(*fixPropertyListString(*message)).get()));
    } catch (const Exception& exception) {
        SRLog("%@ answered no property list: %@", &statement, &exception.reason());
        return nullptr;
    }
}

} // namespace

OVFrontBaseCatalog& frontBaseCatalogOfChannel(OVDatabaseChannel* channel)
{
    // A cast across to an interface the channel class may also implement; a nil channel gives nil
    // here and raises like a foreign one.
    auto* catalog = dynamic_cast<OVFrontBaseCatalog*>(channel);
    if (!catalog)
        throw InvalidArgumentException("the FrontBase schema is read through a FrontBase channel");
    return *catalog;
}

Ref<Dictionary> extractSchema(OVFrontBaseCatalog& catalog, const String& schema)
{
    return extractedDescription(catalog, *String::format("EXTRACT SCHEMA %@", frontBaseUpperName(schema)));
}

Ref<Dictionary> extractTable(OVFrontBaseCatalog& catalog, const String& table)
{
    return extractedDescription(catalog, *String::format("EXTRACT TABLE %@", frontBaseName(table)));
}

Ref<Array> catalogList(const Dictionary* description, const char* key)
{
    // Takes a nil description, so the answer of extractSchema or extractTable can be passed on
    // unchecked.
    auto* list = description ? as<Array>(description->objectForKey(key)) : nullptr;
    return list ? Ref<Array>(list) : Array::array();
}
