// The ticket thread of an editing context. Each pass registers the oldest saved change that is due
// with the change-ticket service and runs the oldest import job; results go to the main thread,
// which the thread waits for. A registration that cannot reach the service stays first in its
// queue and is tried again after a pause that doubles up to a bound; one the service refuses is
// logged and dropped, since it can never succeed. The thread is joined, never detached: a stop
// (the context's shutdown, or the end of a process that did not shut its contexts down) lets the
// current pass finish and waits for the thread to end.

#include "Baserik/Collections/NSProcessInfoExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Entavo/ChangePropagation/OVUDPMultiThreading.h"
#include "Entavo/EditingContexts/OVChangeTicketTraffic.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Threads/Thread.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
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

    void queueImport(Dictionary& job) override
    {
        std::lock_guard guard(trafficLock_);
        if (!continueRunning_)
            return;
        imports_.push_back(Ref<Dictionary>(&job));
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
            Ref<Dictionary> job;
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
    static Ref<Object> askReplicator(const char* selector, std::vector<Ref<Object>> arguments, bool recreate = false)
    {
        try {
            OVSharedServiceLock lock;
            auto proxy = OVUDPMultiThreading::sharedProxyToUDPReplicator(recreate);
            return proxy ? proxy->forwardInvocation(Selector(selector), arguments) : nullptr;
        } catch (const Exception& exception) {
            SRLog("The replicator failed to answer %s: %s", selector, exception.what());
            return nullptr;
        }
    }

    // Runs the work on the main thread and waits; NO when the context is gone.
    bool onMainThread(const std::function<void(OVEditingContext&)>& work)
    {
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

    void runImport(const Dictionary& job)
    {
        auto* names = as<Array>(job.objectForKey("entityNames"));
        auto* keyNames = as<Array>(job.objectForKey("primaryKeyAttributeNames"));
        Ref<Object> ticket(job.objectForKey("ticket"));
        if (!names || !keyNames || !ticket)
            return;
        bool own = false;
        try {
            if (!onMainThread([&](OVEditingContext& context) { own = context.beginTicketImport(job); }))
                return;
        } catch (const Exception& exception) {
            SRLog("An import of ticket %@ could not start: %s", ticket.get(), exception.what());
            return;
        }
        setReflection(own);
        const size_t pairs = std::min(names->count(), keyNames->count());
        try {
            for (size_t index = 0; index < pairs; ++index)
                importCreatedAndUpdated(names->objectAtIndex(index), ticket, keyNames->objectAtIndex(index));
            onMainThread([](OVEditingContext& context) { context.handlePostponedRelationshipObjects(); });
            if (::isTool())
                for (size_t index = 0; index < pairs; ++index)
                    importValidated(names->objectAtIndex(index), ticket, keyNames->objectAtIndex(index));
        } catch (const Exception& exception) {
            SRLog("The import of ticket %@ failed: %s", ticket.get(), exception.what());
        }
        setReflection(false);
        try {
            onMainThread([&](OVEditingContext& context) { context.endTicketImport(job); });
        } catch (const Exception& exception) {
            SRLog("The end of the import of ticket %@ failed: %s", ticket.get(), exception.what());
        }
    }

    // Decided when the job runs, so that a job queued behind it cannot change it.
    void setReflection(bool reflection)
    {
        std::lock_guard guard(backgroundLock_);
        reflection_ = reflection;
    }

    void importCreatedAndUpdated(Ref<Object> entityName, const Ref<Object>& ticket, Ref<Object> keyName)
    {
        Ref<Array> requested;
        const auto firstPhase = [&](bool recreate) {
            auto answer = askReplicator("createdUpdatedPrimKeyDicsForEntityNamed:ticket:primaryKeyName:", {entityName, ticket, keyName}, recreate);
            auto handOver = Dictionary::withEntries({{"entityName"_s, entityName}});
            if (answer)
                handOver = Dictionary::withEntries({{"dic"_s, answer}, {"entityName"_s, entityName}});
            onMainThread([&](OVEditingContext& context) {
                context.handleUDPFirstPhase(*handOver);
                requested = context.requestPrimKeys();
            });
        };
        try {
            firstPhase(false);
        } catch (const Exception& exception) {
            SRLog("The first phase of %@ failed (%s); it is tried once more over a new connection", entityName.get(), exception.what());
            try {
                onMainThread([](OVEditingContext& context) { context.setRequestPrimKeys(*Array::array()); });
                firstPhase(true);
            } catch (const Exception& again) {
                SRLog("The second attempt at the first phase of %@ failed as well: %s", entityName.get(), again.what());
            }
        }
        if (!importHoldsElements(requested.get()))
            return;
        try {
            auto rows = as<Array>(askReplicator("updatedDicsForEntityNamed:ticket:primaryKeyName:primaryKeys:", {entityName, ticket, keyName, requested}));
            if (importHoldsElements(rows.get())) {
                auto handOver = Dictionary::withEntries({{"dics"_s, rows}, {"entityName"_s, entityName}});
                onMainThread([&](OVEditingContext& context) { context.handleUDPSecondPhase(*handOver); });
            }
        } catch (const Exception& exception) {
            SRLog("The second phase of %@ failed: %s", entityName.get(), exception.what());
        }
    }

    void importValidated(Ref<Object> entityName, const Ref<Object>& ticket, Ref<Object> keyName)
    {
        auto answer = as<Dictionary>(askReplicator("validatedPrimKeyDicsForEntityNamed:ticket:primaryKeyName:", {entityName, ticket, keyName}));
        Ref<Array> validated = answer ? as<Array>(answer->objectForKey("validatedPrimKeys")) : nullptr;
        if (!importHoldsElements(validated.get()))
            return;
        Ref<Array> requested;
        auto collect = Dictionary::withEntries({{"primKeys"_s, validated}, {"entityName"_s, entityName}});
        onMainThread([&](OVEditingContext& context) {
            context.collectPrimKeyPhase(*collect);
            requested = context.requestPrimKeys();
        });
        if (!importHoldsElements(requested.get()))
            return;
        auto rows = as<Array>(askReplicator("validatedDicsForEntityNamed:ticket:primaryKeyName:primaryKeys:", {entityName, ticket, keyName, requested}));
        if (!importHoldsElements(rows.get()))
            return;
        auto handOver = Dictionary::withEntries({{"dics"_s, rows}, {"entityName"_s, entityName}});
        onMainThread([&](OVEditingContext& context) { context.handleUDPThirdPhase(*handOver); });
    }

    WeakRef<OVEditingContext> context_;
    // Guards the queues, the run flags, the loop date and the retry state.
    mutable std::mutex trafficLock_;
    std::condition_variable wake_;
    std::deque<Ref<Dictionary>> registrations_;
    std::deque<Ref<Dictionary>> imports_;
    bool continueRunning_ = true;
    bool running_ = false;
    TicketClock::time_point lastLoop_;
    TicketClock::time_point nextAttempt_;
    int failures_ = 0;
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
