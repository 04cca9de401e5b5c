/*
 * Turns stored user defaults into usable socket limits and time-outs. The numeric getters go
 * through one check that accepts only finite values above zero; counts are then capped and cut to
 * whole numbers, and the multicast hop count is capped once more. Nothing is cached here, so a
 * caller that needs one steady value has to keep the answer.
 */
#include "Baserik/Sockets/SRSocketSettings.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <cmath>

namespace {

const Ref<String> serverBindAddressKey = "SRServerBindAddress"_s;
const Ref<String> maximumMessageLengthKey = "SRMaximumMessageLength"_s;
const Ref<String> idleTimeoutKey = "SRConnectionIdleTimeout"_s;
const Ref<String> frameTimeoutKey = "SRFrameTimeout"_s;
const Ref<String> connectionLimitKey = "SRServerConnectionLimit"_s;
const Ref<String> bytesInFlightLimitKey = "SRBytesInFlightLimit"_s;
const Ref<String> multicastTimeToLiveKey = "SRMulticastTimeToLive"_s;
const Ref<String> requestTimeoutKey = "SRRequestTimeout"_s;

// The setting as a positive number, given as a number or as a text; the fallback when it is
// missing, and (logged) when it is no positive number.
double positiveSetting(const String& key, double fallback)
{
    Ref<Object> value = UserDefaults::standardUserDefaults().objectForKey(key);
    if (!value)
        return fallback;
    // Stays 0 when the value is neither a number nor a text, so the check below turns such an
    // object down as well.
    double number = 0;
    if (auto* given = as<Number>(value.get()))
        number = given->doubleValue();
    else if (auto* text = as<String>(value.get()))
        number = text->doubleValue();
    // Infinity is above zero and needs the second test; NaN already fails the first.
    if (number > 0 && std::isfinite(number))
        return number;
    SRLog("The setting %@ is %@, not a positive number; %g applies", &key, value, fallback);
    return fallback;
}

size_t positiveCountSetting(const String& key, size_t fallback)
{
    // Beyond this a count means "without limit" anyway, and it still converts exactly.
    constexpr double largest = 1e15;
    // The cap comes before the cast, because a double too large for the target type has no defined
    // conversion. The cast drops the fraction, so 2.7 gives 2.
    return static_cast<size_t>(std::min(positiveSetting(key, static_cast<double>(fallback)), largest));
}

} // namespace

Ref<String> SRSocketSettings::serverBindAddress()
{
    auto address = UserDefaults::standardUserDefaults().stringForKey(*serverBindAddressKey);
    return address ? address : String::withUTF8(DefaultServerBindAddress);
}

size_t SRSocketSettings::maximumMessageLength() { return positiveCountSetting(*maximumMessageLengthKey, DefaultMaximumMessageLength); }
double SRSocketSettings::idleTimeout() { return positiveSetting(*idleTimeoutKey, DefaultIdleTimeout); }
double SRSocketSettings::frameTimeout() { return positiveSetting(*frameTimeoutKey, DefaultFrameTimeout); }
double SRSocketSettings::requestTimeout() { return positiveSetting(*requestTimeoutKey, DefaultRequestTimeout); }
size_t SRSocketSettings::connectionLimit() { return positiveCountSetting(*connectionLimitKey, DefaultConnectionLimit); }
size_t SRSocketSettings::bytesInFlightLimit() { return positiveCountSetting(*bytesInFlightLimitKey, DefaultBytesInFlightLimit); }

int SRSocketSettings::multicastTimeToLive()
{
    // Capped while still a size_t, so that narrowing to int cannot overflow: 1000 gives 255.
    return static_cast<int>(std::min(positiveCountSetting(*multicastTimeToLiveKey, DefaultMulticastTimeToLive), size_t(255)));
}
