// The ticket thread of an editing context. Each pass registers the oldest saved change that is due
// with the change-ticket service and runs the oldest import job; results go to the main thread,
// which the thread waits for: once per registered ticket, and once per phase of an import job,
// whose replicator answers for every entity it gathers first (OVTicketPhases.h). A registration
// that cannot reach the service stays first in its queue and is tried again after a pause that
// doubles up to a bound; one the service refuses is logged and dropped, since it can never succeed.
// The thread is joined, never detached: a stop (the context's shutdown, or the end of a process
// that did not shut its contexts down) lets the current pass finish and waits for the thread to end.

#include "Baserik/Collections/NSProcessInfoExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Entavo/ChangePropagation/OVUDPMultiThreading.h"
#include "Entavo/EditingContexts/OVChangeTicketTraffic.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/EditingContexts/OVTicketPhases.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Threads/Thread.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using TicketClock = std::chrono::steady_clock;

constexpr auto IdlePass = std::chrono::seconds(1);
constexpr auto FirstRetryPause = std::chrono::milliseconds(250);
constexpr auto LongestRetryPause = std::chrono::seconds(8);
constexpr auto StaleLoop = std::chrono::seconds(60);
constexpr auto LongestStop = std::chrono::seconds(30);

const char* const RegisterSelector = "registerUpdatedObjectsDic:validatedObjectsDic:createdObjectsDic:deletedObjectsDic:transactionVersion:";

// Socket failures mean the service is away for now; anything else is its answer.
bool isConnectionFailure(const Exception& exception) { return exception.name().starts_with("SRFileHandle"); }

Ref<Object> entry(const Dictionary& dictionary, const char* key) { return Ref<Object>(dictionary.objectForKey(key)); }

bool importHoldsElements(const Array* array) { return array && !array->isEmpty(); }

// An entity of an import job and the name of its primary-key attribute, as the replicator's
// operations take them.
struct JobEntity {
    Ref<Object> name;
    Ref<Object> keyName;
};

std::vector<JobEntity> jobEntities(const OVTicketImportJob& job)
{
    std::vector<JobEntity> entities;
    const size_t pairs = std::min(job.entityNames->count(), job.primaryKeyAttributeNames->count());
    for (size_t index = 0; index < pairs; ++index)
        entities.push_back({job.entityNames->objectAtIndex(index), job.primaryKeyAttributeNames->objectAtIndex(index)});
    return entities;
}

} // namespace

class OVChangeTicketThread final : public OVChangeTicketTraffic {
    OBJECT_CLASS(OVChangeTicketThread)
public:
    explicit OVChangeTicketThread(OVEditingContext& context) : context_(&context) {}

    static Ref<OVChangeTicketTraffic> start(OVEditingContext& context)
    {
        Ref<OVChangeTicketThread> thread = make<OVChangeTicketThread>(context);
        thread->running_ = true;
        thread->lastLoop_ = TicketClock::now();
        // The list of live threads holds each until it is stopped and joined.
        liveThreads().add(thread.get());
        thread->thread_ = std::thread([raw = thread.get()] { raw->run(); });
        return thread;
    }

    void queueRegistration(Dictionary& registration) override
    {
        std::lock_guard guard(trafficLock_);
        if (!continueRunning_)
            return;
        if (TicketClock::now() - lastLoop_ > StaleLoop)
            SRLog("The ticket thread seems to have died (running %d, continue %d)", running_, continueRunning_);
        registrations_.push_back(Ref<Dictionary>(&registration));
        wake_.notify_one();
    }

    void queueImport(const OVTicketImportJob& job) override
    {
        std::lock_guard guard(trafficLock_);
        if (!continueRunning_)
            return;
        imports_.push_back(job);
        wake_.notify_one();
    }

    void stop() override
    {
        {
            std::lock_guard guard(trafficLock_);
            continueRunning_ = false;
            registrations_.clear();
            imports_.clear();
            wake_.notify_one();
        }
        join();
    }

    bool isRunning() const override
    {
        std::lock_guard guard(trafficLock_);
        return running_;
    }

    bool ticketEqualUDPReflection() const override
    {
        std::lock_guard guard(backgroundLock_);
        return reflection_;
    }

    size_t queuedRegistrations() const override
    {
        std::lock_guard guard(trafficLock_);
        return registrations_.size();
    }

    size_t queuedImports() const override
    {
        std::lock_guard guard(trafficLock_);
        return imports_.size();
    }

    size_t mainThreadWaits() const override { return mainThreadWaits_.load(); }

private:
    enum class Registration { done, retry, dropped };

    // The threads started and not yet joined; the end of the process stops and joins them.
    class LiveThreads {
    public:
        LiveThreads() { std::atexit([] { liveThreads().stopAll(); }); }
        void add(OVChangeTicketThread* thread)
        {
            std::lock_guard guard(lock_);
            threads_.emplace_back(thread);
        }
        void remove(OVChangeTicketThread* thread)
        {
            // Released after the lock: the last reference may be this one.
            Ref<OVChangeTicketThread> removed;
            std::lock_guard guard(lock_);
            auto found = std::find_if(threads_.begin(), threads_.end(), [thread](const auto& live) { return live.get() == thread; });
            if (found == threads_.end())
                return;
            removed = std::move(*found);
            threads_.erase(found);
        }
        void stopAll()
        {
            std::vector<Ref<OVChangeTicketThread>> threads;
            {
                std::lock_guard guard(lock_);
                threads = threads_;
            }
            for (const auto& thread : threads)
                thread->stop();
        }

    private:
        std::mutex lock_;
        std::vector<Ref<OVChangeTicketThread>> threads_;
    };
    static LiveThreads& liveThreads()
    {
        static auto* threads = new LiveThreads();
        return *threads;
    }

    // Waits for the thread to end; on the main thread its run loop serves the thread's hand-overs
    // meanwhile. A thread that does not end within the bound is left running (logged).
    void join()
    {
        if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id())
            return;
        const auto deadline = TicketClock::now() + LongestStop;
        while (isRunning() && TicketClock::now() < deadline) {
            if (Thread::isMainThread())
                RunLoop::main().runOnce(0.01);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (isRunning()) {
            SRLog("The ticket thread did not end within %d seconds: it is left running", static_cast<int>(LongestStop.count()));
            thread_.detach();
            return;
        }
        thread_.join();
        liveThreads().remove(this);
    }

    void run()
    {
        Thread::setCurrentThreadName(*"ticket thread"_s);
        while (true) {
            Ref<Dictionary> registration;
            std::optional<OVTicketImportJob> job;
            {
                std::lock_guard guard(trafficLock_);
                lastLoop_ = TicketClock::now();
                if (!continueRunning_)
                    break;
                if (!registrations_.empty() && lastLoop_ >= nextAttempt_)
                    registration = registrations_.front();
            }
            const bool registered = registration && registerFirst(*registration) == Registration::done;
            {
                std::lock_guard guard(trafficLock_);
                if (!imports_.empty()) {
                    job = imports_.front();
                    imports_.pop_front();
                }
            }
            if (job) {
                runImport(*job);
                continue;
            }
            if (!registered)
                waitForWork();
        }
        SRLog("The ticket thread terminates");
        std::lock_guard guard(trafficLock_);
        running_ = false;
    }

    // Up to a second, or until the retry is due, or until something is queued or the thread is
    // asked to end.
    void waitForWork()
    {
        std::unique_lock guard(trafficLock_);
        auto until = TicketClock::now() + IdlePass;
        if (!registrations_.empty())
            until = std::min(until, nextAttempt_);
        const size_t registrations = registrations_.size();
        wake_.wait_until(guard, until, [&] { return !continueRunning_ || !imports_.empty() || registrations_.size() > registrations; });
    }

    Registration registerFirst(const Dictionary& registration)
    {
        if (!registration.objectForKey("updatedObjectsDic"))
            SRLog("A change registration without updatedObjectsDic");
        Ref<String> ticket;
        const Registration outcome = registerWithService(registration, ticket);
        {
            std::lock_guard guard(trafficLock_);
            if (outcome == Registration::retry) {
                failures_ = std::min(failures_ + 1, 16);
                auto pause = FirstRetryPause * (1 << std::min(failures_ - 1, 10));
                nextAttempt_ = TicketClock::now() + std::min<TicketClock::duration>(pause, LongestRetryPause);
                return outcome;
            }
            failures_ = 0;
            if (!registrations_.empty() && registrations_.front().get() == &registration)
                registrations_.pop_front();
        }
        if (ticket)
            onMainThread([&](OVEditingContext& context) { context.addCurrentUDPTicket(ticket.get()); });
        return outcome;
    }

    Registration registerWithService(const Dictionary& registration, Ref<String>& ticket)
    {
        try {
            OVSharedServiceLock lock;
            auto proxy = OVUDPMultiThreading::sharedProxyToUDPService();
            if (!proxy) {
                SRLog("No change-ticket service: the registration waits (%d failed attempts)", failures_ + 1);
                return Registration::retry;
            }
            ticket = as<String>(proxy->forwardInvocation(Selector(RegisterSelector),
                {entry(registration, "updatedObjectsDic"), entry(registration, "validatedObjectsDic"), entry(registration, "createdObjectsDic"),
                    entry(registration, "deletedObjectsDic"), entry(registration, "transactionVersion")}));
            return Registration::done;
        } catch (const Exception& exception) {
            if (isConnectionFailure(exception)) {
                SRLog("The change-ticket service could not be reached (%s): the registration waits", exception.what());
                return Registration::retry;
            }
            SRLog("The change-ticket service refused a registration, which is dropped: %s", exception.what());
            return Registration::dropped;
        }
    }

    // The call on the shared replicator proxy; nil when it raises or there is no replicator.
    static Ref<Object> askReplicator(const char* selector, std::vector<Ref<Object>> arguments)
    {
        try {
            OVSharedServiceLock lock;
            auto proxy = OVUDPMultiThreading::sharedProxyToUDPReplicator();
            return proxy ? proxy->forwardInvocation(Selector(selector), arguments) : nullptr;
        } catch (const Exception& exception) {
            SRLog("The replicator failed to answer %s: %s", selector, exception.what());
            return nullptr;
        }
    }

    // Runs the work on the main thread and waits; NO when the context is gone.
    bool onMainThread(const std::function<void(OVEditingContext&)>& work)
    {
        ++mainThreadWaits_;
        bool reached = false;
        RunLoop::performOnMainThread(
            [&] {
                if (OVEditingContext* context = context_.get()) {
                    reached = true;
                    work(*context);
                }
            },
            true);
        return reached;
    }

    // One wait on the main thread per phase: the start, the first phase, the second phase (also
    // when no entity has rows, for the objects whose relationships were postponed), in tool
    // processes the collection of validated keys and the third phase, and the end.
    void runImport(const OVTicketImportJob& job)
    {
        if (!job.entityNames || !job.primaryKeyAttributeNames || !job.ticket)
            return;
        bool own = false;
        try {
            if (!onMainThread([&](OVEditingContext& context) { own = context.beginTicketImport(job); }))
                return;
        } catch (const Exception& exception) {
            SRLog("An import of ticket %@ could not start: %s", job.ticket.get(), exception.what());
            return;
        }
        setReflection(own);
        const std::vector<JobEntity> entities = jobEntities(job);
        try {
            importCreatedAndUpdated(entities, job.ticket);
            if (::isTool())
                importValidated(entities, job.ticket);
        } catch (const Exception& exception) {
            SRLog("The import of ticket %@ failed: %s", job.ticket.get(), exception.what());
        }
        setReflection(false);
        try {
            onMainThread([&](OVEditingContext& context) { context.endTicketImport(job); });
        } catch (const Exception& exception) {
            SRLog("The end of the import of ticket %@ failed: %s", job.ticket.get(), exception.what());
        }
    }

    // Decided when the job runs, so that a job queued behind it cannot change it.
    void setReflection(bool reflection)
    {
        std::lock_guard guard(backgroundLock_);
        reflection_ = reflection;
    }

    void importCreatedAndUpdated(const std::vector<JobEntity>& entities, const Ref<String>& ticket)
    {
        OVTicketFirstPhase first;
        for (const auto& [name, keyName] : entities) {
            auto changes = as<Dictionary>(askReplicator("createdUpdatedPrimKeyDicsForEntityNamed:ticket:primaryKeyName:", {name, ticket, keyName}));
            first.entities.push_back({as<String>(name), changes, nullptr});
        }
        onMainThread([&](OVEditingContext& context) { context.handleUDPFirstPhase(first); });
        OVTicketRowsPhase second;
        for (size_t index = 0; index < entities.size(); ++index)
            if (auto& requested = first.entities[index].requestedKeys; importHoldsElements(requested.get())) {
                auto rows = as<Array>(askReplicator("updatedDicsForEntityNamed:ticket:primaryKeyName:primaryKeys:",
                    {entities[index].name, ticket, entities[index].keyName, requested}));
                if (importHoldsElements(rows.get()))
                    second.entities.push_back({first.entities[index].entityName, rows});
            }
        onMainThread([&](OVEditingContext& context) { context.handleUDPSecondPhase(second); });
    }

    void importValidated(const std::vector<JobEntity>& entities, const Ref<String>& ticket)
    {
        OVTicketKeysPhase keys;
        std::vector<Ref<Object>> keyNames;
        for (const auto& [name, keyName] : entities) {
            auto answer = as<Dictionary>(askReplicator("validatedPrimKeyDicsForEntityNamed:ticket:primaryKeyName:", {name, ticket, keyName}));
            Ref<Array> validated = answer ? as<Array>(answer->objectForKey("validatedPrimKeys")) : nullptr;
            if (!importHoldsElements(validated.get()))
                continue;
            keys.entities.push_back({as<String>(name), validated, nullptr});
            keyNames.push_back(keyName);
        }
        if (keys.entities.empty())
            return;
        onMainThread([&](OVEditingContext& context) { context.collectPrimKeyPhase(keys); });
        OVTicketRowsPhase third;
        for (size_t index = 0; index < keys.entities.size(); ++index) {
            const auto& part = keys.entities[index];
            if (!importHoldsElements(part.requestedKeys.get()))
                continue;
            auto rows = as<Array>(askReplicator("validatedDicsForEntityNamed:ticket:primaryKeyName:primaryKeys:",
                {part.entityName, ticket, keyNames[index], part.requestedKeys}));
            if (importHoldsElements(rows.get()))
                third.entities.push_back({part.entityName, rows});
        }
        if (!third.entities.empty())
            onMainThread([&](OVEditingContext& context) { context.handleUDPThirdPhase(third); });
    }

    WeakRef<OVEditingContext> context_;
    // Guards the queues, the run flags, the loop date and the retry state.
    mutable std::mutex trafficLock_;
    std::condition_variable wake_;
    std::deque<Ref<Dictionary>> registrations_;
    std::deque<OVTicketImportJob> imports_;
    bool continueRunning_ = true;
    bool running_ = false;
    TicketClock::time_point lastLoop_;
    TicketClock::time_point nextAttempt_;
    int failures_ = 0;
    std::atomic<size_t> mainThreadWaits_ = 0;
    // Guards the reflection flag.
    mutable std::mutex backgroundLock_;
    bool reflection_ = false;
    std::thread thread_;
};

DEFINE_CLASS(OVChangeTicketThread, OVChangeTicketTraffic);

namespace {

// Every editing context of a process that links change propagation gets this ticket thread.
[[maybe_unused]] const bool ticketThreadInstalled = (OVChangeTicketTraffic::setFactory(&OVChangeTicketThread::start), true);

} // namespace
