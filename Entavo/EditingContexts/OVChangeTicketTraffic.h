#pragma once

#include "Platform/Core/Runtime/Class.h"

class Dictionary;
class OVEditingContext;
struct OVTicketImportJob;

// The ticket thread of one editing context: it registers the context's saved changes with the
// change-ticket service and runs the import jobs of other clients' tickets, handing every result
// to the main thread and waiting there. The change-propagation layer implements it and installs
// the factory; a context starts it lazily (first registration or import job) and stops it at
// shutdown. Every operation may be called from any thread.
class OVChangeTicketTraffic : public Object {
    OBJECT_CLASS(OVChangeTicketTraffic)
public:
    // A change-registration dictionary, registered after the ones queued before it.
    virtual void queueRegistration(Dictionary& registration) = 0;
    // Run after the jobs queued before it.
    virtual void queueImport(const OVTicketImportJob& job) = 0;
    // Asks the thread to end and drops what is queued; harmless when repeated.
    virtual void stop() = 0;
    // YES while the thread exists.
    virtual bool isRunning() const = 0;
    // YES while the ticket being imported is one of the context's own recent tickets.
    virtual bool ticketEqualUDPReflection() const = 0;
    // Registrations not yet registered and import jobs not yet run.
    virtual size_t queuedRegistrations() const = 0;
    virtual size_t queuedImports() const = 0;
    // How often the thread waited on the main thread since it started: once per registered ticket
    // and once per phase of each import job.
    virtual size_t mainThreadWaits() const = 0;

    // Makes and starts the ticket thread of a context; installed by the change-propagation layer.
    using Factory = Ref<OVChangeTicketTraffic> (*)(OVEditingContext& context);
    static void setFactory(Factory factory);
    static Factory factory();
};
