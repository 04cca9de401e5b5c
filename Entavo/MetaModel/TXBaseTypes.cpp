/*
 * Answers questions about base types from two sources: a fixed name list that defines the indexes,
 * and a property list resource that describes the types. The resource is loaded on the first
 * request for type information and kept for the process. Load failures are logged and leave an
 * empty dictionary, so lookups then find nothing while the index methods go on working.
 */
#include "Entavo/MetaModel/TXBaseTypes.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Framework/EntavoResources.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"

namespace {

Ref<Dictionary> readBaseTypeInfos()
{
    auto bundle = entavoResourcesBundle();
    auto type = "plist"_s;
    auto path = bundle ? bundle->pathForResource(*"basetypes"_s, type.get()) : nullptr;
    auto data = path ? Data::withContentsOfFile(*path) : nullptr;
    // Covers a missing bundle, a missing resource and an unreadable file alike, since each leaves
    // data null.
    if (!data) {
        SRLog("The resource basetypes.plist of %@ could not be read", &entavoProjectKey());
        return Dictionary::dictionary();
    }
    try {
        if (auto infos = as<Dictionary>(PropertyList::propertyListFromData(*data)))
            return infos;
    } catch (const ParseErrorException& error) {
        SRLog("%@: %@", path, &error.reason());
        return Dictionary::dictionary();
    }
    // Reached when the data parses but its root is something else, such as an array.
    SRLog("%@ holds no dictionary", path);
    return Dictionary::dictionary();
}

const Dictionary& baseTypeInfos()
{
    // The outcome is kept even if loading failed, so an empty dictionary stays until the process
    // ends.
    static const Ref<Dictionary> infos = readBaseTypeInfos();
    return *infos;
}

} // namespace

const Array& TXBaseTypes::baseTypeNames()
{
    // The order must match BaseTypeIndex: "Integer" stands at position 13, the value of
    // IntegerType. Attributes store these positions, so inserting or moving a name would change
    // the meaning of stored data.
    static const Ref<Array> names = Array::withObjects({"Long"_s, "Money"_s, "Date"_s, "Time"_s, "DateTime"_s,
        "String"_s, "ShortString"_s, "MediumString"_s, "LongString"_s, "Text"_s, "Number"_s, "Float"_s,
        "Double"_s, "Integer"_s, "TinyInteger"_s, "Data"_s, "Image"_s, "Blob"_s, "Byte"_s});
    return *names;
}

int TXBaseTypes::indexOfBaseType(const String& name)
{
    const auto& names = baseTypeNames();
    for (size_t index = 0; index < names.count(); ++index) {
        if (names[index]->isEqual(&name))
            return static_cast<int>(index);
    }
    return -1;
}

Ref<String> TXBaseTypes::baseTypeAtIndex(int index)
{
    const auto& names = baseTypeNames();
    // The sign is tested before the cast, which would turn -1 into a huge index. The -1 of
    // indexOfBaseType therefore gives null here.
    if (index < 0 || static_cast<size_t>(index) >= names.count())
        return nullptr;
    return Ref<String>(as<String>(names[index]));
}

Ref<Dictionary> TXBaseTypes::infoForBaseType(const String& name)
{
    return as<Dictionary>(Ref<Object>(baseTypeInfos().objectForKey(name)));
}

// These names come from the resource, not from baseTypeNames, so the two lists can differ.
Ref<Array> TXBaseTypes::baseTypes() { return baseTypeInfos().allKeys(); }

const Array& TXBaseTypes::metaTypes()
{
    static const Ref<Array> names = Array::withObjects({"_User_"_s, "TXObject"_s, "TXGroup"_s});
    return *names;
}

Ref<String> TXBaseTypes::keyType() { return "Integer"_s; }

Ref<String> TXBaseTypes::timeType() { return "DateTime"_s; }
