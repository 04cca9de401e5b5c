/*
 * Supplies the values that the templates of the order requests ask for by key. The add, change and
 * delete requests ask their tour object first and then the session request, which knows the
 * session and the time stamp; the list request computes its own values before turning there.
 */
#include "Linkomat/NavConcept/SRNavConceptOrderRequests.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"

DEFINE_CLASS(SRNavConceptItemAddOrderRequest, SRNavConceptSessionRequest);
DEFINE_CLASS(SRNavConceptItemChangeOrderRequest, SRNavConceptSessionRequest);
DEFINE_CLASS(SRNavConceptDeleteOrderRequest, SRNavConceptSessionRequest);
DEFINE_CLASS(SRNavConceptGetOrdersRequest, SRNavConceptSessionRequest);

namespace {

// The tour object's value for the key; nil when it has none or does not know the key.
Ref<Object> tourObjectValue(Object* tourObject, const String& key)
{
    if (!tourObject)
        return nullptr;
    // An unknown key raises an exception in the tour object; turning it into nil lets the lookup
    // go on in the base classes. Other exceptions pass through.
    try {
        return tourObject->valueForKey(key);
    } catch (const UndefinedKeyException&) {
        return nullptr;
    }
}

} // namespace

Ref<Object> SRNavConceptItemAddOrderRequest::ownValueForKey(const String& key)
{
    // A tour event with its own value for "sessionIdent" would hide that of the session.
    if (Ref<Object> value = tourObjectValue(tourEvent_.get(), key))
        return value;
    return SRNavConceptSessionRequest::ownValueForKey(key);
}

Ref<Object> SRNavConceptItemChangeOrderRequest::ownValueForKey(const String& key)
{
    if (Ref<Object> value = tourObjectValue(tour_.get(), key))
        return value;
    return SRNavConceptSessionRequest::ownValueForKey(key);
}

Ref<Object> SRNavConceptDeleteOrderRequest::ownValueForKey(const String& key)
{
    if (Ref<Object> value = tourObjectValue(tourEvent_.get(), key))
        return value;
    return SRNavConceptSessionRequest::ownValueForKey(key);
}

void SRNavConceptGetOrdersRequest::setLastLogID(Number* lastLogID) { lastLogID_ = lastLogID; }

Ref<Object> SRNavConceptGetOrdersRequest::ownValueForKey(const String& key)
{
    if (key.isEqualToASCII("lastLogTimestamp"))
        return Date::date()->dateByAddingYears(0, 0, -1, 0, 0, 0)->descriptionWithCalendarFormat(*"%Y-%m-%dT%H:%M:%S"_s);
    // A known key ends the lookup even when lastLogID_ is nil.
    if (auto value = fieldForKey(key, {{"lastLogID", lastLogID_}}))
        return *value;
    return SRNavConceptSessionRequest::ownValueForKey(key);
}
