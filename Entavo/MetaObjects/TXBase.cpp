/*
 * Supplies what the meta rows share: an identification given at insertion, tolerant reads of their
 * own values, and helpers that fetch or insert rows by entity name. The reads build on value(),
 * which turns unknown keys and the null value into nil, so text(), integer() and rows() need no
 * error handling of their own. The fetch and insert helpers treat an entity missing from the model
 * as an ordinary case.
 */
#include "Entavo/MetaObjects/TXBase.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/CharacterSet.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

DEFINE_CLASS(TXBase, OVObject);

DEFINE_NOTIFICATION_NAME(TXPropertyRowsDidChangeNotification);

void TXBase::postPropertyRowsDidChange()
{
    // The context is the notification's object, by which observers select it; a row outside a
    // context has nobody to address.
    if (OVEditingContext* context = editingContext())
        NotificationCenter::defaultCenter().postNotificationName(TXPropertyRowsDidChangeNotification, context);
}

void TXBase::awakeFromInsertionInEditingContext(OVEditingContext& context)
{
    OVObject::awakeFromInsertionInEditingContext(context);
    // The identity is the row's own, whoever inserts it: no right or rule may refuse it.
    if (!text("identification"_key))
        forceValue(newIdentification().get(), &"identification"_key);
}

Ref<Object> TXBase::codeTextToStore(Object* value)
{
    static const Ref<CharacterSet> visible = CharacterSet::whitespaceAndNewlineCharacterSet()->invertedSet();
    auto* text = as<String>(value);
    // Only blank texts become nil: " \n" is dropped, while " x " is stored whole with its spaces.
    // A value that is no String passes through unchanged.
    return text && text->rangeOfCharacterFromSet(*visible).length == 0 ? nullptr : Ref<Object>(value);
}

Ref<String> TXBase::newIdentification()
{
    return ProcessInfo::processInfo().globallyUniqueString()->stringByReplacingOccurrencesOfString(*"_"_s, *"Y"_s);
}

Ref<Array> TXBase::fetchRows(OVEditingContext& context, const char* entityName, Ref<OVQualifier> qualifier,
    const Array* sortOrderings)
{
    auto name = String::withUTF8(entityName);
    // Asked before fetching, so a model without the entity yields an empty list.
    if (!context.entityNamed(*name, false))
        return Array::array();
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(name.get(), std::move(qualifier), sortOrderings);
    auto found = context.objectsWithFetchSpecification(*specification, true);
    if (!found)
        return Array::array();
    // Inserted rows join the fetched ones unsorted.
    return sortOrderings ? sortedArrayUsingSortOrderings(*found, sortOrderings) : found;
}

Ref<OVObject> TXBase::insertRow(OVEditingContext& context, const char* entityName)
{
    auto entity = context.entityNamed(*String::withUTF8(entityName), false);
    auto row = entity ? context.createObjectForEntity(entity.get()) : nullptr;
    // Creation and insertion can each fail; a row the context refuses is not handed out.
    if (!row || !context.insertObject(*row))
        return nullptr;
    return row;
}

Ref<Object> TXBase::value(const String& key) const
{
    // valueForKeyPath is not const, hence the cast. The key may be a path with several steps.
    auto* self = const_cast<TXBase*>(this);
    try {
        // Just the unknown key is turned into nil; any other exception reaches the caller.
        return nilForNull(self->valueForKeyPath(key));
    } catch (const UndefinedKeyException&) {
        return nullptr;
    }
}

Ref<String> TXBase::text(const String& key) const { return as<String>(value(key)); }

int32_t TXBase::integer(const String& key) const
{
    auto number = as<Number>(value(key));
    // A value of another type, such as a text, reads as 0 as well, so 0 does not prove that a
    // number is stored.
    return number ? number->intValue() : 0;
}

Ref<Array> TXBase::rows(const String& key) const
{
    auto list = as<Array>(value(key));
    return list ? list : Array::array();
}
