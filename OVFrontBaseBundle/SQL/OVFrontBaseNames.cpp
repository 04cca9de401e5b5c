/*
 * Quotes names for statements: a part that comes with its own double quotes loses them first, so
 * that it is checked and quoted once, not twice.
 */
#include "OVFrontBaseBundle/SQL/OVFrontBaseNames.h"

#include "Entavo/SQL/OVSQLNames.h"
#include "Platform/Core/Collections/Array.h"

namespace {

// A part of an external name without the double quotes around it.
Ref<String> unquotedPart(const String& part)
{
    const std::u16string& characters = part.characters();
    // Two characters are needed, or a lone double quote would count as both ends.
    if (characters.size() >= 2 && characters.front() == u'"' && characters.back() == u'"')
        return String::withCharacters(characters.substr(1, characters.size() - 2));
    return Ref<String>(const_cast<String*>(&part));
}

} // namespace

Ref<String> frontBaseName(const String& name) { return checkedQuotedSQLName(name, "FrontBase"); }

Ref<String> frontBaseUpperName(const String& name) { return frontBaseName(*name.uppercaseString()); }

Ref<String> frontBaseTableName(const String& externalName, const String* schema)
{
    // A schema in the name wins over the given one: with schema S, "T" becomes "S"."T", while
    // "A.T" stays "A"."T".
    auto parts = externalName.componentsSeparatedByString(*"."_s);
    if (parts->count() >= 2)
        return String::format("%@.%@", frontBaseName(*unquotedPart(*static_cast<String*>(parts->objectAtIndex(0)))),
            frontBaseName(*unquotedPart(*static_cast<String*>(parts->objectAtIndex(1)))));
    auto table = frontBaseName(*unquotedPart(externalName));
    return schema ? String::format("%@.%@", frontBaseName(*unquotedPart(*schema)), table) : table;
}
