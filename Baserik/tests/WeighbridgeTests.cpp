/*
 * Checks how a scale controller fetches a telegram from a forwarding service and turns it into a
 * dictionary. The network tests put a fake forwarder behind a loopback server, let a client ask it
 * and look at both the result and the recorded requests. The last test hands telegrams straight to
 * the parser, without a server.
 */
#include "Baserik/Devices/SRHarbourScaleController.h"
#include "Baserik/RemoteMessaging/SRProtocol.h"
#include "CompactRendering.h"
#include "LogCapture.h"
#include "Platform/Core/tests/RefusingPort.h"
#include "SocketTestSupport.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"

#include <gtest/gtest.h>

#include <optional>

// The forwarding service of a weighbridge: answers each request with the telegram it is given.
class WeighbridgeFakeForwarder : public Object {
    OBJECT_CLASS(WeighbridgeFakeForwarder)
public:
    Ref<Data> sendUDPRequest(Ref<Data> request)
    {
        requests.push_back(request ? std::string(request->view()) : "(nil)");
        // An unset telegram gives a null answer, which is not the same as an empty one.
        return telegram ? Data::withString(*telegram) : nullptr;
    }
    void sendUDPCommand(Ref<Data>) {}

    std::optional<std::string> telegram;
    std::vector<std::string> requests;
};

DEFINE_CLASS(WeighbridgeFakeForwarder, Object,
    c.method("sendUDPRequest:", &WeighbridgeFakeForwarder::sendUDPRequest);
    c.method("sendUDPCommand:", &WeighbridgeFakeForwarder::sendUDPCommand););

namespace {

// Identifier 000123, 5 March 2024 14:07:09, 12.50 kg, padded to 58 characters.
const std::string FullTelegram = "ST,000123,05032024 140709,  12.50,kg,N,0000000000000000000";

// The result rendered with the timestamp as its clock time, which reads the same in every zone.
std::string renderedWeighing(const Dictionary* result)
{
    if (!result)
        return "nil";
    // The result is const, so the date is replaced by text in a copy. Without a timestamp the copy
    // is rendered as it is.
    auto copy = MutableDictionary::withDictionary(*result);
    if (auto* date = as<Date>(result->objectForKey(*"timestamp"_s)))
        copy->setObjectForKey(date->descriptionWithCalendarFormat(*"%Y-%m-%d %H:%M:%S"_s).get(), "timestamp");
    return render(copy.get());
}

class Weighbridge : public ::testing::Test {
protected:
    Ref<Dictionary> weighingWith(std::optional<std::string> telegram)
    {
        // Set before the server starts, so that the first request already finds its answer. The
        // fixture keeps the forwarder, so its requests can still be read once the server is gone.
        forwarder->telegram = std::move(telegram);
        LoopbackRootServer server(forwarder, udpForwarderProtocol());
        Ref<Dictionary> result;
        runClient([&] { result = SRHarbourScaleController::initWithHost(*"127.0.0.1"_s, server.port())->getWeightingDic(); });
        return result;
    }

    LogCapture log;
    Ref<WeighbridgeFakeForwarder> forwarder = make<WeighbridgeFakeForwarder>();
};

TEST_F(Weighbridge, OverloadTelegramGivesTheScalesMessage)
{
    Ref<Dictionary> result = weighingWith("E1");
    EXPECT_EQ(render(result.get()), R"({message:"Unter- oder Ueberlast der Waage",errorCode:"E1"})");
    EXPECT_EQ(forwarder->requests, std::vector<std::string> {"10"});
}

TEST_F(Weighbridge, FullTelegramGivesFourEntries)
{
    // The length matters: the same telegram one character shorter is rejected, as the table below
    // shows.
    ASSERT_EQ(FullTelegram.size(), 58u);
    Ref<Dictionary> result = weighingWith(FullTelegram);
    EXPECT_EQ(renderedWeighing(result.get()), R"({uniqueIdent:"000123",timestamp:"2024-03-05 14:07:09",weight:d:12.5,unit:"kg"})");
    EXPECT_TRUE(log.contains("string: " + FullTelegram));
}

TEST_F(Weighbridge, NoAnswerOrNoServiceGivesNil)
{
    EXPECT_EQ(weighingWith(std::nullopt), nullptr);
    RefusingPort refusing;
    // Starts out non-null, so that the null expected below can only come from the call.
    Ref<Dictionary> result = make<Dictionary>();
    runClient([&] { result = SRHarbourScaleController::initWithHost(*"127.0.0.1"_s, refusing.port())->getWeightingDic(); });
    EXPECT_EQ(result, nullptr);
}

TEST(WeighbridgeTelegram, FieldsAreReadUntilTheFirstThatCannotBe)
{
    LogCapture log;
    struct Case {
        const char* name;
        std::string telegram;
        const char* expected;
    };
    // The fields are read in the order identifier, timestamp, weight, unit, and reading stops at
    // the first bad one. With day 35 only the identifier is left although "12.50" would be
    // readable; with the weight "ab.cd" the unit is missing too.
    const Case cases[] = {
        {"stillstand error", "E2 something", R"({message:"Fehler: kein Stillstand",errorCode:"E2 something"})"},
        {"57 characters", FullTelegram.substr(0, 57), "nil"},
        {"unreadable date", "ST,000123,35132024 140709,  12.50,kg,N,0000000000000000000", R"({uniqueIdent:"000123"})"},
        {"unreadable weight", "ST,000123,05032024 140709,  ab.cd,kg,N,0000000000000000000",
            R"({uniqueIdent:"000123",timestamp:"2024-03-05 14:07:09"})"},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        Ref<Dictionary> result = SRHarbourScaleController::weightingDicFromTelegram(*String::withUTF8(example.telegram));
        EXPECT_EQ(renderedWeighing(result.get()), example.expected);
    }
    // A telegram of the wrong length gives no result, but its length and text are logged.
    EXPECT_TRUE(log.contains("Unexpected response of length 57: " + FullTelegram.substr(0, 57)));
}

} // namespace
