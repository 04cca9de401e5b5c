// A measuring program for the live feed of a graph's values panel (the visible check
// tools/visible-check/walks/document-graph-values): connects to 127.0.0.1 on the port and sends each
// record with addRecord:, waiting for each call's answer, then prints "sent N".
//
//   MeasurementFeed PORT RECORD...
//
// A record is "name=number,name=number"; a value that is no number is sent as text.

#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Docuvane/Desktop/SDMFunctionGraph2DKeyValueController.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <sstream>
#include <string>

namespace {

Ref<Dictionary> recordOf(const std::string& text)
{
    auto record = MutableDictionary::dictionary();
    std::istringstream fields(text);
    for (std::string field; std::getline(fields, field, ',');) {
        const size_t equals = field.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string value = field.substr(equals + 1);
        double number = 0;
        auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), number);
        Ref<Object> entry = failure == std::errc() && end == value.data() + value.size() ? Ref<Object>(Number::numberWithDouble(number))
                                                                                           : Ref<Object>(String::withUTF8(value));
        record->setObjectForKey(entry.get(), field.substr(0, equals));
    }
    return record;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: MeasurementFeed PORT RECORD...\n");
        return 2;
    }
    try {
        Ref<SRConnection> connection = SRConnection::initWithPort(std::atoi(argv[1]), *"127.0.0.1"_s);
        Ref<SRProxy> root = connection ? connection->rootProxy() : nullptr;
        if (!root) {
            std::fprintf(stderr, "MeasurementFeed: no live feed on port %s\n", argv[1]);
            return 1;
        }
        root->setProtocolForProxy(&SDMFunctionGraph2DKeyValueController::liveFeedProtocol());
        for (int index = 2; index < argc; ++index) {
            root->forwardInvocation(Selector("addRecord:"), {recordOf(argv[index])});
            std::printf("sent %d\n", index - 1);
            std::fflush(stdout);
        }
        connection->closeClientConnection();
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "MeasurementFeed: %s\n", exception.what());
        return 1;
    }
    return 0;
}
