#include "OVSQLiteBundle/SQL/OVSQLiteNames.h"

#include "Platform/Core/Runtime/Exception.h"

namespace {

const char* nameKindText(OVSQLiteNameKind kind)
{
    switch (kind) {
    case OVSQLiteNameKind::Table:
        return "table";
    case OVSQLiteNameKind::View:
        return "view";
    case OVSQLiteNameKind::Index:
        return "index";
    case OVSQLiteNameKind::Column:
        return "column";
    }
    return "object";
}

// Why SQLite cannot be given the name; nullptr when it can.
const char* unusableNameReason(const String& name, OVSQLiteNameKind kind)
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
    if (kind != OVSQLiteNameKind::Column && name.lowercaseString()->hasPrefix(*"sqlite_"_s))
        return "names beginning with sqlite_ belong to SQLite";
    return nullptr;
}

} // namespace

const String& checkedSQLiteName(const String& name, OVSQLiteNameKind kind)
{
    if (const char* reason = unusableNameReason(name, kind))
        throw InvalidArgumentException(std::string("The ") + nameKindText(kind) + " name \"" + name.utf8()
            + "\" cannot be used in SQL: " + reason + ".");
    return name;
}

Ref<String> quotedSQLiteName(const String& name, OVSQLiteNameKind kind)
{
    return String::withCharacters(u"\"" + checkedSQLiteName(name, kind).characters() + u"\"");
}
