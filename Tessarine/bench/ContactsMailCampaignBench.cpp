// A mail campaign's full send to 500 recipients through the mail service program to the mail sink
// (both on free ports; the sink accepts every mail at once), on an SQLite file holding the
// program's imported model. The mail client asks for each mail's status after a second, so a run
// lasts over 500 s; what is measured is the system's own work per recipient beyond that wait
// (goal: at most 20 ms): the CPU time of this process (the campaign, the client, the context's
// saves) and of the mail service program, and the wall time less one second per mail. The anchor
// in the same run: python3's smtplib handing the same 500 mails (the subject, the filled text,
// one connection each) to the same sink, its wall and CPU time per mail.
// Counters are milliseconds per recipient or mail; "Time" is the whole run's CPU time of this
// process (the anchor: the loop's wall time).
// Run: build-bench/bin/TessarineBench --benchmark_filter=MailCampaign
//      (the /10 variants are a quick look; /500 takes about nine minutes)

#include "Baserik/tests/MailSink.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Number.h"
#include "Tessarine/bench/ContactsBenchFile.h"
#include "TessarineBundle/Contacts/Logic/ContactsMailCampaign.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Contact.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int mostRecipients = 500;
constexpr const char* campaignSubject = "Angebot für Sie";
// The body before and after the recipient's name; the campaign's text is "<before><name><after>".
constexpr const char* bodyBefore = "Guten Tag ";
constexpr const char* bodyAfter = ",\nunser Angebot für Ihre Praxis liegt bei.\nMit freundlichen Grüßen\nIhr Büro";
constexpr const char* sender = "office@example.org";

std::string recipientName(int number) { return fmt::format("Kunde {}", number); }
std::string recipientAddress(int number) { return fmt::format("kunde{}@example.org", number); }

double processCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// User and system time of another process so far, from /proc (clock-tick resolution).
double childCpuSeconds(int processIdentifier)
{
    std::ifstream stat("/proc/" + std::to_string(processIdentifier) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int index = 1; index <= 13 && fields >> field; ++index)
        if (index >= 12)
            ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The file with 500 persons holding mail addresses, the sink and the mail service relaying to it,
// the client's settings pointing at the service.
class MailCampaignBench {
public:
    static MailCampaignBench& shared()
    {
        static MailCampaignBench bench;
        return bench;
    }

    Ref<OVDatabaseConnection> logOn() const { return file_.logOn(); }
    int servicePid() const { return service_.processIdentifier(); }
    int sinkPort() const { return sink_.port(); }
    size_t mailsInSink() const { return sink_.mails().size(); }

    // A new campaign to the first `recipients` persons, saved.
    Ref<OVObject> campaign(OVEditingContext& context, int recipients) const
    {
        Ref<Array> persons = context.objectsWithFetchSpecification(*fetchPersons());
        auto made = contactsBenchInsertedObject(context, "Contacts_EmailCampaign");
        made->takeValueForKey(contactsBenchText(campaignSubject).get(), *contactsBenchText("subject"));
        made->takeValueForKey(contactsBenchText(std::string(bodyBefore) + "<name>" + bodyAfter).get(), *contactsBenchText("body"));
        int added = 0;
        for (const auto& element : persons->elements()) {
            auto* person = as<OVObject>(element.get());
            const int number = std::stoi(valueOf(*person, "name").substr(6));
            if (number > recipients)
                continue;
            made->addObjectToBothSidesOfRelationshipWithKey(person, *contactsBenchText("contacts"));
            ++added;
        }
        if (added != recipients)
            throw std::runtime_error("the persons are missing");
        context.saveChanges();
        return made;
    }

private:
    MailCampaignBench()
    {
        if (sink_.port() <= 0 || service_.port() <= 0)
            throw std::runtime_error("the mail sink or the mail service did not start");
        auto connection = file_.logOn();
        auto& context = *connection->editingContext();
        auto kind = contactsBenchInsertedObject(context, "Contacts_TelecommunicationKind");
        kind->takeValueForKey(contactsBenchText("E-Mail").get(), *contactsBenchText("name"));
        kind->takeValueForKey(Number::numberWithInt(2).get(), *contactsBenchText("kind"));
        for (int number = 1; number <= mostRecipients; ++number) {
            auto person = contactsBenchInsertedObject(context, "Contacts_Person");
            person->takeValueForKey(contactsBenchText(recipientName(number)).get(), *contactsBenchText("name"));
            Contacts_Contact::setAddressKindInContact(contactsBenchText(recipientAddress(number)).get(), 2, *person);
        }
        context.saveChanges();
    }

    static std::string valueOf(OVObject& object, const char* key)
    {
        auto* value = as<String>(object.valueForKey(*contactsBenchText(key)).get());
        return value ? value->utf8() : std::string();
    }

    static Ref<OVFetchSpecification> fetchPersons()
    {
        return OVFetchSpecification::fetchSpecificationWithEntityName(contactsBenchText("Contacts_Person").get(), nullptr, nullptr);
    }

    ContactsBenchFile file_;
    MailSink sink_;
    ServiceProcess service_ {MAIL_SERVICE_PROGRAM, {"--smtp", sink_.address()}};
    ScopedUserDefault host_ {"MailService_Host", contactsBenchText("127.0.0.1")};
    ScopedUserDefault port_ {"MailService_Port", Number::numberWithInt(service_.port())};
};

void BM_MailCampaignSend(benchmark::State& state)
{
    const int recipients = static_cast<int>(state.range(0));
    auto& bench = MailCampaignBench::shared();
    double cpu = 0;
    double serviceCpu = 0;
    double beyondWait = 0;
    for (auto _ : state) {
        auto connection = bench.logOn();
        auto& context = *connection->editingContext();
        auto campaign = bench.campaign(context, recipients);
        auto unsent = ContactsMailCampaign::unsentRecipients(*campaign);
        const size_t mailsBefore = bench.mailsInSink();
        const double serviceStart = childCpuSeconds(bench.servicePid());
        const double cpuStart = processCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        auto run = ContactsMailCampaign::send(*campaign, *contactsBenchText(sender), *unsent, ContactsMailCampaign::mailServiceSending(), true);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        const double ownCpu = processCpuSeconds() - cpuStart;
        serviceCpu += childCpuSeconds(bench.servicePid()) - serviceStart;
        cpu += ownCpu;
        // The client sleeps a second before it asks for the status; one ask answers at once here.
        beyondWait += wall - recipients * 1.0;
        state.SetIterationTime(ownCpu);
        if (run.sent != recipients || unsent->count() != static_cast<size_t>(recipients))
            state.SkipWithError("not every recipient was mailed");
        if (bench.mailsInSink() - mailsBefore != static_cast<size_t>(recipients))
            state.SkipWithError("the sink did not take every mail");
    }
    const double perRecipient = 1000.0 / (static_cast<double>(state.iterations()) * recipients);
    state.counters["cpu"] = cpu * perRecipient;
    state.counters["serviceCpu"] = serviceCpu * perRecipient;
    state.counters["wallBeyondWait"] = beyondWait * perRecipient;
    state.counters["recipients"] = recipients;
    state.counters["load"] = contactsBenchLoadAverage();
}
BENCHMARK(BM_MailCampaignSend)->Arg(10)->Arg(mostRecipients)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// python3's smtplib: the same mails, built by its email package and handed to the sink over one
// connection each. The script answers its wall and CPU seconds for the loop.
void BM_MailCampaignSendAnchor(benchmark::State& state)
{
    const int recipients = static_cast<int>(state.range(0));
    auto& bench = MailCampaignBench::shared();
    const char* script = "import smtplib, sys, time, email.message, email.utils\n"
                         "port, count, sender, subject, before, after = int(sys.argv[1]), int(sys.argv[2]), *sys.argv[3:7]\n"
                         "wall, cpu = time.perf_counter(), time.process_time()\n"
                         "for number in range(1, count + 1):\n"
                         "    message = email.message.EmailMessage()\n"
                         "    message['From'] = sender\n"
                         "    message['To'] = 'kunde%d@example.org' % number\n"
                         "    message['Subject'] = subject\n"
                         "    message['Date'] = email.utils.formatdate(localtime=True)\n"
                         "    message['Message-ID'] = email.utils.make_msgid()\n"
                         "    message.set_content(before + 'Kunde %d' % number + after)\n"
                         "    with smtplib.SMTP('127.0.0.1', port) as server:\n"
                         "        server.send_message(message)\n"
                         "print(time.perf_counter() - wall, time.process_time() - cpu)\n";
    double wall = 0;
    double cpu = 0;
    for (auto _ : state) {
        const size_t mailsBefore = bench.mailsInSink();
        Ref<Data> output;
        Ref<Data> error;
        auto arguments = Array::withObjects({contactsBenchText("-c"), contactsBenchText(script), contactsBenchText(std::to_string(bench.sinkPort())),
            contactsBenchText(std::to_string(recipients)), contactsBenchText(sender), contactsBenchText(campaignSubject),
            contactsBenchText(bodyBefore), contactsBenchText(bodyAfter)});
        if (Task::run(*contactsBenchText("/usr/bin/python3"), arguments.get(), nullptr, &output, &error) != 0 || !output) {
            state.SkipWithError(("python3: " + (error ? std::string(error->view()) : std::string())).c_str());
            break;
        }
        std::istringstream figures {std::string(output->view())};
        double loopWall = 0;
        double loopCpu = 0;
        figures >> loopWall >> loopCpu;
        wall += loopWall;
        cpu += loopCpu;
        state.SetIterationTime(loopWall);
        if (bench.mailsInSink() - mailsBefore != static_cast<size_t>(recipients))
            state.SkipWithError("the sink did not take every mail");
    }
    const double perMail = 1000.0 / (static_cast<double>(state.iterations()) * recipients);
    state.counters["wall"] = wall * perMail;
    state.counters["cpu"] = cpu * perMail;
    state.counters["recipients"] = recipients;
    state.counters["load"] = contactsBenchLoadAverage();
}
BENCHMARK(BM_MailCampaignSendAnchor)->Arg(10)->Arg(mostRecipients)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
