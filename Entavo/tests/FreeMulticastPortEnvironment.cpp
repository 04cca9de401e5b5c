// Compiled into the test programs whose application contexts receive change-ticket datagrams: the
// receivers of one program listen on a UDP port free when it starts, never on the default 9933, so
// two test programs (or a test program and the application) on one machine do not meet there.

#include "Baserik/tests/ServiceProcess.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

namespace {

class FreeMulticastPortEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        UserDefaults::standardUserDefaults().setObjectForKey(Number::numberWithInt(freeDatagramPort()).get(), *String::withUTF8("UDP_MULTICAST_PORT"));
    }
};

const auto* freeMulticastPortEnvironment = ::testing::AddGlobalTestEnvironment(new FreeMulticastPortEnvironment);

} // namespace
