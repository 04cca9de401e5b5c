/*
 * Supplies the values that the templates of the vehicle requests ask for by key. Each
 * ownValueForKey tries its own fields first and passes an unknown key to the session request,
 * which knows the session id and stands before the base request. Values derived from a date or
 * from file data are computed when the key is asked for, so the setters must have run before the
 * request is executed.
 */
#include "Linkomat/NavConcept/SRNavConceptVehicleRequests.h"

#include "Baserik/Data/SRDataExtension.h"
#include "Cryptava/Digests/NSDataSha1Encryption.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"

DEFINE_CLASS(SRNavConceptDestroySessionRequest, SRNavConceptSessionRequest);
DEFINE_CLASS(SRNavConceptGetCarsRequest, SRNavConceptSessionRequest);
DEFINE_CLASS(SRNavConceptGetWorkerRequest, SRNavConceptSessionRequest);
DEFINE_CLASS(SRNavConceptGetMinMaxPosRequest, SRNavConceptSessionRequest);
DEFINE_CLASS(SRNavConceptGetPosesRequest, SRNavConceptSessionRequest);
DEFINE_CLASS(SRNavConceptGetEventsRequest, SRNavConceptSessionRequest);
DEFINE_CLASS(SRNavConceptGetRoutesOverviewRequest, SRNavConceptSessionRequest);
DEFINE_CLASS(SRNavConceptSendMessageRequest, SRNavConceptSessionRequest);
DEFINE_CLASS(SRNavConceptSendFileRequest, SRNavConceptSessionRequest);

namespace {

// In characters: 32 Base64 characters carry 24 bytes, so 60 bytes become lines of 32, 32 and 16.
constexpr size_t EncodedDataLineLength = 32;

} // namespace

Ref<Object> SRNavConceptGetMinMaxPosRequest::ownValueForKey(const String& key)
{
    // The condition tests the optional, not the reference in it: a known key whose field was never
    // set answers nil here and does not reach the base class.
    if (auto value = fieldForKey(key, {{"vehicleIdent", vehicleIdent_}}))
        return *value;
    return SRNavConceptSessionRequest::ownValueForKey(key);
}

Ref<Object> SRNavConceptGetPosesRequest::ownValueForKey(const String& key)
{
    if (auto value = fieldForKey(key, {{"vehicleIdent", vehicleIdent_}, {"lastId", lastId_}}))
        return *value;
    return SRNavConceptSessionRequest::ownValueForKey(key);
}

Ref<Object> SRNavConceptGetEventsRequest::ownValueForKey(const String& key)
{
    if (auto value = fieldForKey(key, {{"vehicleIdent", vehicleIdent_}, {"lastId", lastId_}}))
        return *value;
    return SRNavConceptSessionRequest::ownValueForKey(key);
}

// Keeps the caller's object, unlike the text setters, which copy.
void SRNavConceptGetRoutesOverviewRequest::setDate(Date* date) { date_ = date; }

Ref<Object> SRNavConceptGetRoutesOverviewRequest::ownValueForKey(const String& key)
{
    // The time is literal text in the format, so only the day of the date counts: 2024-03-05 17:20
    // gives "2024-03-05T03:00:00". Without a date the key answers nil at once.
    if (key.isEqualToASCII("fromStamp"))
        return date_ ? date_->descriptionWithCalendarFormat(*"%Y-%m-%dT03:00:00"_s) : nullptr;
    if (auto value = fieldForKey(key, {{"vehicleIdent", vehicleIdent_}}))
        return *value;
    return SRNavConceptSessionRequest::ownValueForKey(key);
}

Ref<Object> SRNavConceptSendMessageRequest::ownValueForKey(const String& key)
{
    if (auto value = fieldForKey(key, {{"nc_vehicleIdent", vehicleIdent_}, {"message", message_}}))
        return *value;
    return SRNavConceptSessionRequest::ownValueForKey(key);
}

void SRNavConceptSendFileRequest::setFilename(const String* filename, const Data* data, const String* vehicleIdent)
{
    // All three fields are replaced together, and a null argument clears its field, so nothing of
    // an earlier file remains.
    filename_ = copied(filename);
    data_ = data ? as<Data>(data->copy()) : nullptr;
    vehicleIdent_ = copied(vehicleIdent);
}

Ref<Object> SRNavConceptSendFileRequest::ownValueForKey(const String& key)
{
    if (auto value = fieldForKey(key, {{"nc_vehicleIdent", vehicleIdent_}, {"filename", filename_}}))
        return *value;
    // Without data this key and the two below fall through to the base class; empty data still
    // answers, here with "0".
    if (data_ && key.isEqualToASCII("filesize"))
        return String::format("%d", static_cast<int>(data_->length()));
    if (data_ && key.isEqualToASCII("encodedData"))
        return base64EncodingWithLineLength(*data_, EncodedDataLineLength);
    // The digest covers the raw bytes, not their Base64 text.
    if (data_ && key.isEqualToASCII("crc"))
        return sha1String(*data_);
    return SRNavConceptSessionRequest::ownValueForKey(key);
}
