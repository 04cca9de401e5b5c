/*
 * Rewrites the external types of a model's attributes into bare names that the type table can look
 * up. adaptExternalTypesOfModel visits each attribute of each entity; adaptExternalType renames
 * the type and uses the table's flags to decide which attribute fields receive the numbers that
 * splitTypeWithSizes parsed.
 */
#include "OVFrontBaseBundle/Types/FrontBaseTypes.h"

#include "Entavo/Model/OVModel.h"

#include <cstdlib>
#include <string>

namespace {

// "NAME(a)" or "NAME(a,b)": the name and the numbers; NO for a type without them.
bool splitTypeWithSizes(const std::string& type, std::string* name, long* first, long* second)
{
    size_t open = type.find('(');
    // An empty text has no parenthesis, so the first test keeps back() from being called on it.
    if (open == std::string::npos || type.back() != ')')
        return false;
    *name = type.substr(0, open);
    while (!name->empty() && name->back() == ' ')
        name->pop_back();
    char* end = nullptr;
    *first = std::strtol(type.c_str() + open + 1, &end, 10);
    *second = 0;
    // NUMERIC(10,2) stops at the comma with first 10 and then reads second 2; VARCHAR(40) stops at
    // the parenthesis and leaves second 0.
    if (*end == ',')
        *second = std::strtol(end + 1, &end, 10);
    return *end == ')' && !name->empty();
}

void adaptExternalType(OVAttribute& attribute)
{
    const Ref<String>& externalType = attribute.externalType();
    if (!externalType)
        return;
    if (externalType->uppercaseString()->isEqualToASCII("TEXT")) {
        attribute.setExternalType("CLOB"_s.get());
        return;
    }
    std::string name;
    long first = 0;
    long second = 0;
    if (!splitTypeWithSizes(externalType->utf8(), &name, &first, &second))
        return;
    auto typeName = String::withUTF8(name);
    attribute.setExternalType(typeName.get());
    if (FrontBaseTypes::hasPrecision(*typeName) && FrontBaseTypes::hasScale(*typeName)) {
        // Zero counts as not set, so a precision given in the model wins over the one in the name.
        if (attribute.precision() == 0)
            attribute.setPrecision(static_cast<uint16_t>(first));
        if (attribute.scale() == 0)
            attribute.setScale(static_cast<int16_t>(second));
    } else if (FrontBaseTypes::hasWidth(*typeName) && attribute.width() == 0) {
        attribute.setWidth(static_cast<uint32_t>(first));
    }
}

} // namespace

void FrontBaseTypes::adaptExternalTypesOfModel(OVModel& model)
{
    for (const auto& entity : model.entities())
        for (const auto& attribute : entity->attributes())
            adaptExternalType(*attribute);
}
