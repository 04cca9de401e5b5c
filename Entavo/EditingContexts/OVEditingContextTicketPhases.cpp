// The main-thread phases that apply another client's save while the ticket thread waits, each for
// every entity of the ticket at once: deletions, created rows and the keys of updated rows somebody
// shows or holds (first), the updated rows (second), the validated rows of tool processes (third),
// with the keys of validated rows held collected before it. Each entity's part reads through the
// write channel (access mode 2) and restores the access mode it found.

#include "Entavo/EditingContexts/OVEditingContext.h"

#include "Baserik/Collections/NSProcessInfoExtension.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVDirectUpdateSuppression.h"
#include "Entavo/EditingContexts/OVTicketPhases.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/Exception.h"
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

// The row dictionaries of a phase, for a context that finds their objects itself.
std::vector<OVEditingContext::RowOfObject> rowsWithoutObjects(const Array& rows)
{
    std::vector<OVEditingContext::RowOfObject> batch;
    for (const auto& element : rows)
        if (auto* row = as<Dictionary>(element.get()))
            batch.push_back({row, nullptr});
    return batch;
}

} // namespace

// The entity of one part of a phase and the editors that show its table entity.
struct OVEditingContext::TicketPhaseTarget {
    OVEntity* entity = nullptr;
    std::vector<OVEditingContextEditor*> editors;

    template <class Argument>
    void tell(void (OVEditingContextEditor::*message)(Argument), Argument argument) const
    {
        for (OVEditingContextEditor* editor : editors)
            (editor->*message)(argument);
    }
};

void OVEditingContext::runTicketPhase(const char* phase, const String* entityName, bool tellsUser, FunctionRef<void(TicketPhaseTarget&)> work)
{
    assertMainThread();
    if (contextWasShutDown_)
        return;
    Ref<OVEntity> entity = entityName && model_ ? model_->entityNamed(*entityName) : nullptr;
    if (!entity) {
        SRLog("The %s ticket phase names no entity of %@: %@", phase, databaseIdentifierString(), entityName);
        return;
    }
    // The editors are held for the phase: one that leaves the context meanwhile is still told.
    const Ref<Array> editors = liveEditors();
    TicketPhaseTarget target {entity.get(), {}};
    if (auto* tableEntity = entity->tableEntity())
        for (const auto& element : *editors) {
            auto& editor = dynamic_cast<OVEditingContextEditor&>(*element);
            if (OVEntity* shown = editor.displayedEntity(); shown && shown->tableEntity() == tableEntity)
                target.editors.push_back(&editor);
        }
    TicketPhaseScope scope(*this);
    try {
        work(target);
    } catch (const Exception& exception) {
        SRLog("The %s ticket phase of %@ failed: %@", phase, databaseIdentifierString(), &exception.reason());
        if (tellsUser)
            SRErrorManager::inputMessage(*String::format(
                "Applying another user's changes failed (%@). Please tell the person who looks after the system, and restart the application "
                "to be safe.",
                &exception.reason()));
    }
}

void OVEditingContext::handleUDPFirstPhase(OVTicketFirstPhase& phase)
{
    for (auto& part : phase.entities) {
        setRequestPrimKeys(*Array::array());
        if (part.changes)
            runTicketPhase("first", part.entityName.get(), true, [&](TicketPhaseTarget& target) { applyFirstPhase(*part.changes, target); });
        part.requestedKeys = requestPrimKeys();
    }
}

void OVEditingContext::applyFirstPhase(Dictionary& changes, TicketPhaseTarget& target)
{
    setTransactionVersion(changes.objectForKey("transactionVersion"));
    if (auto* deleted = as<Array>(changes.objectForKey("deleted")); ticketListHoldsElements(deleted)) {
        try {
            objectsGotDeletedExternallyWithUserInfo(
                Dictionary::withEntries({{"entityName"_s, target.entity->name()}, {"primaryKeys"_s, Ref<Object>(deleted)}}).get());
        } catch (const Exception& exception) {
            throw InternalInconsistencyException(String::format("DELETED (%@) %@", this, &exception.reason()));
        }
    }
    target.tell(&OVEditingContextEditor::handleCreatedPrimKeysDic, &changes);
    if (auto* updated = as<Array>(changes.objectForKey("updatedPrimKeys")); ticketListHoldsElements(updated)) {
        const auto keys = keySet(*updated);
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(target.entity->name().get(), nullptr, nullptr);
        for (const Ref<Array> held = objectsInContextWithFetchSpecification(*specification); const auto& element : *held) {
            auto key = static_cast<OVObject*>(element.get())->primaryKey();
            if (auto* number = as<Number>(key.get()); number && keys.contains(number->longLongValue()))
                registerRequiredPrimaryKey(number);
        }
    }
}

void OVEditingContext::handleUDPSecondPhase(const OVTicketRowsPhase& phase)
{
    for (const auto& part : phase.entities) {
        if (!part.rows)
            continue;
        runTicketPhase("second", part.entityName.get(), false, [&](TicketPhaseTarget& target) {
            selectChannel();
            target.tell<const Array&>(&OVEditingContextEditor::handleUpdatedDics, *part.rows);
            // A tool keeps no display groups for most objects it holds: its application context
            // takes the rows itself.
            if (::isTool() && isKindOf("OVApplicationContext") && target.entity->primaryKeyAttributeName()) {
                OVDirectUpdateSuppression suppression;
                updateObjectsFromDics(rowsWithoutObjects(*part.rows), *target.entity);
            }
        });
    }
    handlePostponedRelationshipObjects();
}

void OVEditingContext::collectPrimKeyPhase(OVTicketKeysPhase& phase)
{
    assertMainThread();
    for (auto& part : phase.entities) {
        if (!part.entityName || !part.primaryKeys)
            continue;
        setRequestPrimKeys(*Array::array());
        collectPrimKeys(*part.entityName, *part.primaryKeys);
        part.requestedKeys = requestPrimKeys();
    }
}

void OVEditingContext::collectPrimKeys(const String& entityName, const Array&)
{
    SRLog("collectPrimKeyPhase of %@ keeps no keys: %@", databaseIdentifierString(), &entityName);
}

void OVEditingContext::handleUDPThirdPhase(const OVTicketRowsPhase& phase)
{
    for (const auto& part : phase.entities) {
        if (!part.rows)
            continue;
        runTicketPhase("third", part.entityName.get(), false, [&](TicketPhaseTarget& target) {
            selectChannel();
            target.tell<const Array&>(&OVEditingContextEditor::handleValidatedDics, *part.rows);
            if (::isTool())
                validateObjectsFromDics(rowsWithoutObjects(*part.rows), *target.entity);
        });
    }
}

void OVEditingContext::updateObjectsFromDics(const std::vector<RowOfObject>& rows, OVEntity& entity)
{
    for (const auto& [row, object] : rows)
        updateObjectFromDic(*row, entity, object, false);
}

void OVEditingContext::validateObjectsFromDics(const std::vector<RowOfObject>& rows, OVEntity& entity)
{
    for (const auto& [row, object] : rows)
        validateObjectFromDic(*row, entity, object, false);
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
