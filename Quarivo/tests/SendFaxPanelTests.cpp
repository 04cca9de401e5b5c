// The fax panel, loaded from its form in an offscreen window, sending to the fax service program on
// a free port: what reaches the server's spool, and what stops the panel before or at the server.

#include "Quarivo/Panels/SendFaxPanelController.h"
#include "Quarivo/tests/FormViewsTestSupport.h"
#include "Quarivo/tests/PanelsTestSupport.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Baserik/tests/StringTestSupport.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/TextField.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

TEST(SendFaxPanel, TheNumberSentIsTheDigitsOfPrefixAndTypedNumber)
{
    struct Case {
        const char* prefix;
        const char* typed;
        const char* sent;
    };
    // Everything but digits is dropped from both parts, and the digits in brackets stay: "0" with
    // "+49 (0)30 123-45" gives 0, 49, 0, 30, 123, 45. A prefix of "+" adds nothing. An empty typed
    // number still gives the prefix "0", so the result does not tell whether a number was typed.
    for (const Case& each : {Case {"0", "+49 (0)30 123-45", "04903012345"}, Case {"+", "030 1234", "0301234"}, Case {nullptr, "(030) 1234", "0301234"},
             Case {"", "phone: 12/34", "1234"}, Case {"0", "", "0"}}) {
        SCOPED_TRACE(std::string(each.prefix ? each.prefix : "(none)") + " " + each.typed);
        // A null prefix is a case of its own beside the empty one; both must leave the typed
        // digits as they are.
        Ref<String> prefix = each.prefix ? String::withUTF8(each.prefix) : nullptr;
        EXPECT_EQ(SendFaxPanelController::dialledNumber(prefix.get(), *String::withUTF8(each.typed))->utf8(), each.sent);
    }
}

Ref<Data> faxDocumentOf(const std::string& text) { return Data::withBytes(text.data(), text.size()); }

std::string spoolFileText(const std::filesystem::path& path)
{
    // The text serves as a key compared with the document sent, so it is read byte for byte. A
    // file that cannot be opened gives an empty text.
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

class SendFaxPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureQuarivo();
        // Without a port of the service the tests could not tell a failing panel from a failing
        // server, so they end here.
        ASSERT_NE(service.port(), 0);
        // Messages are collected in the order they come, which lets a test compare the whole list
        // and notice one too many.
        SRErrorManager::setOutputStep([this](const String& message) { told.push_back(message.utf8()); });
        panel = SendFaxPanelController::controller();
        ASSERT_TRUE(panel->mainWin() && panel->companyField() && panel->faxField()) << "the form SendFaxPanel has its outlets";
    }

    void TearDown() override
    {
        // The step captures this fixture, so it has to go before the fixture does.
        SRErrorManager::setOutputStep(nullptr);
        if (panel->mainWin())
            panel->mainWin()->orderOut(nullptr);
    }

    // Fills the fields as a person corrects them and presses Send.
    void send(const char* company, const char* number)
    {
        // Both fields are overwritten, also where the panel was opened with values, so what is
        // sent comes from these arguments.
        panel->companyField()->setStringValue(*String::withUTF8(company));
        panel->faxField()->setStringValue(*String::withUTF8(number));
        Button* sendButton = buttonTitled(*panel->mainWin()->contentView(), "Send");
        // A failed assertion leaves this helper but not the test that called it; the checks after
        // the call still run.
        ASSERT_TRUE(sendButton);
        sendButton->performClick(nullptr);
    }

    // The documents in the server's spool: the record's entries by PDF contents.
    std::map<std::string, std::map<std::string, std::string>> spooled() const
    {
        // The order in which a folder lists its files is not fixed, so the jobs are keyed by
        // contents. Two faxes with the same document would fall into one entry; tests that count
        // jobs need different texts.
        std::map<std::string, std::map<std::string, std::string>> jobs;
        const std::filesystem::path outgoing = service.folder() / "service" / "Outgoing";
        // Iterating a folder that does not exist would throw. A server that has spooled nothing
        // may have none, which counts as no jobs.
        if (!std::filesystem::exists(outgoing))
            return jobs;
        for (const auto& entry : std::filesystem::directory_iterator(outgoing)) {
            if (entry.path().extension() != ".pdf")
                continue;
            // The record lies beside its PDF under the same name, with another extension.
            std::filesystem::path recordPath = entry.path();
            recordPath.replace_extension(".plist");
            Ref<Object> read = PropertyList::propertyListFromString(*String::withUTF8(spoolFileText(recordPath)));
            auto* record = as<Dictionary>(read.get());
            // The entry is made before the record is checked, so a PDF without a readable record
            // shows up with no fields and fails the comparison, instead of going unnoticed.
            std::map<std::string, std::string>& fields = jobs[spoolFileText(entry.path())];
            if (!record)
                continue;
            // Values are compared by their descriptions, so a number and a text of the same digits
            // count as equal.
            for (const char* key : {"number", "email", "versatile"})
                fields[key] = descriptionOf(record->objectForKey(key))->utf8();
            // The time differs from run to run, so its presence alone is compared.
            fields["time"] = record->objectForKey("time") ? "set" : "missing";
        }
        return jobs;
    }

    bool panelIsShown() const { return panel->mainWin()->isVisible(); }

    // Declared before the defaults because the port's initializer asks the running service.
    // Members go in reverse order, so the defaults are restored before the service ends.
    ServiceProcess service {FAX_SERVICE_PROGRAM};
    ScopedUserDefault host {"FaxServer_IPADDRESS", "127.0.0.1"_s};
    ScopedUserDefault port {"FaxServer_PORT", Number::numberWithInt(service.port())};
    // This prefix stands before each number that reaches the server: "030 98 76" arrives as
    // 00309876.
    ScopedUserDefault prefix {"FaxServer_DIALPREFIX", "0"_s};
    Ref<SendFaxPanelController> panel;
    std::vector<std::string> told;
    const std::string offer = "%PDF-1.4 the offer";
};

TEST_F(SendFaxPanelTest, TheServerKeepsTheDocumentWithNumberAndAddress)
{
    {
        // The address is set for the first fax alone. The second is sent after this scope ends and
        // must arrive with an empty address and "versatile" 0.
        ScopedUserDefault email {"FaxServer_EMAIL", "office@example.org"_s};
        panel->setCompanyFaxNumberPdfData(text("Acme").get(), text("+49 (0)30 123-45").get(), faxDocumentOf(offer).get());
        ASSERT_TRUE(panelIsShown());
        EXPECT_EQ(panel->companyField()->stringValue()->utf8(), "Acme");
        send("Acme", "+49 (0)30 123-45");
        EXPECT_FALSE(panelIsShown()) << "sent: the panel goes";
    }
    const std::string invoice = "%PDF-1.7 the invoice";
    // The same panel is used again: a missing number has to empty the field, or the first fax's
    // number would still stand there.
    panel->setCompanyFaxNumberPdfData(text("Beta").get(), nullptr, faxDocumentOf(invoice).get());
    EXPECT_EQ(panel->faxField()->stringValue()->utf8(), "") << "no number given";
    send("Beta", "030 98 76");
    const std::map<std::string, std::map<std::string, std::string>> expected = {
        {offer, {{"number", "04903012345"}, {"email", "office@example.org"}, {"versatile", "1"}, {"time", "set"}}},
        {invoice, {{"number", "00309876"}, {"email", ""}, {"versatile", "0"}, {"time", "set"}}},
    };
    EXPECT_EQ(spooled(), expected);
    EXPECT_TRUE(told.empty());
}

TEST_F(SendFaxPanelTest, NothingIsSentWithoutCompanyNumberDataOrServer)
{
    const unsigned long beeps = Application::beepCount();
    // Without data the call beeps and leaves the fields alone, so the company given with it must
    // not appear.
    panel->setCompanyFaxNumberPdfData(text("Acme").get(), text("030 1234").get(), nullptr);
    EXPECT_FALSE(panelIsShown()) << "no data: no panel";
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_EQ(panel->companyField()->stringValue()->utf8(), "") << "and nothing else";
    EXPECT_FALSE(panel->pdfData());

    panel->setCompanyFaxNumberPdfData(nullptr, nullptr, faxDocumentOf(offer).get());
    // Each of these two leaves out one field, so each message can be traced to one check. Both
    // stop before the server and leave the panel open for correction.
    send("", "030 1234");
    send("Acme", "");
    EXPECT_EQ(told, (std::vector<std::string> {"Please enter the company the fax goes to.", "Please enter the fax number."}));
    EXPECT_TRUE(panelIsShown());

    // Stopped after the panel is open and its data is set, so that the connection is the one thing
    // missing for the next send.
    service.stop();
    send("Acme", "030 1234");
    // Two beeps in all: one for the missing data and one for the missing server. The two empty
    // fields gave messages and no beep.
    EXPECT_EQ(Application::beepCount(), beeps + 2) << "the server cannot be reached";
    EXPECT_TRUE(panelIsShown());
    EXPECT_TRUE(spooled().empty());
}

TEST_F(SendFaxPanelTest, ARefusalOfTheServerIsToldAndThePanelStays)
{
    // The text lacks the "%PDF-" that the other documents begin with. The panel sends it all the
    // same, and it is the server's answer that is told.
    panel->setCompanyFaxNumberPdfData(text("Acme").get(), text("030 1234").get(), faxDocumentOf("Dear Sir or Madam").get());
    send("Acme", "030 1234");
    EXPECT_EQ(told, std::vector<std::string> {"The fax server takes PDF documents only."});
    EXPECT_TRUE(panelIsShown());
    EXPECT_TRUE(spooled().empty());
}

} // namespace
