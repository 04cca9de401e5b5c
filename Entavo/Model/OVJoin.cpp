/*
 * Pairs two attributes through a factory that refuses an incomplete pair, which is why
 * propertyList can use both without a null test.
 */
#include "Entavo/Model/OVJoin.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

// Read by key, these give the attribute objects themselves, whereas propertyList stores the
// attributes' names under the same two keys.
DEFINE_CLASS(OVJoin, Object,
    c.keyAccessor("sourceAttribute", &OVJoin::sourceAttribute);
    c.keyAccessor("destinationAttribute", &OVJoin::destinationAttribute););

OVJoin::OVJoin(Ref<OVAttribute> sourceAttribute, Ref<OVAttribute> destinationAttribute)
    : sourceAttribute_(std::move(sourceAttribute))
    , destinationAttribute_(std::move(destinationAttribute))
{
}

Ref<OVJoin> OVJoin::joinWithSourceAttribute(OVAttribute* sourceAttribute, OVAttribute* destinationAttribute)
{
    if (!sourceAttribute || !destinationAttribute)
        return nullptr;
    return adopt(new OVJoin(sourceAttribute, destinationAttribute));
}

Ref<Dictionary> OVJoin::propertyList() const
{
    auto list = MutableDictionary::dictionary();
    if (const auto& name = sourceAttribute_->name())
        list->setObjectForKey(name.get(), "sourceAttribute");
    if (const auto& name = destinationAttribute_->name())
        list->setObjectForKey(name.get(), "destinationAttribute");
    return list;
}
