/*
 * Pairs each selector with its C++ signature in one table and registers that table under two
 * names, the second time with one method added. A third, smaller protocol describes the counter
 * objects that cross the connection. defineRemoteTestProtocols has to run before a protocol is
 * looked up by name.
 */
#pragma once

// The protocols that the remote-messaging tests and their server program share.

#include "Baserik/RemoteMessaging/SRProtocol.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <vector>

inline constexpr const char* RemoteTestProtocolName = "RemoteTestProtocol";
inline constexpr const char* RemoteTestCounterProtocolName = "RemoteTestCounterProtocol";
// The served protocol plus an operation that the server's root object has but does not serve.
inline constexpr const char* RemoteTestWideProtocolName = "RemoteTestWideProtocol";

// Returns a fresh vector, so a caller can append to its copy without changing the base protocol.
inline std::vector<SRProtocol::MethodDescription> remoteTestMethods()
{
    using P = SRProtocol;
    // The selectors must match those that RemoteTestRoot registers. Where a second argument is
    // given, it names the protocol of the object that the method returns.
    return {
        P::method<Ref<String>(int, char)>("describeInt:char:"),
        P::method<bool(Ref<Object>)>("isNil:"),
        P::method<Ref<Array>(Ref<Array>)>("reversedStrings:"),
        P::method<Ref<Object>()>("counter", RemoteTestCounterProtocolName),
        P::method<Ref<Object>(Ref<Object>)>("echoCounter:", RemoteTestCounterProtocolName),
        P::method<int(Ref<Object>)>("incrementCounter:"),
        P::method<int()>("liveCounters"),
        P::method<void(Ref<String>, Ref<String>)>("failWithName:reason:"),
        P::onewayMethod<int>("noteValue:"),
        P::method<int()>("lastNotedValue"),
        P::method<int()>("refusedCalls"),
        P::method<void(Ref<Number>, Ref<String>)>("registerPort:forApplicationIdentifier:"),
        P::method<Ref<String>()>("registeredApplication"),
        P::method<int()>("quitWithoutAnswer"),
        P::method<int()>("peakResidentKilobytes"),
    };
}

// Defines the protocols once per process.
inline void defineRemoteTestProtocols()
{
    // The static initialiser runs its lambda on the first call; later calls find the value set and
    // define nothing again.
    static const bool defined = [] {
        SRProtocol::define(RemoteTestProtocolName, remoteTestMethods());
        SRProtocol::define(RemoteTestCounterProtocolName, {SRProtocol::method<int()>("increment")});
        auto wide = remoteTestMethods();
        wide.push_back(SRProtocol::method<int()>("notServed"));
        SRProtocol::define(RemoteTestWideProtocolName, wide);
        return true;
    }();
    (void)defined;
}
