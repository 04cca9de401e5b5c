/*
 * Fetches a weighing by sending the text "10" through a remote forwarder and cutting the answering
 * telegram into fields at fixed positions. getWeightingDic opens a connection, asks and decodes
 * the bytes; weightingDicFromTelegram does the parsing without using any state of the controller,
 * so it also works on a telegram obtained elsewhere. Values enter the result in a fixed order, and
 * parsing stops at the first one that cannot be read.
 */
#include "Baserik/Devices/SRHarbourScaleController.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/CharacterSet.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"

DEFINE_CLASS(SRHarbourScaleController, Object);

namespace {

// The last field read ends at character 35, so this minimum keeps the field ranges below inside
// the text.
constexpr size_t TelegramLength = 58;

Ref<String> telegramField(const String& telegram, size_t location, size_t length)
{
    return telegram.substringWithRange(Range {location, length});
}

Ref<Dictionary> scaleError(const String& telegram)
{
    if (telegram.hasPrefix(*"E1"_s))
        return Dictionary::withEntries({{"message"_s, "Unter- oder Ueberlast der Waage"_s}, {"errorCode"_s, Ref<Object>(as<String>(telegram.copy()))}});
    if (telegram.hasPrefix(*"E2"_s))
        return Dictionary::withEntries({{"message"_s, "Fehler: kein Stillstand"_s}, {"errorCode"_s, Ref<Object>(as<String>(telegram.copy()))}});
    return nullptr;
}

} // namespace

const SRProtocol& udpForwarderProtocol()
{
    static const SRProtocol& protocol = SRProtocol::define("UDPForwarderProtocol", {
        SRProtocol::method<Ref<Data>(Ref<Data>)>("sendUDPRequest:"),
        SRProtocol::onewayMethod<Ref<Data>>("sendUDPCommand:"),
    });
    return protocol;
}

Ref<SRHarbourScaleController> SRHarbourScaleController::initWithHost(const String& host, int port)
{
    auto controller = make<SRHarbourScaleController>();
    controller->host_ = as<String>(host.copy());
    controller->port_ = port;
    return controller;
}

Ref<Dictionary> SRHarbourScaleController::getWeightingDic()
{
    Ref<SRConnection> connection = SRConnection::initWithPort(port_, *host_);
    SRLog("connection %@ to %@ port %d", connection, host_, port_);
    Ref<SRProxy> forwarder = connection ? connection->rootProxy() : nullptr;
    if (!forwarder)
        return nullptr;
    forwarder->setProtocolForProxy(&udpForwarderProtocol());
    Ref<Object> answer = forwarder->forwardInvocation(Selector("sendUDPRequest:"), {Data::withString("10")});
    auto* bytes = as<Data>(answer.get());
    Ref<String> telegram = bytes ? String::withData(*bytes, StringEncoding::UTF8) : nullptr;
    if (!telegram)
        return nullptr;
    SRLog("string: %@", telegram);
    return weightingDicFromTelegram(*telegram);
}

Ref<Dictionary> SRHarbourScaleController::weightingDicFromTelegram(const String& telegram)
{
    // Has to come before the length check: an error report shorter than 58 characters would
    // otherwise be dropped as an unexpected response.
    if (Ref<Dictionary> error = scaleError(telegram))
        return error;
    if (telegram.length() < TelegramLength) {
        SRLog("Unexpected response of length %d: %@", static_cast<int>(telegram.length()), &telegram);
        return nullptr;
    }
    // Offsets count from 0. One character lies between neighbouring fields, so characters 9, 25
    // and 33 are skipped unread.
    Ref<String> ident = telegramField(telegram, 3, 6);
    Ref<String> stamp = telegramField(telegram, 10, 15);
    Ref<String> weightText = telegramField(telegram, 26, 7);
    Ref<String> unit = telegramField(telegram, 34, 2);
    SRLog("uniqueIdent %@ timestamp %@ weightString %@ unitString %@", ident, stamp, weightText, unit);

    auto result = MutableDictionary::dictionary();
    result->setObjectForKey(ident.get(), "uniqueIdent");
    // Eight digits for day, month and year, a space and six digits for the time make up the 15
    // characters of the field.
    Ref<Date> timestamp = Date::dateWithStringCalendarFormat(*stamp, *"%d%m%Y %H%M%S"_s);
    if (!timestamp)
        return result;
    result->setObjectForKey(timestamp.get(), "timestamp");
    // The field has a fixed width, so padding is trimmed first: "  12.50" becomes "12.50" and is
    // stored as 12.5. Text that is no number leaves a dictionary with uniqueIdent and timestamp
    // but neither weight nor unit.
    Ref<DecimalNumber> weight = DecimalNumber::decimalNumberWithString(*weightText->stringByTrimmingCharactersInSet(*CharacterSet::whitespaceCharacterSet()));
    if (weight->isNotANumber())
        return result;
    result->setObjectForKey(Number::numberWithDouble(weight->doubleValue()).get(), "weight");
    result->setObjectForKey(unit.get(), "unit");
    return result;
}
