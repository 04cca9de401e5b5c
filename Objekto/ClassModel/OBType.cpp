/*
 * Turns a type name into a type object and lists the names a model offers. A type holds either
 * details, which make it a base type, or a weak link to a class, which makes it a class type. Base
 * type information is copied from the shared table before it is extended.
 */
#include "Objekto/ClassModel/OBType.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/MetaModel/TXBaseTypes.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(OBType, Object, );

namespace {

// The cast is unchecked, so the array must hold nothing but strings.
Ref<Array> sortedNames(const Array& names)
{
    return names.sortedArrayUsingComparator([](Object* left, Object* right) {
        return static_cast<String*>(left)->compare(*static_cast<String*>(right));
    });
}

} // namespace

OBType::OBType(const String& name, Ref<Dictionary> details)
    : name_(as<String>(name.copy()))
    , details_(std::move(details))
{
}

OBType::OBType(OBClass& destinationClass)
    : name_(destinationClass.name())
    , class_(&destinationClass)
{
}

Ref<OBType> OBType::typeWithName(const String& name, const OBModel* model)
{
    // The order decides on equal names: a model class named like a meta or base type is not
    // reached here. Without a model only those two kinds resolve.
    if (metaTypes().containsObject(&name))
        return make<OBType>(*OBClass::metaClassWithEntityName(name));
    if (auto info = infoForBaseType(name))
        return make<OBType>(name, info);
    auto destination = model ? model->classNamedAtAnyLevel(name) : nullptr;
    return destination ? make<OBType>(*destination) : nullptr;
}

Ref<Array> OBType::typesForModel(const OBModel& model)
{
    auto types = MutableArray::withArray(*sortedNames(*baseTypes()));
    // Keyed by name, so a name used at several levels is listed once.
    auto classes = MutableDictionary::dictionary();
    for (const auto& top : model.classes()) {
        classes->setObjectForKey(top.get(), *top->name());
        top->collectSubClasses(*classes);
    }
    auto classTypes = sortedNames(*classes->allKeys());
    SRLog("classTypes %@", classTypes);
    types->addObjectsFromArray(*classTypes);
    types->addObjectsFromArray(metaTypes());
    return types;
}

Ref<Array> OBType::baseTypes() { return TXBaseTypes::baseTypes(); }

const Array& OBType::metaTypes()
{
    static const Ref<Array> names = Array::withObjects({"_User_"_s});
    return *names;
}

Ref<MutableDictionary> OBType::infoForBaseType(const String& name)
{
    auto info = TXBaseTypes::infoForBaseType(name);
    if (!info)
        return nullptr;
    // The added key must not end up in the table's own entry, hence the copy.
    auto details = MutableDictionary::withDictionary(*info);
    details->setObjectForKey(as<String>(name.copy()).get(), "obmodelType");
    return details;
}
