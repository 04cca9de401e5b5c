#pragma once

// Reading the fixture class models and dumping object models for comparison.

#include "Objekto/ClassModel/OBModel.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Values/Data.h"

#include <string>

inline Ref<String> fixturePath(const char* name)
{
    return String::format("%s/%s", TEST_FIXTURES_DIR, name);
}

// The class model of the fixture file, a property-list array of class dictionaries; nil when the
// file cannot be read.
inline Ref<OBModel> fixtureClassModel(const char* name)
{
    auto data = Data::withContentsOfFile(*fixturePath(name));
    auto propertyList = data ? as<Array>(PropertyList::propertyListFromData(*data)) : nullptr;
    return propertyList ? OBModel::modelWithPropertyList(*propertyList) : nullptr;
}

inline Ref<String> text(const char* utf8) { return String::withUTF8(utf8); }
