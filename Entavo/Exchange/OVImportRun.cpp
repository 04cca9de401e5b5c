/*
 * Makes an import all or nothing and bounds what a record may change. Runs form a stack through
 * currentImportRun, and the outermost one holds the undo manager, the created objects and the
 * record counters for the whole call. Its constructor swaps the undo manager in; its destructor
 * plays the changes back or hands them over, then restores the former manager. The static helpers
 * throw a refusal, which runImport() reports at the outermost level.
 */
#include "Entavo/Exchange/OVImportRun.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Undo/SRUndoManager.h"
#include "Baserik/Undo/SRUndoOperation.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Null.h"

#include <fmt/format.h>

#include <array>
#include <string_view>

namespace {

// Top of the stack of live runs, nil outside an import. Runs have to end in the reverse order of
// their start.
OVImportRun* currentImportRun = nullptr;

// The run that decides for the whole call.
OVImportRun* outermostImportRun()
{
    OVImportRun* run = currentImportRun;
    while (run && !run->isOutermost())
        run = run->outerRun();
    return run;
}

// The common columns every meta-derived row carries: who owns it, its class, its rights, its age.
constexpr std::array<std::string_view, 6> importProtectedColumnNames {"classId", "txclassId", "ownerId", "groupId", "privileges", "creation"};

bool isMetaColumnName(const String& name)
{
    const std::string text = name.utf8();
    for (auto protectedName : importProtectedColumnNames)
        if (text == protectedName)
            return true;
    return false;
}

std::string textOf(const Object* value)
{
    if (!value)
        return "";
    if (auto* text = dynamic_cast<const String*>(value))
        return text->utf8();
    return value->description()->utf8();
}

} // namespace

OVImportRun::OVImportRun(OVEditingContext& context) : context_(context), outer_(currentImportRun)
{
    assertMainThread();
    currentImportRun = this;
    if (outer_)
        return;
    // The call's changes are recorded on an undo manager of its own, so that playing them back
    // never reaches into what the user did before; a committed call hands them to the user's.
    ownUndoManager_ = make<SRUndoManager>();
    previousUndoManager_ = context.undoManager();
    context.setUndoManager(ownUndoManager_.get());
    ownUndoManager_->beginEditing();
}

// In runImport() the run outlives the catch block, so a failure is reported first and its changes
// are played back afterwards.
OVImportRun::~OVImportRun()
{
    currentImportRun = outer_;
    if (outer_)
        return;
    ownUndoManager_->endEditing();
    if (!committed_ && ownUndoManager_->beginUndoing()) {
        SRLog("The import is undone: nothing of it stays in %@", &context_);
        ownUndoManager_->undo();
        ownUndoManager_->endUndoing();
        // Undoing may already have taken an object out of the context, so only those still
        // inserted are deleted, by force.
        for (const auto& object : createdObjects_)
            if (object->editingContext() == &context_ && context_.isInsertedObject(*object))
                context_.deleteObjectForce(*object, true);
    }
    // A committed call is one step the user can undo.
    if (committed_ && previousUndoManager_)
        previousUndoManager_->takeLastUndoGroupOf(*ownUndoManager_);
    // Restored last, so that the deletions above are not recorded in the user's undo history.
    context_.setUndoManager(previousUndoManager_.get());
}

void OVImportRun::commit() { committed_ = true; }

// Without a run this does nothing. Otherwise the outermost run keeps the object, as it is the one
// that cleans up.
void OVImportRun::noteCreatedObject(OVObject& object)
{
    if (OVImportRun* run = outermostImportRun())
        run->createdObjects_.emplace_back(&object);
}

bool OVImportRun::isProtectedAttribute(const OVEntity& entity, const OVAttribute& attribute)
{
    if (attribute.isPrimaryKey() || attribute.isForeignKey() || isMetaColumnName(*attribute.name()))
        return true;
    // Catches the entity's key attribute by name, even if the attribute itself is not flagged as
    // primary key.
    auto key = entity.primaryKeyAttribute();
    return key && key->name()->isEqualToString(attribute.name().get());
}

// An ordinary to-one relationship stays writable although its foreign key is not: one held by
// customerId may be set, one held by ownerId may not.
bool OVImportRun::isProtectedRelationship(const OVEntity& entity, const OVRelationship& relationship)
{
    if (relationship.isToMany())
        return false;
    auto source = relationship.sourceAttribute();
    return source && isMetaColumnName(*source->name());
}

void OVImportRun::setValue(OVObject& object, Object* value, const String& key, const String& source)
{
    if (object.takeValueForKey(value, &key))
        return;
    throw OVImportRefusal(fmt::format("{}: the value of \"{}\" was refused ({})", source.utf8(), key.utf8(), textOf(value)));
}

// Without an expected entity, any entity passes.
void OVImportRun::checkEntity(const OVEntity& entity, const OVEntity* expected, const String& source)
{
    if (!expected || entity.isKindOfEntity(expected))
        return;
    throw OVImportRefusal(fmt::format("{}: \"entityName\" names {}, which is neither {} nor one of its sub-entities", source.utf8(),
        entity.name()->utf8(), expected->name()->utf8()));
}

// The first key present wins, in the order listed: entityName Contact with remoteId 12 gives
// "Record Contact remoteId 12".
Ref<String> OVImportRun::recordName(const Dictionary& record)
{
    std::string name = textOf(nilForNull(record.objectForKey("entityName")));
    for (const char* key : {"primaryKey", "remoteId", "id"}) {
        if (auto* value = nilForNull(record.objectForKey(key))) {
            name += (name.empty() ? "" : " ") + std::string(key) + " " + textOf(value);
            break;
        }
    }
    return String::withUTF8("Record " + (name.empty() ? std::string("without entity name and key") : name));
}

// Depth falls again when a guard ends, while the record count grows for the whole call. With 100
// levels open the next one is refused. The depth is raised last because a constructor that throws
// gets no destructor call to lower it.
OVImportRun::Nesting::Nesting(const String& source)
{
    OVImportRun* run = outermostImportRun();
    if (!run)
        return;
    if (run->depth_ >= MaximumNestingDepth)
        throw OVImportRefusal(fmt::format("{}: records nest deeper than {} levels", source.utf8(), MaximumNestingDepth));
    if (++run->records_ > MaximumRecordCount)
        throw OVImportRefusal(fmt::format("{}: one import takes at most {} records", source.utf8(), MaximumRecordCount));
    ++run->depth_;
}

OVImportRun::Nesting::~Nesting()
{
    if (OVImportRun* run = outermostImportRun(); run && run->depth_ > 0)
        --run->depth_;
}

void reportFailedImport(const Exception& exception)
{
    SRLog("Import refused: %@", &exception.reason());
    SRErrorManager::reportException(exception);
}
