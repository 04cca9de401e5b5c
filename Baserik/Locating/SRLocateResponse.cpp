/*
 * Gathers the addresses, answer text and error of one locate exchange and judges from them whether
 * it succeeded. The shared base holds the state and its setters, while the two concrete answers
 * differ in their test of success and in what they archive. The reverse answer can also sort and
 * cut its addresses by the distance stored on each one, so those distances have to be set before
 * the closest ones are asked for.
 */
#include "Baserik/Locating/SRLocateResponse.h"

#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Locating/SRLocateResponseAddress.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Values/Value.h"

#include <algorithm>

DEFINE_CLASS(SRLocateResponse, Object,
    c.archivable();
    c.keyAccessor("errorMessage", &SRLocateResponse::errorMessage);
    c.keyAccessor("xmlString", &SRLocateResponse::xmlString);
    c.keyAccessor("location", &SRLocateResponse::location);
    c.keyAccessor("resultAddresses", &SRLocateResponse::resultAddresses);
    c.keyAccessor("requestSucceeded", &SRLocateResponse::requestSucceeded););

DEFINE_CLASS(SRLocateReverseResponse, Object,
    c.archivable();
    c.keyAccessor("errorMessage", &SRLocateReverseResponse::errorMessage);
    c.keyAccessor("xmlString", &SRLocateReverseResponse::xmlString);
    c.keyAccessor("location", &SRLocateReverseResponse::location);
    c.keyAccessor("resultAddresses", &SRLocateReverseResponse::resultAddresses);
    c.keyAccessor("requestSucceeded", &SRLocateReverseResponse::requestSucceeded);
    c.keyAccessor("closestResultAddresses", &SRLocateReverseResponse::closestResultAddresses););

LocateResponseContents::LocateResponseContents() = default;

LocateResponseContents::~LocateResponseContents() = default;

void LocateResponseContents::setErrorMessage(const String* message)
{
    errorMessage_ = message ? as<String>(message->copy()) : nullptr;
}

void LocateResponseContents::setXMLString(const String* text)
{
    xmlString_ = text ? as<String>(text->copy()) : nullptr;
    // Replaces an error set earlier. A later text does not clear it again; only
    // setErrorMessage(nullptr) does.
    if (!text)
        setErrorMessage("No response received!"_s.get());
}

void LocateResponseContents::addResultAddress(SRLocateResponseAddress* address)
{
    // Created on the first add, so readers must be ready for nil as well as for an empty array.
    if (!resultAddresses_)
        resultAddresses_ = MutableArray::array();
    resultAddresses_->addObject(address);
}

// An answer without error but with a nil or empty address list counts as failed.
bool SRLocateResponse::requestSucceeded() const { return !errorMessage_ && resultAddresses_ && resultAddresses_->count() > 0; }

void SRLocateResponse::encodeWithArchiver(SRArchiver& archiver) const
{
    archiver.encodeObject(errorMessage_);
    archiver.encodeObject(xmlString_);
    // Single precision keeps about seven digits: 8.123456789 comes back as roughly 8.123457.
    archiver.encodeFloat(static_cast<float>(location_.x));
    archiver.encodeFloat(static_cast<float>(location_.y));
    archiver.encodeObject(resultAddresses_);
}

void SRLocateResponse::initWithArchiver(SRUnarchiver& unarchiver)
{
    // Values carry no names in the archive, so the reads must follow the order of
    // encodeWithArchiver exactly.
    errorMessage_ = as<String>(unarchiver.decodeObject());
    xmlString_ = as<String>(unarchiver.decodeObject());
    float x = unarchiver.decodeFloat();
    float y = unarchiver.decodeFloat();
    location_ = Point {x, y};
    // A mutable array is built from the decoded one so that addResultAddress can go on appending.
    if (auto addresses = as<Array>(unarchiver.decodeObject()))
        resultAddresses_ = MutableArray::withArray(*addresses);
}

// Unlike SRLocateResponse, finding no address is still a success here.
bool SRLocateReverseResponse::requestSucceeded() const { return !errorMessage_; }

Ref<Array> SRLocateReverseResponse::closestResultAddresses() const
{
    // An empty array instead of nil lets reduceResultToClosestAddresses dereference the result
    // unchecked.
    if (!resultAddresses_)
        return Array::array();
    auto byDistance = Array::withObjects({SRSortOrdering::sortOrderingWithKey(*"distanceToSource"_s, true)});
    Ref<Array> sorted = sortedArrayUsingSortOrderings(*resultAddresses_, byDistance.get());
    // The minimum keeps the range inside the array: 7 addresses give 7, 35 give the first 20.
    return sorted->subarrayWithRange(Range {0, std::min(sorted->count(), ClosestAddressCount)});
}

void SRLocateReverseResponse::reduceResultToClosestAddresses()
{
    // The addresses beyond the limit are dropped for good, and a nil list becomes an empty one.
    resultAddresses_ = MutableArray::withArray(*closestResultAddresses());
}

void SRLocateReverseResponse::encodeWithArchiver(SRArchiver& archiver) const
{
    // Addresses come before the error, so this layout cannot be read by SRLocateResponse.
    archiver.encodeObject(resultAddresses_);
    archiver.encodeObject(errorMessage_);
}

void SRLocateReverseResponse::initializeFromArchiver(SRUnarchiver& unarchiver)
{
    // The object is decoded whether or not it is an array, which keeps the following read of the
    // error message in step.
    if (auto addresses = as<Array>(unarchiver.decodeObject()))
        resultAddresses_ = MutableArray::withArray(*addresses);
    errorMessage_ = as<String>(unarchiver.decodeObject());
}
