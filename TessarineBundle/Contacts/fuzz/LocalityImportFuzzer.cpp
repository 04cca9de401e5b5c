// Fuzz target of the localities' tab-separated import, run against the contacts module on an SQLite
// file that stores no locality, into a display group of localities as the localities' form has.
// Besides never crashing: a refused text changes nothing; every locality made is counted and
// shown in the group, is named by the first field of a line of the text, and stands at a valid map
// position of finite numbers; nothing reaches the file.

#include "Baserik/Maps/SRMapNode.h"
#include "ContactsImportFuzzSupport.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "TessarineBundle/Contacts/Logic/LocalityImport.h"

#include <cmath>
#include <string>

namespace {

std::optional<double> coordinate(OVObject& location, const char* key)
{
    auto value = location.valueForKey(*fuzzText(key));
    auto* number = as<Number>(value.get());
    return number ? std::optional<double>(number->doubleValue()) : std::nullopt;
}

void checkLocality(OVObject& locality, std::string_view text)
{
    auto* name = as<String>(locality.valueForKey(*fuzzText("name")).get());
    if (!name)
        fuzzFault("a locality without name");
    const std::string field = name->utf8();
    const std::string firstField = field + "\t";
    size_t at = text.find(firstField);
    while (at != std::string_view::npos && at > 0 && text[at - 1] != '\n')
        at = text.find(firstField, at + 1);
    if (at == std::string_view::npos)
        fuzzFault("a locality named \"" + printableBytes(field) + "\", which begins no line");
    auto* location = as<OVObject>(locality.valueForKey(*fuzzText("location")).get());
    if (!location)
        fuzzFault("a locality without location");
    auto x = coordinate(*location, "x");
    auto y = coordinate(*location, "y");
    if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y) || !SRMapNode::isValidLocation(Point {static_cast<float>(*x), static_cast<float>(*y)}))
        fuzzFault("the locality \"" + printableBytes(field) + "\" is at no valid position");
}

void checkImport(ContactsFuzzDatabase& database, OVDisplayGroup& localities, std::string_view text, const LocalityImport& imported)
{
    OVEditingContext& context = database.context();
    if (imported.refusal) {
        if (imported.imported != 0 || context.hasChanges())
            fuzzFault("a refused text made localities: " + imported.refusal->utf8());
        return;
    }
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    const Ref<Array> inContext = database.objectsInContext("Contacts_Locality");
    long made = 0;
    for (const auto& element : inContext->elements()) {
        auto& locality = static_cast<OVObject&>(*element);
        if (!context.isInsertedObject(locality))
            continue;
        ++made;
        checkLocality(locality, text);
        if (!localities.allObjects().containsObject(&locality))
            fuzzFault("a locality made and not shown");
    }
    if (made != imported.imported)
        fuzzFault(std::to_string(made) + " localities made, " + std::to_string(imported.imported) + " counted");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    ContactsFuzzDatabase& database = ContactsFuzzDatabase::shared();
    const std::string_view text = fuzzInputText(data, size);
    {
        auto localities = OVDisplayGroup::createDisplayGroupForEntityNamed(*fuzzText("Contacts_Locality"), &database.context());
        if (!localities)
            fuzzFault("no display group of localities");
        readRefusingQuietly([&] { checkImport(database, *localities, text, LocalityImport::importText(text, *localities)); });
    }
    database.discardUnsavedWork();
    if (database.storedCount("Contacts_Locality") != 0)
        fuzzFault("the import saved localities");
    return 0;
}
