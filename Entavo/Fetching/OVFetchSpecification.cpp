/*
 * Describes a fetch by entity name, qualifier and sort orderings, and answers the same question in
 * memory through evaluateWithObject. The qualifier exists in two views: the stored one, and the
 * one qualifier() builds on request with the minimum primary key in front. The default limit is
 * copied at construction, while the user defaults are read when fetchLimit or
 * setUsePrimKeyConfinement is called. A union holds a list of specifications and asks them in
 * turn.
 */
#include "Entavo/Fetching/OVFetchSpecification.h"

#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Baserik/Logging/SRDebugger.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"

#include <atomic>

DEFINE_CLASS(OVFetchSpecification, Object,
    c.archivable();
    c.keyAccessor("entityName", &OVFetchSpecification::entityName);
    c.keyAccessor("detailKey", &OVFetchSpecification::detailKey););
DEFINE_CLASS(OVUnionFetchSpecification, OVFetchSpecification,
    c.keyAccessor("fetchSpecifications", &OVUnionFetchSpecification::fetchSpecifications););

namespace {

// Copied into a specification when it is constructed, so a later change leaves existing ones as
// they are.
std::atomic<int32_t> defaultLimit{0};

// Makes a new string from the characters, so the specification does not share the caller's object;
// null stays null.
Ref<String> copied(const String* text)
{
    return text ? String::withCharacters(text->characters()) : nullptr;
}

// The one key-value qualifier on a plain key comparing with a number, else nil.
const OVKeyValueQualifier* expandableQualifier(const OVQualifier* qualifier)
{
    auto* keyValue = dynamic_cast<const OVKeyValueQualifier*>(qualifier);
    // The number test matters to expandedFetchSpecificationWithMargin, which dereferences the
    // value as a Number without testing it again.
    if (!keyValue || keyValue->isComplexKeyQualifier() || !as<Number>(keyValue->value().get()))
        return nullptr;
    return keyValue;
}

} // namespace

OVFetchSpecification::OVFetchSpecification() : sortOrderings_(Array::array()), fetchLimit_(defaultLimit) {}

// qualifier_ is declared before isExpandable_, so it is already filled when the expandable test
// reads the member; the parameter has been moved from by then. Missing sort orderings become an
// empty array, not null.
OVFetchSpecification::OVFetchSpecification(const String* entityName, Ref<OVQualifier> qualifier, const Array* sortOrderings,
    const String* detailKey, bool expandable)
    : entityName_(copied(entityName))
    , qualifier_(std::move(qualifier))
    , sortOrderings_(sortOrderings ? Array::withElements(sortOrderings->elements()) : Array::array())
    , isExpandable_(expandable && expandableQualifier(qualifier_.get()))
    , detailKey_(copied(detailKey))
    , fetchLimit_(defaultLimit)
{
}

Ref<OVFetchSpecification> OVFetchSpecification::fetchSpecificationWithEntityName(const String* entityName,
    Ref<OVQualifier> qualifier, const Array* sortOrderings, const String* detailKey, bool expandable)
{
    return make<OVFetchSpecification>(entityName, std::move(qualifier), sortOrderings, detailKey, expandable);
}

void OVFetchSpecification::setDefaultFetchLimit(int32_t limit) { defaultLimit = limit; }
int32_t OVFetchSpecification::defaultFetchLimit() { return defaultLimit; }

int32_t OVFetchSpecification::fetchLimit() const
{
    return UserDefaults::standardUserDefaults().boolForKey("FetchLimitEnabled"_key) ? fetchLimit_ : 0;
}

void OVFetchSpecification::setUsePrimKeyConfinement(bool flag)
{
    // Cleared first, so that turning the flag off, a missing default or a value of another type
    // leaves no minimum from an earlier call.
    minPrimaryKey_ = nullptr;
    if (!flag)
        return;
    auto value = UserDefaults::standardUserDefaults().objectForKey("PrimKeyConfinement"_key);
    if (!value)
        return;
    if (auto number = as<Number>(value)) {
        minPrimaryKey_ = number;
        return;
    }
    SRDebugger::shared().log(*"the user default PrimKeyConfinement should be stored as an integer"_s);
    if (auto* text = as<String>(value.get()))
        minPrimaryKey_ = Number::numberWithLongLong(text->longLongValue());
}

Ref<OVQualifier> OVFetchSpecification::qualifier() const
{
    if (!minPrimaryKey_)
        return qualifier_;
    SRDebugger::shared().log(*String::format("Fetching %@ using _minPrimaryKey %@ ...", entityName_, minPrimaryKey_));
    Ref<OVQualifier> confinement = make<OVKeyValueQualifier>("txobjectId"_s, Selector("isGreaterThan:"), minPrimaryKey_);
    if (!qualifier_)
        return confinement;
    // A stored conjunction is flattened: A and B with the minimum 500 give txobjectId > 500, A, B
    // in one list instead of a nested conjunction. qualifier_ itself is not changed.
    Array::Elements parts{confinement};
    if (auto* conjunction = dynamic_cast<const OVAndQualifier*>(qualifier_.get()))
        parts.insert(parts.end(), conjunction->qualifiers()->begin(), conjunction->qualifiers()->end());
    else
        parts.push_back(qualifier_);
    return OVAndQualifier::qualifierWithQualifierArray(*Array::withElements(std::move(parts)));
}

bool OVFetchSpecification::evaluateWithObject(Object* object) const
{
    if (!object || !entityName_)
        return false;
    auto* entity = as<OVEntity>(object->valueForKey("entity"_key).get());
    if (!entity || !entity->isKindOfEntityNamed(*entityName_))
        return false;
    // Tests the stored qualifier, so the minimum primary key takes no part in the in-memory
    // answer.
    return !qualifier_ || qualifier_->evaluateWithObject(object);
}

Ref<OVFetchSpecification> OVFetchSpecification::expandedFetchSpecificationWithMargin(uint32_t margin, Range* range) const
{
    const OVKeyValueQualifier* keyValue = isExpandable_ ? expandableQualifier(qualifier_.get()) : nullptr;
    if (!keyValue)
        return nullptr;
    long long value = as<Number>(keyValue->value().get())->longLongValue();
    // With value 50 and margin 20 the bounds are 30 and 70 and the range is {30, 40}; with value 5
    // they are 0 and 25 and the range is {0, 25}.
    long long low = std::max(0LL, value - static_cast<long long>(margin));
    long long high = value + static_cast<long long>(margin);
    auto conditions = Array::withObjects({
        make<OVKeyValueQualifier>(keyValue->key(), Selector("isGreaterThanOrEqualTo:"), Number::numberWithLongLong(low)),
        make<OVKeyValueQualifier>(keyValue->key(), Selector("isLessThanOrEqualTo:"), Number::numberWithLongLong(high)),
    });
    if (range)
        *range = Range{static_cast<size_t>(low), static_cast<size_t>(high - low)};
    // Entity and sort orderings are carried over; the detail key is not, and the limit starts from
    // the default again.
    return fetchSpecificationWithEntityName(entityName_.get(), OVAndQualifier::qualifierWithQualifierArray(*conditions),
        sortOrderings_.get());
}

Ref<String> OVFetchSpecification::description() const
{
    return String::format("<Entity: %@ Qualifier: %@>", entityName_, qualifier_);
}

void OVFetchSpecification::encodeWithArchiver(SRArchiver& archiver) const
{
    auto dictionary = MutableDictionary::dictionary();
    if (entityName_)
        dictionary->setObjectForKey(entityName_.get(), "entityName");
    if (detailKey_)
        dictionary->setObjectForKey(detailKey_.get(), "detailKey");
    archiver.encodeObject(dictionary);
}

void OVFetchSpecification::initWithArchiver(SRUnarchiver& unarchiver)
{
    // Anything but a dictionary leaves both names null. A key that was left out because its member
    // was null comes back as null.
    auto dictionary = as<Dictionary>(unarchiver.decodeObject());
    entityName_ = dictionary ? copied(as<String>(dictionary->objectForKey("entityName"))) : nullptr;
    detailKey_ = dictionary ? copied(as<String>(dictionary->objectForKey("detailKey"))) : nullptr;
}

// The base part is default-constructed and has no entity name, so a caller must recognise a union
// before it asks for one.
OVUnionFetchSpecification::OVUnionFetchSpecification(const Array& fetchSpecifications)
    : fetchSpecifications_(Array::withElements(fetchSpecifications.elements()))
{
}

Ref<OVUnionFetchSpecification> OVUnionFetchSpecification::fetchSpecificationWithFetchSpecifications(const Array& fetchSpecifications)
{
    return make<OVUnionFetchSpecification>(fetchSpecifications);
}

// Stops at the first member that accepts the object; an empty list accepts nothing. A union inside
// the list works too, as the call is virtual.
bool OVUnionFetchSpecification::evaluateWithObject(Object* object) const
{
    for (const auto& member : *fetchSpecifications_)
        if (auto* specification = as<OVFetchSpecification>(member.get()); specification && specification->evaluateWithObject(object))
            return true;
    return false;
}
