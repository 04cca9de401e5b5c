/*
 * Tells base, meta and class types apart and finds or creates their rows. The instance tests rest
 * on "classId" and on whether the name is in the tables inherited from TXBaseTypes. The static
 * methods work on an editing context: one looks up the type row of a class, the other adds the
 * base and meta rows that are still absent, so it can be run again on a filled database.
 */
#include "Entavo/MetaObjects/TXType.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(TXType, TXBase,
    c.keyAccessor("isBaseType", &TXType::isBaseType);
    c.keyAccessor("isBaseOrMetaType", &TXType::isBaseOrMetaType););

namespace {

Ref<OVQualifier> typesOfClassQualifier(Object* classId)
{
    return OVKeyValueQualifier::qualifierWithKey(*"classId"_s, Selector("isEqualTo:"), classId);
}

} // namespace

bool TXType::isBaseType() const
{
    auto name = text("name"_key);
    // A class may bear the name of a base type; the "classId" test keeps its type row from passing
    // as that base type.
    return !value("classId"_key) && name && baseTypes()->containsObject(name.get());
}

bool TXType::isBaseOrMetaType() const
{
    auto name = text("name"_key);
    return isBaseType() || (name && metaTypes().containsObject(name.get()));
}

Ref<Dictionary> TXType::infoForBaseType() const
{
    // isBaseType() holds only for a row with a name, so the text can be dereferenced here.
    return isBaseType() ? infoForBaseType(*text("name"_key)) : nullptr;
}

Ref<OVObject> TXType::typeForClass(OVObject& txclass, OVEditingContext& context)
{
    auto classId = txclass.valueForKey("txclassId"_key);
    if (!classId)
        return nullptr;
    auto entityName = "TXType"_s;
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(entityName.get(),
        typesOfClassQualifier(classId.get()), nullptr);
    // Asked before the fetch, so a row the context already holds is answered without one. If
    // several match, the last is taken, here and below.
    auto inContext = context.objectsInContextWithFetchSpecification(*specification);
    if (inContext && inContext->count())
        return Ref<OVObject>(as<OVObject>(inContext->lastObject()));
    auto fetched = fetchRows(context, "TXType", typesOfClassQualifier(classId.get()));
    return fetched->count() ? Ref<OVObject>(as<OVObject>(fetched->lastObject())) : nullptr;
}

void TXType::createBaseAndMetaTypesInEditingContext(OVEditingContext& context)
{
    auto existing = fetchRows(context, "TXType", OVKeyIsNullQualifier::qualifierWithKey(*"classId"_s));
    // Without a name array nothing counts as present and each wanted name is inserted.
    auto names = as<Array>(existing->valueForKey("name"_key));
    auto wanted = MutableArray::array();
    wanted->addObjectsFromArray(*baseTypes());
    wanted->addObjectsFromArray(metaTypes());
    for (const auto& name : *wanted) {
        if (names && names->containsObject(name.get()))
            continue;
        auto row = insertRow(context, "TXType");
        // A refused insert ends the run; rows added before it stay in the context, and a later
        // call adds the rest.
        if (!row)
            return;
        row->takeValueForKey(name.get(), &"name"_key);
        // The same identity in every database, so that properties imported from another database
        // find their base type there instead of bringing a second one.
        row->forceValue(name.get(), &"identification"_key);
    }
}
