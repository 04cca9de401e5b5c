#pragma once

#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/String.h"

#include <cstddef>
#include <vector>

class Dictionary;
class OVAttribute;
class OVEditingContext;
class OVEntity;
class OVObject;
class OVRelationship;
class SRUndoManager;

// A record of an import that cannot be taken: the reason names the record and the key.
DECLARE_EXCEPTION(OVImportRefusal);

// One import call into an editing context (records from JSON, objects from XML or JSON): all or
// nothing. Every change it makes is recorded as undo steps (on the context's undo manager, else on
// one of its own for the call); when the call ends without commit() the steps are played back, so
// a refused record leaves nothing of the call in the context. Nested calls join the outermost run.
//
// What an outside record may change is bounded here: the primary key, foreign keys and the common
// meta columns are never taken from it (nor the to-one relationships those columns hold), every
// other value goes through the object's change sequence with its rights and rules, a record may
// only name the expected entity or one of its sub-entities, and records nest at most
// MaximumNestingDepth deep and number at most MaximumRecordCount per call. Main thread only.
class OVImportRun {
public:
    static constexpr size_t MaximumNestingDepth = 100;
    static constexpr size_t MaximumRecordCount = 1'000'000;

    explicit OVImportRun(OVEditingContext& context);
    ~OVImportRun();
    OVImportRun(const OVImportRun&) = delete;
    OVImportRun& operator=(const OVImportRun&) = delete;

    // Keeps the changes of the call (only the outermost run decides).
    void commit();
    bool isOutermost() const noexcept { return outer_ == nullptr; }
    OVImportRun* outerRun() const noexcept { return outer_; }

    // The names the import never writes: meta columns by name, keys by their attribute.
    static bool isProtectedAttribute(const OVEntity& entity, const OVAttribute& attribute);
    static bool isProtectedRelationship(const OVEntity& entity, const OVRelationship& relationship);

    // An object the call created and inserted: it goes again when the call fails, also where its
    // rights would not let it be deleted.
    static void noteCreatedObject(OVObject& object);

    // Sets the value through the change sequence; raises OVImportRefusal naming the source (the
    // record or element) and the key when the object refuses it.
    static void setValue(OVObject& object, Object* value, const String& key, const String& source);
    // Raises OVImportRefusal unless the entity is the expected one or one of its sub-entities.
    static void checkEntity(const OVEntity& entity, const OVEntity* expected, const String& source);
    // A short name of a record for messages: "Record", its entity name and key.
    static Ref<String> recordName(const Dictionary& record);

    // Counts a record one level deeper while the guard lives; raises beyond the limits.
    class Nesting {
    public:
        explicit Nesting(const String& source);
        ~Nesting();
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
    };

private:
    OVEditingContext& context_;
    OVImportRun* outer_;
    Ref<SRUndoManager> ownUndoManager_;
    Ref<SRUndoManager> previousUndoManager_;
    std::vector<Ref<OVObject>> createdObjects_;
    bool committed_ = false;
    size_t depth_ = 0;
    size_t records_ = 0;
};

// Runs the import body as one all-or-nothing call: a refusal (or any exception) undoes the call's
// changes, is reported through the error manager and answers nil; nested calls let it rise to the
// outermost one.
template <class Result, class Body>
Ref<Result> runImport(OVEditingContext& context, Body&& body);

// The error report of a failed call, kept apart so that the template above stays small.
void reportFailedImport(const Exception& exception);

template <class Result, class Body>
Ref<Result> runImport(OVEditingContext& context, Body&& body)
{
    OVImportRun run(context);
    if (!run.isOutermost())
        return body();
    try {
        Ref<Result> result = body();
        run.commit();
        return result;
    } catch (const Exception& exception) {
        reportFailedImport(exception);
        return nullptr;
    }
}
