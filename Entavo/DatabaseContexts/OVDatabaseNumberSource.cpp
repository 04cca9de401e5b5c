/*
 * Answers requests for document numbers by handing them to the counters in the context's database.
 * A call resolves the weak context, then the counting entity in its model, then a channel for
 * independent work; if one of these is absent, the call logs a line and draws or returns nothing.
 * The context's accessor at the end chooses between a configured service source and this class on
 * first use and keeps its choice.
 */
#include "Entavo/DatabaseContexts/OVDatabaseNumberSource.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseCounters.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/MetaObjects/TXObjectCounting.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Values/Number.h"

namespace {

constexpr int32_t FirstDocumentNumber = 1;

} // namespace

OVDatabaseNumberSource::OVDatabaseNumberSource(OVDatabaseEditingContext& context) : context_(&context) {}

Ref<Number> OVDatabaseNumberSource::nextIdentForTXClassNamed(const String& className, const Object* hint)
{
    return nextIdentForTXClassNamed(className, hint, FirstDocumentNumber);
}

Ref<Number> OVDatabaseNumberSource::nextIdentForTXClassNamed(const String& className, const Object* hint, int32_t start)
{
    auto* context = context_.get();
    auto entity = context && context->model() ? context->model()->entityNamed(*"TXObjectCounting"_s) : nullptr;
    // The channel is requested after the entity is found, so the single null test below also
    // covers a vanished context and a model without counters.
    OVDatabaseChannel* channel = entity ? context->channelForIndependentWork() : nullptr;
    if (!channel) {
        SRLog("No document number for %@: the database keeps no counters here", &className);
        return nullptr;
    }
    return OVDatabaseCounters::nextValue(*channel, *entity, className, hint, start);
}

void OVDatabaseNumberSource::returnIdentForTXClassNamed(const String& className, const Object* hint, const Number& ident)
{
    auto* context = context_.get();
    auto entity = context && context->model() ? context->model()->entityNamed(*"TXObjectCounting"_s) : nullptr;
    OVDatabaseChannel* channel = entity ? context->channelForIndependentWork() : nullptr;
    if (!channel || !OVDatabaseCounters::returnValue(*channel, *entity, className, hint, ident))
        SRLog("%@ %@ could not be given back: it stays unused", &className, &ident);
}

std::shared_ptr<TXDocumentNumberSource> OVDatabaseEditingContext::documentNumberSource()
{
    if (documentNumberSource_)
        return documentNumberSource_;
    documentNumberSource_ = TXObjectCounting::configuredServiceNumberSource();
    // The new source refers back to the context weakly, so the shared pointer kept here forms no
    // ownership cycle.
    if (!documentNumberSource_)
        documentNumberSource_ = std::make_shared<OVDatabaseNumberSource>(*this);
    return documentNumberSource_;
}
