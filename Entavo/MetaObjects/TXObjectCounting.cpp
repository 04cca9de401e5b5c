/*
 * Hands out document numbers from an exchangeable source and takes back those that were not used.
 * A context's own source comes before the one shared by the process. TXDocumentNumbers collects
 * the numbers drawn for one piece of work: commit keeps them, and destruction without commit
 * returns them to their sources. The shared source and the service provider are guarded by one
 * lock.
 */
#include "Entavo/MetaObjects/TXObjectCounting.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/MetaObjects/TXDocumentNumberSource.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <mutex>

namespace {

// A static inside a function is created on first use, so the lock is ready even when another
// static object needs it during start-up.
std::mutex& numberSourceLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<TXDocumentNumberSource>& currentNumberSource()
{
    static std::shared_ptr<TXDocumentNumberSource> source;
    return source;
}

TXObjectCounting::ServiceSourceProvider& serviceSourceProvider()
{
    static TXObjectCounting::ServiceSourceProvider provider = nullptr;
    return provider;
}

} // namespace

void TXObjectCounting::setServiceNumberSourceProvider(ServiceSourceProvider provider)
{
    std::lock_guard guard(numberSourceLock());
    serviceSourceProvider() = provider;
}

std::shared_ptr<TXDocumentNumberSource> TXObjectCounting::configuredServiceNumberSource()
{
    // The provider is copied under the lock and called after its release. The mutex is not
    // recursive, so a provider that itself calls setNumberSource or numberSource would otherwise
    // block.
    ServiceSourceProvider provider;
    {
        std::lock_guard guard(numberSourceLock());
        provider = serviceSourceProvider();
    }
    return provider ? provider() : nullptr;
}

void TXObjectCounting::setNumberSource(std::shared_ptr<TXDocumentNumberSource> source)
{
    std::lock_guard guard(numberSourceLock());
    currentNumberSource() = std::move(source);
}

// Returns a shared pointer, so a source in use stays alive when another thread sets a new one.
std::shared_ptr<TXDocumentNumberSource> TXObjectCounting::numberSource()
{
    std::lock_guard guard(numberSourceLock());
    return currentNumberSource();
}

std::shared_ptr<TXDocumentNumberSource> TXObjectCounting::numberSourceOfContext(OVEditingContext* context)
{
    auto source = context ? context->documentNumberSource() : nullptr;
    return source ? source : numberSource();
}

Ref<Number> TXObjectCounting::nextIdentForTXClassNamed(const String& className, const Object* hint, OVEditingContext* context)
{
    auto source = numberSourceOfContext(context);
    if (!source) {
        SRLog("No document number for %@: no number source", &className);
        return nullptr;
    }
    return source->nextIdentForTXClassNamed(className, hint);
}

// With a start value the shared source is used and no context is asked.
Ref<Number> TXObjectCounting::nextIdentForTXClassNamed(const String& className, const Object* hint, int32_t start)
{
    auto source = numberSource();
    if (!source) {
        SRLog("No document number for %@: no number source", &className);
        return nullptr;
    }
    return source->nextIdentForTXClassNamed(className, hint, start);
}

// Returns the numbers in reverse order of drawing: after 5, 6 and 7 it gives back 7, then 6, then
// 5, so a source that steps back by one can follow.
TXDocumentNumbers::~TXDocumentNumbers()
{
    for (auto drawn = drawn_.rbegin(); drawn != drawn_.rend(); ++drawn)
        drawn->source->returnIdentForTXClassNamed(*drawn->className, drawn->hint.get(), *drawn->ident);
}

// Forgetting the numbers makes them final. Numbers drawn after this need a commit of their own.
void TXDocumentNumbers::commit() { drawn_.clear(); }

Ref<Number> TXDocumentNumbers::draw(const String& className, const Object* hint)
{
    auto source = TXObjectCounting::numberSourceOfContext(context_);
    auto ident = source ? source->nextIdentForTXClassNamed(className, hint) : nullptr;
    if (!ident) {
        SRLog("No document number for %@", &className);
        return nullptr;
    }
    // The source is kept with the number, so the number goes back to where it came from even if
    // the context or the process has another source by then. A failed draw leaves no entry and has
    // nothing to return.
    drawn_.push_back({Ref<String>(const_cast<String*>(&className)), Ref<Object>(const_cast<Object*>(hint)), ident, std::move(source)});
    return ident;
}
