#pragma once

#include "Baserik/tests/ServiceProcess.h"

#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Baserik/tests/SocketTestSupport.h"
#include "Entavo/ChangePropagation/OVUDPMultiThreading.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

// The change-ticket service program on a free port (without multicast), with the settings of the
// shared service proxies pointing at it while the test runs.
class TicketServiceFixture : public ::testing::Test {
protected:
    TicketServiceFixture()
        : host_("UDP_SERVICE_HOST", "127.0.0.1"_s), port_("UDP_SERVICE_PORT", Number::numberWithInt(service_.port()))
    {
    }

    static Ref<SRProxy> serviceProxy(bool recreate = false)
    {
        OVSharedServiceLock lock;
        return OVUDPMultiThreading::sharedProxyToUDPService(recreate);
    }

    // A proxy on a connection opened just now with its use counter at 0. A use with the recreate
    // flag that finds no connection leaves the counter past the limit, so the next use reopens.
    static Ref<SRProxy> freshServiceProxy()
    {
        serviceProxy(true);
        return serviceProxy(true);
    }

    ServiceProcess service_ {TICKET_SERVICE_PROGRAM, {"--multicast", "off"}};
    ScopedUserDefault host_;
    ScopedUserDefault port_;
};
