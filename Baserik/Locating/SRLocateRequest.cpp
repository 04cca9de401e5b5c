/*
 * Describes a search for an address by street, zip, city and country code, and turns the server's
 * answer into an SRLocateResponse. The exchange itself is inherited from LocateRequestExchange,
 * which calls back into templateName and responseFromAnswerText; the address parts are offered by
 * key through ownValueForKey. One server kind shared by the whole process decides which classes
 * the two create functions instantiate. Archiving covers the four address texts, and copying goes
 * through the archive.
 */
#include "Baserik/Locating/SRLocateRequest.h"

#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Baserik/Locating/SRLocateResponse.h"
#include "Baserik/Locating/SRLocateReverseRequest.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/MapServices/PTVResponseExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <atomic>

DEFINE_CLASS(SRLocateRequest, Object,
    c.archivable();
    c.method("readCompleted:", &SRLocateRequest::readCompleted);
    c.keyAccessor("locateResponse", &SRLocateRequest::locateResponse););

namespace {

// Kind 1, the initial one, makes the create functions look up the VIZ classes by name; every other
// kind gives the classes named in this code. Atomic, as it may be set and read on different
// threads.
std::atomic<int32_t> locateServerKind {1};

Ref<String> copiedLocateText(const String* text) { return text ? as<String>(text->copy()) : nullptr; }

// The street without its last blank-separated word, and that word; both the whole street when it
// has no blank.
std::pair<Ref<String>, Ref<String>> streetAndHouseNumber(const Ref<String>& street)
{
    if (!street)
        return {nullptr, nullptr};
    // Splits at the last blank: "Main Street 12" gives "Main Street" and "12", but "Main Street 12
    // a" gives "Main Street 12" and "a".
    size_t blank = street->characters().rfind(u' ');
    if (blank == std::u16string::npos)
        return {street, street};
    return {street->substringToIndex(blank), street->substringFromIndex(blank + 1)};
}

} // namespace

SRLocateRequest::SRLocateRequest() = default;

SRLocateRequest::~SRLocateRequest() = default;

void SRLocateRequest::setLocateServer(int32_t kind) { locateServerKind = kind; }

int32_t SRLocateRequest::locateServer() { return locateServerKind; }

void SRLocateRequest::setServerType(int32_t type)
{
    // Server types 0 and 3 stand for kinds 0 and 1. Any other type leaves the kind as it was.
    if (type == 0)
        locateServerKind = 0;
    else if (type == 3)
        locateServerKind = 1;
}

int32_t SRLocateRequest::serverType() { return locateServerKind != 0 ? 3 : 0; }

Ref<SRLocateRequest> SRLocateRequest::createLocateRequest()
{
    if (locateServerKind != 1) {
        SRLog("default");
        return make<SRLocateRequest>();
    }
    SRLog("SROSMLocateServer");
    // Found by name at run time, so this code does not depend on the class. The result is nil when
    // no such class is registered or it has no factory, and callers must be ready for that.
    const Class* engineClass = Class::named("VIZLocateRequest");
    return engineClass && engineClass->hasFactory() ? as<SRLocateRequest>(engineClass->createInstance()) : nullptr;
}

Ref<SRLocateReverseRequest> SRLocateRequest::createLocateReverseRequest()
{
    if (locateServerKind != 1)
        return make<SRLocateReverseRequest>();
    const Class* engineClass = Class::named("VIZLocateReverseRequest");
    return engineClass && engineClass->hasFactory() ? as<SRLocateReverseRequest>(engineClass->createInstance()) : nullptr;
}

// The copy carries what encodeWithArchiver writes, the four address texts, and not the response,
// the prepared request text or a host set by hand.
Ref<Object> SRLocateRequest::copy() const { return copyThroughArchive(*this); }

void SRLocateRequest::setStreet(const String* street)
{
    // An empty street is kept as nil, so searchString adds no empty part after a comma. The other
    // three setters keep an empty text as it is.
    street_ = street && street->length() > 0 ? copiedLocateText(street) : nullptr;
}

void SRLocateRequest::setZip(const String* zip) { zip_ = copiedLocateText(zip); }

void SRLocateRequest::setCity(const String* city) { city_ = copiedLocateText(city); }

void SRLocateRequest::setCountryCode(const String* countryCode) { countryCode_ = copiedLocateText(countryCode); }

Ref<String> SRLocateRequest::searchString() const
{
    auto parts = MutableArray::array();
    // The country code counts only together with zip and city. "D", "12345", "Town" and the street
    // "Main Street 1" give "D 12345 Town, Main Street 1"; without the zip the code is dropped and
    // "Town, Main Street 1" remains.
    if (countryCode_ && zip_ && city_)
        parts->addObject(String::format("%@ %@ %@", countryCode_, zip_, city_).get());
    else if (zip_)
        parts->addObject(city_ ? String::format("%@ %@", zip_, city_).get() : zip_.get());
    else if (city_)
        parts->addObject(city_.get());
    if (street_)
        parts->addObject(street_.get());
    return parts->componentsJoinedByString(*", "_s);
}

Ref<String> SRLocateRequest::templateName() const { return "eLocateRequest"_s; }

Ref<Object> SRLocateRequest::ownValueForKey(const String& key)
{
    if (key.isEqualToASCII("searchString"))
        return searchString();
    if (key.isEqualToASCII("street"))
        return streetAndHouseNumber(street_).first;
    if (key.isEqualToASCII("houseNumber"))
        return streetAndHouseNumber(street_).second;
    if (key.isEqualToASCII("zip"))
        return zip_;
    if (key.isEqualToASCII("city"))
        return city_;
    // The fallback "D" exists only for this lookup; countryCode_ stays nil, and so searchString
    // and the archive do not see it.
    if (key.isEqualToASCII("countryCode"))
        return countryCode_ ? countryCode_ : "D"_s;
    return nullptr;
}

Ref<SRLocateResponse> SRLocateRequest::executeRequest() { return as<SRLocateResponse>(runWaitingExchange()); }

Ref<SRLocateResponse> SRLocateRequest::locateResponse() const { return as<SRLocateResponse>(response_); }

Ref<LocateResponseContents> SRLocateRequest::responseFromAnswerText(const String* text) const
{
    // A response is made even without a text; it then holds no scanned results and a nil XML
    // string. A response that is not nil therefore does not prove that the server sent an answer.
    auto response = make<SRLocateResponse>();
    if (text)
        scanLocateResponseString(*text, response.get());
    response->setXMLString(text);
    return response;
}

void SRLocateRequest::encodeWithArchiver(SRArchiver& archiver) const
{
    // The texts are written without keys, so their order is the format: initializeFromArchiver
    // must read them in the same order. Missing texts are encoded too, which keeps the later ones
    // in their places.
    for (const Ref<String>* text : {&street_, &zip_, &city_, &countryCode_})
        archiver.encodeObject(*text);
}

void SRLocateRequest::initializeFromArchiver(SRUnarchiver& unarchiver)
{
    // Sets the fields directly rather than through the setters, so no further copies are made.
    // Adding a field means extending both lists at the same position.
    for (Ref<String>* text : {&street_, &zip_, &city_, &countryCode_})
        *text = as<String>(unarchiver.decodeObject());
}
