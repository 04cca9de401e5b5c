/*
 * Turns names into quoted SQL text, takes dotted external names apart and builds nested sub-select
 * conditions for relationship paths. Two policies stand side by side: quotedSQLName drops double
 * quotes from a name and goes on, while the checked functions throw InvalidArgumentException on a
 * name they do not accept. The qualified names build on the dropping variant. Nothing is kept
 * between calls; a path condition reports its open brackets through the caller's counter.
 */
#include "Entavo/SQL/OVSQLNames.h"

#include "Baserik/Strings/SRStringExtension.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVJoin.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"

#include <cctype>
#include <string>

namespace {

// The reference points to an element of the array, so the array must stay alive while it is used.
// The index has to be in range and the element a String.
const String& partAt(const Array& parts, size_t index) { return *as<String>(parts.objectAtIndex(index)); }

// Quotes go before the cut, so a dot inside quotes cuts too: "A.B"."C" gives the parts A, B and C.
Ref<Array> unquotedParts(const String& name)
{
    return stringAfterRemovingAllOccurancesOfString(name, *"\""_s)->componentsSeparatedByString(*"."_s);
}

// Serves the exception messages below, where the object itself may be what is missing: null, or a
// null name, gives "?".
template <class Named>
std::string nameOf(const Named* named)
{
    return named && named->name() ? named->name()->utf8() : std::string("?");
}

// The check comes first because front() on an empty list is undefined.
const OVJoin& firstJoin(const OVRelationship& relationship)
{
    if (relationship.joins().empty())
        throw InvalidArgumentException("relationship " + nameOf(&relationship) + " of a path has no join");
    return *relationship.joins().front();
}

// A null attribute and a null column name end in the same exception, so callers can pass model
// pointers without testing them.
const String& columnOf(const OVAttribute* attribute)
{
    if (!attribute || !attribute->columnName())
        throw InvalidArgumentException("attribute " + nameOf(attribute) + " of a path has no column");
    return *attribute->columnName();
}

const String& externalNameOf(const OVEntity* entity)
{
    if (!entity || !entity->externalName())
        throw InvalidArgumentException("entity " + nameOf(entity) + " of a path has no table name");
    return *entity->externalName();
}

// A null entity becomes a null attribute here, so columnOf reports it as attribute "?".
const String& primaryKeyColumnOf(const OVEntity* entity)
{
    return columnOf(entity ? entity->primaryKeyAttribute().get() : nullptr);
}

} // namespace

std::u16string quotedSQLName(const String& name)
{
    std::u16string quoted = u"\"";
    for (char16_t character : name.characters())
        if (character != u'"')
            quoted += character;
    return quoted + u"\"";
}

// The first offending character decides the reason. Control characters are those below 0x20, and
// 0x7F; a space or a non-ASCII letter passes.
const char* unusableSQLNameReason(const String& name)
{
    const std::u16string& characters = name.characters();
    if (characters.empty())
        return "it is empty";
    for (char16_t character : characters) {
        if (character == u'"')
            return "it contains a double quote";
        if (character < 0x20 || character == 0x7F)
            return "it contains a control character";
    }
    return nullptr;
}

Ref<String> checkedQuotedSQLName(const String& name, const char* kind)
{
    if (const char* reason = unusableSQLNameReason(name))
        throw InvalidArgumentException(std::string("The ") + kind + " name \"" + name.utf8() + "\" cannot be used in SQL: " + reason + ".");
    return String::withCharacters(u"\"" + name.characters() + u"\"");
}

// The test for values below 128 must precede isalnum, which is undefined for values outside the
// unsigned char range. A name of 128 characters passes, one of 129 does not.
bool isPlainSQLIdentifier(const String& name)
{
    if (name.length() == 0 || name.length() > 128)
        return false;
    for (char16_t character : name.characters())
        if (!(character < 128 && (std::isalnum(static_cast<int>(character)) || character == u'_')))
            return false;
    return true;
}

Ref<String> checkedQuotedIdentifier(const String& name, const char* kind)
{
    if (!isPlainSQLIdentifier(name))
        throw InvalidArgumentException(std::string("The ") + kind + " name \"" + name.utf8()
            + "\" is no plain identifier (1 to 128 letters, digits and \"_\").");
    return String::withCharacters(u"\"" + name.characters() + u"\"");
}

Ref<String> schemaFromExternalName(const String& name)
{
    auto parts = unquotedParts(name);
    return parts->count() >= 2 ? Ref<String>(as<String>(parts->objectAtIndex(0))) : nullptr;
}

Ref<String> tableNameForExternalName(const String& name, const String* schema)
{
    auto parts = unquotedParts(name);
    // The schema is compared with the first part, but the last part is returned: "A.B.C" with
    // schema "a" gives C, with schema "X" nil. An undotted name is never held against the schema.
    if (parts->count() >= 2 && schema && partAt(*parts, 0).caseInsensitiveCompare(*schema) != ComparisonResult::Same)
        return nullptr;
    return partAt(*parts, parts->count() - 1).uppercaseString();
}

Ref<String> viewNameForExternalName(const String& name, const String* schema) { return tableNameForExternalName(name, schema); }

// The name is cut with its quotes still in it; quotedSQLName then removes them part by part.
// "A.B.C" gives "A"."B", and T with schema S gives "S"."T".
Ref<String> fullyQualifiedNameForTable(const String& name, const String* schema)
{
    auto parts = name.componentsSeparatedByString(*"."_s);
    if (parts->count() >= 2)
        return String::withCharacters(quotedSQLName(partAt(*parts, 0)) + u"." + quotedSQLName(partAt(*parts, 1)));
    if (schema)
        return String::withCharacters(quotedSQLName(*schema) + u"." + quotedSQLName(name));
    return String::withCharacters(quotedSQLName(name));
}

Ref<String> fullyQualifiedNameForView(const String& name, const String* schema) { return fullyQualifiedNameForTable(name, schema); }

Ref<String> fullyQualifiedNameForColumn(const String& column, const String& table, const String* schema)
{
    return String::withCharacters(fullyQualifiedNameForTable(table, schema)->characters() + u"." + quotedSQLName(column));
}

// R is the last relationship, Q the one before it. When R does not start at Q's destination, it
// belongs to another entity of the same table hierarchy, reached through the primary key.
Ref<String> whereClauseForPath(const OVRelationshipList& relationships, long long key, int* bracketCounter)
{
    if (relationships.empty())
        throw InvalidArgumentException("a path condition needs at least one relationship");
    const OVRelationship& last = *relationships.back();
    const OVJoin& join = firstJoin(last);
    const String& destinationColumn = columnOf(join.destinationAttribute().get());
    // End of the recursion: a single relationship compares its destination column with the key
    // directly and opens no bracket.
    if (relationships.size() < 2)
        return String::withCharacters(quotedSQLName(destinationColumn) + u" = " + String::withUTF8(std::to_string(key))->characters());

    const OVEntity* previousDestination = relationships[relationships.size() - 2]->destinationEntity();
    // Entities are compared by pointer, so this asks for the same object, not an equal name.
    const bool sameEntity = previousDestination == last.entity();
    if (bracketCounter)
        *bracketCounter += sameEntity ? 1 : 2;
    // For a path Q, R with key 7 and the same entity this yields RDEST IN (SELECT "RSRC" FROM
    // "RTABLE" WHERE "QDEST" = 7 and adds 1 to the counter. With different entities a second IN
    // (SELECT ... on the primary keys stands between them, and the counter grows by 2.
    std::u16string text = destinationColumn.characters() + u" IN (SELECT " + quotedSQLName(columnOf(join.sourceAttribute().get()))
        + u" FROM " + fullyQualifiedNameForTable(externalNameOf(last.entity()), nullptr)->characters() + u" WHERE ";
    if (!sameEntity)
        text += primaryKeyColumnOf(last.entity()).characters() + u" IN (SELECT " + primaryKeyColumnOf(previousDestination).characters()
            + u" FROM " + externalNameOf(previousDestination).characters() + u" WHERE ";
    // Without its last relationship the path describes the rows at Q's destination, which is what
    // the open WHERE needs. The same counter goes down, so the brackets of the levels add up.
    OVRelationshipList shorter(relationships.begin(), relationships.end() - 1);
    return String::withCharacters(text + whereClauseForPath(shorter, key, bracketCounter)->characters());
}

Ref<String> stringAfterRemovingAllOccurancesOf(const String& self, const String& text)
{
    std::u16string result = self.characters();
    const std::u16string& removed = text.characters();
    // An empty text would be found at position 0 again and again, and the loop below would not
    // end.
    if (removed.empty())
        return String::withCharacters(result);
    // Each pass shortens the result, so the loop ends. Removing "ab" from "aabb" leaves "ab" first
    // and then nothing.
    for (size_t found = result.find(removed); found != std::u16string::npos; found = result.find(removed))
        result.erase(found, removed.size());
    return String::withCharacters(result);
}

Ref<String> sqlString(const String& self) { return as<String>(self.copy()); }

Ref<String> sqlString(const Number& self) { return self.stringValue(); }
