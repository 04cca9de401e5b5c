// The main-thread phases that apply another client's save, one entity at a time, while the ticket
// thread waits: deletions, created rows and the keys of updated rows somebody shows or holds
// (first), the updated rows (second), the validated rows of tool processes (third). Each phase
// reads through the write channel (access mode 2) and restores the access mode it found.

#include "Entavo/EditingContexts/OVEditingContext.h"

#include "Baserik/Collections/NSProcessInfoExtension.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVDirectUpdateSuppression.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Number.h"

#include <unordered_set>
#include <utility>

namespace {

bool ticketListHoldsElements(const Array* array) { return array && !array->isEmpty(); }

std::unordered_set<long long> keySet(const Array& keys)
{
    std::unordered_set<long long> set;
    for (const auto& key : keys)
        if (auto* number = as<Number>(key.get()))
            set.insert(number->longLongValue());
    return set;
}

// The phase's access mode (2: reads through the write channel) and the flag that marks rows of
// other clients, both restored on every way out.
class TicketPhaseScope {
public:
    explicit TicketPhaseScope(OVEditingContext& context) : context_(context), mode_(context.accessMode()), wasApplying_(context.isUDPing())
    {
        context.setIsUDPing(true);
        context.setAccessMode(2);
    }
    ~TicketPhaseScope()
    {
        context_.setAccessMode(mode_);
        context_.setIsUDPing(wasApplying_);
    }
    TicketPhaseScope(const TicketPhaseScope&) = delete;
    TicketPhaseScope& operator=(const TicketPhaseScope&) = delete;

private:
    OVEditingContext& context_;
    int32_t mode_;
    bool wasApplying_;
};

Ref<String> exceptionText(const Exception& exception) { return String::withUTF8(exception.reason()); }

// The entity of the hand-over and the editors of its table entity whose data source's entity has
// that same table entity, which each phase tells.
struct PhaseTarget {
    Ref<OVEntity> entity;
    Ref<Array> editors;
};

PhaseTarget phaseTarget(const OVEditingContext& context, const Dictionary& handOver, const Array& allEditors)
{
    PhaseTarget target;
    auto* entityName = as<String>(handOver.objectForKey("entityName"));
    target.entity = entityName && context.model() ? context.model()->entityNamed(*entityName) : nullptr;
    auto editors = MutableArray::array();
    target.editors = editors;
    auto* tableEntity = target.entity ? target.entity->tableEntity() : nullptr;
    if (!tableEntity)
        return target;
    for (const auto& editor : allEditors) {
        auto dataSource = editor->valueForKey("dataSource"_key);
        auto entity = dataSource ? as<OVEntity>(dataSource->valueForKey("entity"_key)) : nullptr;
        if (entity && entity->tableEntity() == tableEntity)
            editors->addObject(editor.get());
    }
    return target;
}

template <class Argument>
void tellPhaseEditors(const PhaseTarget& target, void (OVEditingContextEditor::*message)(Argument), Argument argument)
{
    for (const auto& editor : *target.editors)
        (dynamic_cast<OVEditingContextEditor&>(*editor).*message)(argument);
}

} // namespace

void OVEditingContext::handleUDPFirstPhase(const Dictionary& handOver)
{
    assertMainThread();
    auto* dic = as<Dictionary>(handOver.objectForKey("dic"));
    if (contextWasShutDown_ || !dic)
        return;
    setRequestPrimKeys(*Array::array());
    const auto target = phaseTarget(*this, handOver, *liveEditors());
    if (!target.entity) {
        SRLog("The first ticket phase names no entity of %@: %@", databaseIdentifierString(), handOver.objectForKey("entityName"));
        return;
    }
    TicketPhaseScope scope(*this);
    try {
        setTransactionVersion(dic->objectForKey("transactionVersion"));
        if (auto* deleted = as<Array>(dic->objectForKey("deleted")); ticketListHoldsElements(deleted)) {
            try {
                objectsGotDeletedExternallyWithUserInfo(
                    Dictionary::withEntries({{"entityName"_s, target.entity->name()}, {"primaryKeys"_s, Ref<Object>(deleted)}}).get());
            } catch (const Exception& exception) {
                throw InternalInconsistencyException(String::format("DELETED (%@) %@", this, exceptionText(exception).get())->utf8());
            }
        }
        tellPhaseEditors(target, &OVEditingContextEditor::handleCreatedPrimKeysDic, dic);
        if (auto* updated = as<Array>(dic->objectForKey("updatedPrimKeys")); ticketListHoldsElements(updated)) {
            const auto keys = keySet(*updated);
            auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(target.entity->name().get(), nullptr, nullptr);
            for (const Ref<Array> held = objectsInContextWithFetchSpecification(*specification); const auto& element : *held) {
                auto key = static_cast<OVObject*>(element.get())->primaryKey();
                if (auto* number = as<Number>(key.get()); number && keys.contains(number->longLongValue()))
                    registerRequiredPrimaryKey(number);
            }
        }
    } catch (const Exception& exception) {
        SRLog("The first ticket phase of %@ failed: %@", databaseIdentifierString(), exceptionText(exception));
        SRErrorManager::inputMessage(*String::format(
            "Applying another user's changes failed (%@). Please tell the person who looks after the system, and restart the application "
            "to be safe.",
            exceptionText(exception).get()));
    }
}

void OVEditingContext::handleUDPSecondPhase(const Dictionary& handOver)
{
    assertMainThread();
    if (contextWasShutDown_)
        return;
    const auto target = phaseTarget(*this, handOver, *liveEditors());
    auto* rows = as<Array>(handOver.objectForKey("dics"));
    if (!target.entity || !rows)
        return;
    TicketPhaseScope scope(*this);
    try {
        selectChannel();
        tellPhaseEditors<const Array&>(target, &OVEditingContextEditor::handleUpdatedDics, *rows);
        // A tool keeps no display groups for most objects it holds: its application context takes
        // the rows itself.
        if (::isTool() && isKindOf("OVApplicationContext") && target.entity->primaryKeyAttributeName()) {
            OVDirectUpdateSuppression suppression;
            for (const auto& row : *rows)
                if (auto* values = as<Dictionary>(row.get()))
                    updateObjectFromDic(*values, *target.entity, nullptr, false);
        }
    } catch (const Exception& exception) {
        SRLog("The second ticket phase of %@ failed: %@", databaseIdentifierString(), exceptionText(exception));
    }
}

void OVEditingContext::handleUDPThirdPhase(const Dictionary& handOver)
{
    assertMainThread();
    if (contextWasShutDown_)
        return;
    if (!handOver.objectForKey("entityName")) {
        SRLog("The third ticket phase got no entity name: %@", &handOver);
        return;
    }
    const auto target = phaseTarget(*this, handOver, *liveEditors());
    auto* rows = as<Array>(handOver.objectForKey("dics"));
    if (!target.entity || !rows)
        return;
    TicketPhaseScope scope(*this);
    try {
        selectChannel();
        tellPhaseEditors<const Array&>(target, &OVEditingContextEditor::handleValidatedDics, *rows);
        if (::isTool())
            for (const auto& row : *rows)
                if (auto* values = as<Dictionary>(row.get()))
                    validateObjectFromDic(*values, *target.entity, nullptr, false);
    } catch (const Exception& exception) {
        SRLog("The third ticket phase of %@ failed: %@", databaseIdentifierString(), exceptionText(exception));
    }
}

void OVEditingContext::collectPrimKeyPhase(const Dictionary& handOver)
{
    SRLog("collectPrimKeyPhase of %@ keeps no keys: %@", databaseIdentifierString(), handOver.objectForKey("entityName"));
}

void OVEditingContext::handlePostponedRelationshipObjects()
{
    assertMainThread();
    if (!postponedRelationshipObjects_)
        return;
    auto objects = std::exchange(postponedRelationshipObjects_, nullptr);
    for (const auto& object : *objects)
        static_cast<OVObject*>(object.get())->finallyPerformSettingOfRelationships();
}
