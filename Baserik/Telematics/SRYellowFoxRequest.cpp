/*
 * Asks a telematics web service for vehicle positions, tracks and driver times, and issues or
 * cancels tour orders, all by HTTP GET. A subclass builds the path with its query in
 * requestString; executeRequest in the base class sends it and returns the body as text. The
 * reading accessors call executeRequest, split the text into lines and fields by position, and
 * pack the values into dictionaries. All requests share one company ID, which has to be set before
 * a path is built, because each path reads it at that moment.
 */
#include "Baserik/Telematics/SRYellowFoxRequest.h"

#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Internet/HTTPExchange.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRMapPresentableDictionary.h"
#include "Baserik/Strings/URLExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <mutex>
#include <string_view>
#include <vector>

DEFINE_CLASS(SRYellowFoxRequest, Object);
// Reading this key, or one of the other result keys below, runs a whole request: the accessors
// call executeRequest each time and keep no answer.
DEFINE_CLASS(SRYellowFoxTracksVehicleRequest, SRYellowFoxRequest, c.keyAccessor("trackRecords", &SRYellowFoxTracksVehicleRequest::trackRecords););
DEFINE_CLASS(SRYellowFoxTrackVehicleRequest, SRYellowFoxRequest,
    c.keyAccessor("currentLocationDic", &SRYellowFoxTrackVehicleRequest::currentLocationDic););
DEFINE_CLASS(SRYellowFoxTrackVehiclesRequest, SRYellowFoxRequest,
    c.keyAccessor("currentLocationDics", &SRYellowFoxTrackVehiclesRequest::currentLocationDics););
DEFINE_CLASS(SRYellowFoxIssueTourEventRequest, SRYellowFoxRequest);
DEFINE_CLASS(SRYellowFoxCancelTourEventRequest, SRYellowFoxRequest);
DEFINE_CLASS(SRYellowFoxPollSteerTimeRequest, SRYellowFoxRequest, c.keyAccessor("infoDic", &SRYellowFoxPollSteerTimeRequest::infoDic););
// Its base is Object, so it does not inherit executeRequest from SRYellowFoxRequest.
DEFINE_CLASS(SRYellowFoxGenericRequest, Object, c.keyAccessor("requestString", &SRYellowFoxGenericRequest::requestString););

namespace {

// Used for tracks, group positions and the start of a shift. The request for a single vehicle gets
// its time in another form and passes its own format.
constexpr const char* TelematicsTimestampFormat = "%Y-%m-%d %H:%M:%S";

// The mutex guards the value: setter and getter both hold it, so a reference is never read while
// another thread replaces it.
struct CompanyIdentifier {
    std::mutex mutex;
    Ref<String> value;
};

CompanyIdentifier& companyIdentifier()
{
    // Created once, on first use, and never destroyed, so it stays usable for code that still runs
    // while the program shuts down.
    static auto* identifier = new CompanyIdentifier();
    return *identifier;
}

// The value as it stands in a query: its text, percent-encoded; the empty text for nil.
Ref<String> queryValue(const Object* value)
{
    // The description makes this work for numbers as well as strings. A nil value still leaves its
    // parameter in the query, only empty, as in "vehicle=&".
    Ref<String> text = value ? descriptionOf(value) : nullptr;
    return text ? urlEncodedQueryValue(*text) : String::string();
}

Ref<String> queryValue(const Ref<String>& value) { return queryValue(value.get()); }

// The path with the values of the account and key parameters replaced, for the log.
Ref<String> loggablePath(const String& path)
{
    std::string text = path.utf8();
    for (std::string_view parameter : {"company=", "import="}) {
        // The search goes on one character after the last hit, so a parameter whose value was just
        // replaced is not found again.
        for (size_t at = text.find(parameter); at != std::string::npos; at = text.find(parameter, at + 1)) {
            // Only a name right after "?" or "&" is a parameter of its own; the same letters at
            // the end of a longer name are passed over.
            if (at == 0 || (text[at - 1] != '?' && text[at - 1] != '&'))
                continue;
            size_t valueStart = at + parameter.size();
            // The value runs to the next "&" or to the end. This relies on queryValue having
            // escaped each "&" inside a value. "?company=12&vehicle=3" becomes
            // "?company=***&vehicle=3".
            size_t valueEnd = text.find('&', valueStart);
            text.replace(valueStart, (valueEnd == std::string::npos ? text.size() : valueEnd) - valueStart, "***");
        }
    }
    return String::withUTF8(text);
}

// There is no default host; executeRequest gives up when this is nil.
Ref<String> telematicsHost() { return settingString("SRYellowFoxRequest_HOST", nullptr); }

int telematicsPort() { return settingInteger("SRYellowFoxRequest_PORT", 80); }

Ref<String> driverTimesAccessKey() { return settingString("SRYellowFoxRequest_DRIVERTIMESKEY", "5DD28F06E0A69B85FEA9AE74E80927D9"); }

Ref<Array> linesOf(const String* answer, const char* separator)
{
    // Passing nil through lets callers test the lines once instead of testing the answer as well.
    return answer ? answer->componentsSeparatedByString(*String::withUTF8(separator)) : nullptr;
}

// Callers compare the field count with the highest index they need before they come here. The
// reference points to an object held by the array, so the array must outlive its use.
String& fieldAt(const Array& fields, size_t index) { return *static_cast<String*>(fields.objectAtIndex(index)); }

// The field without double quotes, carriage returns and line feeds.
Ref<String> cleanedField(const Array& fields, size_t index)
{
    std::u16string kept;
    for (char16_t character : fieldAt(fields, index).characters()) {
        if (character != u'"' && character != u'\r' && character != u'\n')
            kept += character;
    }
    return String::withCharacters(std::move(kept));
}

// A single-precision number from a field written with either decimal separator.
Ref<Number> decimalField(const String& field)
{
    // Turning each comma into a point makes "52,5" read as 52.5. The field must not contain
    // thousands separators.
    return Number::numberWithFloat(field.stringByReplacingOccurrencesOfString(*","_s, *"."_s)->floatValue());
}

Ref<Date> timestampField(const String& field, const char* format)
{
    // A field that does not fit the format gives nil, which callers use to skip a line or to cut
    // an entry list short.
    return Date::dateWithStringCalendarFormat(field, *String::withUTF8(format));
}

// The entries in order, up to the first missing value.
using TelematicsEntries = std::vector<std::pair<const char*, Ref<Object>>>;

// The order of the entries matters, because one missing value also drops everything listed after
// it. With timestamp, x, y and speed, a bad timestamp leaves the dictionary empty, while a missing
// speed would cost only the speed.
Ref<Dictionary> entriesUpToFirstMissing(const TelematicsEntries& entries)
{
    auto dictionary = MutableDictionary::dictionary();
    for (const auto& [key, value] : entries) {
        if (!value)
            break;
        dictionary->setObjectForKey(value.get(), key);
    }
    return dictionary;
}

// "street=..&" with "hnr=..&" split off when the last word has a number, "zipcode=..&" and
// "city=..&", each only when the order has that value.
Ref<String> orderAddressPart(const Dictionary& order)
{
    auto textOf = [&](const char* key) -> Ref<String> {
        Object* value = order.objectForKey(key);
        Ref<String> text = value ? descriptionOf(value) : nullptr;
        // An empty text counts as missing, so no parameter with an empty value is written for it.
        return text && text->length() > 0 ? text : nullptr;
    };
    // Each piece ends with "&", because the caller's format continues directly with "country="
    // after this part. An order without any address gives an empty part, and the query is still
    // well formed.
    auto part = MutableString::string();
    if (Ref<String> street = textOf("street")) {
        Ref<Array> words = street->componentsSeparatedByString(*" "_s);
        auto* lastWord = static_cast<String*>(words->lastObject());
        // At least two words are needed, so that a street consisting of a number alone keeps its
        // name. "Lange Gasse 7" becomes "street=Lange+Gasse&hnr=7&".
        if (words->count() >= 2 && lastWord->intValue() >= 1) {
            Ref<String> name = words->subarrayWithRange(Range {0, words->count() - 1})->componentsJoinedByString(*" "_s);
            part->appendFormat("street=%@&hnr=%@&", urlEncodedQueryValue(*name), urlEncodedQueryValue(*lastWord));
        } else {
            part->appendFormat("street=%@&", urlEncodedQueryValue(*street));
        }
    }
    if (Ref<String> zip = textOf("zip"))
        part->appendFormat("zipcode=%@&", urlEncodedQueryValue(*zip));
    if (Ref<String> city = textOf("city"))
        part->appendFormat("city=%@&", urlEncodedQueryValue(*city));
    return part;
}

} // namespace

void SRYellowFoxRequest::setCompanyID(const String* companyID)
{
    auto& identifier = companyIdentifier();
    std::lock_guard lock(identifier.mutex);
    // The copy keeps later changes to a mutable string of the caller out of the shared value.
    // Passing nil clears the ID, and paths built afterwards carry an empty "company=".
    identifier.value = companyID ? as<String>(companyID->copy()) : nullptr;
}

Ref<String> SRYellowFoxRequest::companyID()
{
    auto& identifier = companyIdentifier();
    std::lock_guard lock(identifier.mutex);
    // The returned reference is taken while the lock is held and keeps the string alive, even if
    // another thread sets a new ID right afterwards.
    return identifier.value;
}

// The fallback for a class that builds no path of its own: nil makes executeRequest return before
// it looks up the host.
Ref<String> SRYellowFoxRequest::requestString() const
{
    SRLog("Overwrite this in subclasses ...");
    return nullptr;
}

// Gives nil when there is no path, no host or no reply, so a caller cannot tell these cases apart
// by the result, only by the log.
Ref<String> SRYellowFoxRequest::executeRequest() const
{
    Ref<String> path = requestString();
    if (!path)
        return nullptr;
    // The path holds the company ID and, for driver times, the access key, so it goes to the log
    // only through loggablePath.
    SRLog("encodedRequestString: %@", loggablePath(*path));
    Ref<String> host = telematicsHost();
    if (!host) {
        SRLog("No telematics host is set (user default SRYellowFoxRequest_HOST)");
        return nullptr;
    }
    SRLog("Waiting for response ...");
    // An HTTP/1.0 server closes the connection after its answer unless asked to keep it open, so
    // the end of the stream marks the end of the answer. The empty line closes the request;
    // without it the server would wait for more headers.
    Ref<Data> reply = exchangeOverNewConnection(host.get(), telematicsPort(), *Data::withString("GET " + path->utf8() + " HTTP/1.0\r\n\r\n"),
        HTTPAnswerEnd::EndOfFile);
    if (!reply)
        return nullptr;
    SRLog("data %ld", static_cast<long>(reply->length()));
    // In ISO Latin 1 each byte stands for one character, so no byte in the answer can make the
    // decoding fail.
    return httpAnswerBody(*reply, StringEncoding::ISOLatin1);
}

SRYellowFoxGenericRequest::SRYellowFoxGenericRequest(String* string) : string_(string) { }

Ref<SRYellowFoxGenericRequest> SRYellowFoxGenericRequest::initWithString(String* string)
{
    return make<SRYellowFoxGenericRequest>(string);
}

SRYellowFoxTracksVehicleRequest::SRYellowFoxTracksVehicleRequest(const String* vehicleID, Date* date)
    : vehicleID_(vehicleID ? as<String>(vehicleID->copy()) : nullptr)
    , date_(date)
{
}

Ref<SRYellowFoxTracksVehicleRequest> SRYellowFoxTracksVehicleRequest::initWithVehicleID(const String* vehicleID, Date* date)
{
    return make<SRYellowFoxTracksVehicleRequest>(vehicleID, date);
}

Ref<String> SRYellowFoxTracksVehicleRequest::requestString() const
{
    // The same day fills both ends of the span: for 1 March 2024 the query has
    // start=20240301000000 and end=20240301235959. Without a date only the times of day remain in
    // it.
    Ref<String> day = date_ ? date_->descriptionWithCalendarFormat(*"%Y%m%d"_s) : String::string();
    return String::format("/rti/get_pos.php?company=%@&vehicle=%@&start=%@000000&end=%@235959&format=CSV", queryValue(companyID()),
        queryValue(vehicleID_), day, day);
}

// Gives an empty array when the request fails, unlike the other reading accessors, which give nil.
Ref<Array> SRYellowFoxTracksVehicleRequest::trackRecords() const
{
    auto records = MutableArray::array();
    Ref<String> answer = executeRequest();
    // Quotes are taken out of the whole answer at once, so the fields need no cleaning later.
    // Splitting at the line feed can leave a carriage return in the last field, but that field
    // lies behind the ones read here.
    Ref<Array> lines = answer ? linesOf(answer->stringByReplacingOccurrencesOfString(*"\""_s, *String::string()).get(), "\n") : nullptr;
    if (!lines)
        return records;
    // These keys pair up by position with the objects built in the loop, so both lists must keep
    // the same order. x comes from field 3 and y from field 2.
    auto keys = Array::withObjects({"x"_s, "y"_s, "date"_s});
    for (const Ref<Object>& line : *lines) {
        Ref<Array> fields = static_cast<String*>(line.get())->componentsSeparatedByString(*";"_s);
        // Skips short lines, among them the empty one after a final line feed.
        if (fields->count() <= 5)
            continue;
        Ref<Date> date = timestampField(fieldAt(*fields, 1), TelematicsTimestampFormat);
        // The timestamp also acts as a filter: a heading line has none in this field and is logged
        // and skipped like a damaged one.
        if (!date) {
            SRLog("uff %@", &fieldAt(*fields, 1));
            continue;
        }
        auto objects = Array::withObjects({Number::numberWithFloat(fieldAt(*fields, 3).floatValue()),
            Number::numberWithFloat(fieldAt(*fields, 2).floatValue()), date});
        records->addObject(SRMapPresentableDictionary::initWithObjects(*objects, *keys).get());
    }
    return records;
}

SRYellowFoxTrackVehicleRequest::SRYellowFoxTrackVehicleRequest(const String* vehicleID)
    : vehicleID_(vehicleID ? as<String>(vehicleID->copy()) : nullptr)
{
}

Ref<SRYellowFoxTrackVehicleRequest> SRYellowFoxTrackVehicleRequest::initWithVehicleID(const String* vehicleID)
{
    return make<SRYellowFoxTrackVehicleRequest>(vehicleID);
}

Ref<String> SRYellowFoxTrackVehicleRequest::requestString() const
{
    return String::format("/rti/get_pos.asp?company=%@&vehicle=%@&language=deu&gps=valid&mode=CSV", queryValue(companyID()),
        queryValue(vehicleID_));
}

Ref<Dictionary> SRYellowFoxTrackVehicleRequest::currentLocationDic() const
{
    Ref<String> answer = executeRequest();
    Ref<Array> lines = linesOf(answer.get(), "\r\n");
    // Exactly two parts are accepted, and only the second is read. A line break at the end of the
    // answer would add an empty third part and so give nil.
    if (!lines || lines->count() != 2)
        return nullptr;
    Ref<Array> fields = fieldAt(*lines, 1).componentsSeparatedByString(*"||"_s);
    // Field 10, the speed, is the highest one read below.
    if (fields->count() < 11)
        return nullptr;
    // Date and time come in two fields; "01.03.2024" and "12:30" are joined to "01.03.2024 12:30"
    // to fit the format in the next statement. If that does not parse, the result is an empty
    // dictionary, not nil.
    Ref<String> time = String::format("%@ %@", &fieldAt(*fields, 3), &fieldAt(*fields, 4));
    return entriesUpToFirstMissing({{"timestamp", timestampField(*time, "%d.%m.%Y %H:%M")}, {"x", decimalField(fieldAt(*fields, 5))},
        {"y", decimalField(fieldAt(*fields, 6))}, {"speed", decimalField(fieldAt(*fields, 10))}});
}

SRYellowFoxTrackVehiclesRequest::SRYellowFoxTrackVehiclesRequest(const String* groupID)
    : groupID_(groupID ? as<String>(groupID->copy()) : nullptr)
{
}

Ref<SRYellowFoxTrackVehiclesRequest> SRYellowFoxTrackVehiclesRequest::initWithGroupID(const String* groupID)
{
    return make<SRYellowFoxTrackVehiclesRequest>(groupID);
}

Ref<String> SRYellowFoxTrackVehiclesRequest::requestString() const
{
    return String::format("/rti/get_pos.php?company=%@&group=%@&language=deu&gps=valid&mode=CSV", queryValue(companyID()),
        queryValue(groupID_));
}

Ref<Array> SRYellowFoxTrackVehiclesRequest::currentLocationDics() const
{
    Ref<String> answer = executeRequest();
    Ref<Array> lines = linesOf(answer.get(), "\r\n");
    // Nil means that there was no usable answer. An answer whose further lines are all too short
    // gives an empty array instead.
    if (!lines || lines->count() < 2)
        return nullptr;
    auto positions = MutableArray::array();
    // Starts at 1 because the first line holds no position.
    for (size_t index = 1; index < lines->count(); ++index) {
        Ref<Array> fields = fieldAt(*lines, index).componentsSeparatedByString(*";"_s);
        if (fields->count() <= 10)
            continue;
        // Plate and driver come before the timestamp, so a vehicle whose time cannot be read still
        // appears with these, but without x, y and speed.
        TelematicsEntries entries {{"plate", cleanedField(*fields, 0)}};
        // Shorter lines are still accepted without a driver. Adding a nil entry here instead would
        // cut off everything after it.
        if (fields->count() > 15)
            entries.emplace_back("driverID", cleanedField(*fields, 15));
        entries.emplace_back("timestamp", timestampField(*cleanedField(*fields, 1), TelematicsTimestampFormat));
        entries.emplace_back("x", decimalField(*cleanedField(*fields, 3)));
        entries.emplace_back("y", decimalField(*cleanedField(*fields, 2)));
        entries.emplace_back("speed", decimalField(*cleanedField(*fields, 7)));
        Ref<Dictionary> position = entriesUpToFirstMissing(entries);
        positions->addObject(position.get());
    }
    return positions;
}

SRYellowFoxIssueTourEventRequest::SRYellowFoxIssueTourEventRequest(const String* vehicleID, Dictionary* orderDic)
    : vehicleID_(const_cast<String*>(vehicleID))
    , orderDic_(orderDic)
{
}

Ref<SRYellowFoxIssueTourEventRequest> SRYellowFoxIssueTourEventRequest::initWithVehicleID(const String* vehicleID, Dictionary* orderDic)
{
    return make<SRYellowFoxIssueTourEventRequest>(vehicleID, orderDic);
}

Ref<String> SRYellowFoxIssueTourEventRequest::requestString() const
{
    // The order is read only now, so changes made to the dictionary after the request was created
    // still count. A missing order is replaced by an empty one, which leaves the values empty
    // instead of failing.
    Ref<Dictionary> order = orderDic_ ? orderDic_ : Dictionary::dictionary();
    auto value = [&](const char* key) { return queryValue(order->objectForKey(key)); };
    // The placeholder before "country=" takes the address part, which brings its own "&" or is
    // empty. Latitude is filled from "y" and longitude from "x"; the arguments have to follow the
    // order of the placeholders.
    Ref<String> path = String::format(
        "/rti/do_order.asp?company=%@&vehicle=%@&textlayout=1&customorderid=%@&ordertext=%@&lat=%@&lon=%@&%@country=D&target_time=%@",
        queryValue(companyID()), queryValue(vehicleID_), value("customorderid"), value("orderText"), value("y"), value("x"),
        orderAddressPart(*order), value("timestampString"));
    SRLog("SRYellowFoxIssueTourEventRequest %@", loggablePath(*path));
    return path;
}

SRYellowFoxCancelTourEventRequest::SRYellowFoxCancelTourEventRequest(const String* vehicleID, Number* orderID)
    : vehicleID_(const_cast<String*>(vehicleID))
    , orderID_(orderID)
{
}

Ref<SRYellowFoxCancelTourEventRequest> SRYellowFoxCancelTourEventRequest::initWithVehicleID(const String* vehicleID, Number* orderID)
{
    return make<SRYellowFoxCancelTourEventRequest>(vehicleID, orderID);
}

Ref<String> SRYellowFoxCancelTourEventRequest::requestString() const
{
    // The number goes into the same parameter that the issuing request fills from the order's
    // "customorderid", so both must use the same one to mean the same order.
    return String::format("/rti/cancel_order.php?company=%@&vehicle=%@&customorderid=%@", queryValue(companyID()),
        queryValue(vehicleID_), queryValue(orderID_.get()));
}

SRYellowFoxPollSteerTimeRequest::SRYellowFoxPollSteerTimeRequest(const String* driverID)
    : driverID_(const_cast<String*>(driverID))
{
}

Ref<SRYellowFoxPollSteerTimeRequest> SRYellowFoxPollSteerTimeRequest::initWithDriverID(const String* driverID)
{
    return make<SRYellowFoxPollSteerTimeRequest>(driverID);
}

Ref<String> SRYellowFoxPollSteerTimeRequest::requestString() const
{
    // loggablePath finds the key by the name "import="; if this parameter is renamed, it has to be
    // renamed there too, or the key appears in the log.
    return String::format("/rti/get_d8_driver_time.php?company=%@&import=%@&driver=%@&format=CSV", queryValue(companyID()),
        queryValue(driverTimesAccessKey()), queryValue(driverID_));
}

Ref<Dictionary> SRYellowFoxPollSteerTimeRequest::infoDic() const
{
    Ref<String> answer = executeRequest();
    Ref<Array> lines = linesOf(answer.get(), "\r\n");
    if (!lines || lines->count() < 2)
        return nullptr;
    Ref<Array> fields = fieldAt(*lines, 1).componentsSeparatedByString(*";"_s);
    // Field 8, the start of the shift, is the highest one read below.
    if (fields->count() < 9)
        return nullptr;
    auto seconds = [&](size_t index) { return Number::numberWithInt(cleanedField(*fields, index)->intValue()); };
    // The driver ID is the one asked for, not one read from the answer; without it only the name
    // is returned. The start of the shift stands last, so an unreadable time there costs none of
    // the other values.
    return entriesUpToFirstMissing({{"driverName", cleanedField(*fields, 0)}, {"driverID", driverID_}, {"steerSeconds", seconds(2)},
        {"workSeconds", seconds(4)}, {"remainingSeconds", seconds(6)},
        {"shiftStart", timestampField(*cleanedField(*fields, 8), TelematicsTimestampFormat)}});
}
