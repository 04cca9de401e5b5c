#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

class Array;
class MutableArray;
class MutableDictionary;
class OVEditingContext;
class OVObject;
class SDMReadOnlyContext;

// Prepares the tables a formula's meaning depends on, after every log-on: for "ROOT" it seeds the
// well-known identifier classes and operators (and deletes every other operator record), for every
// user it refreshes the LaTeX document classes from the resource files; it initialises the
// operator manager, keeps the identifier classes by name and keeps the read-only context in which
// document files are opened. One shared instance, main thread only.
//
// Files: SDMRealmManager.cpp (initialisation, lookups), SDMRealmSeeding.cpp (the seeding steps).
class SDMRealmManager : public Object {
    OBJECT_CLASS(SDMRealmManager)
public:
    SDMRealmManager();
    ~SDMRealmManager() override;

    static SDMRealmManager& sharedManager();

    // Called right after a successful log-on with the log-on context. Without a context the current
    // read-only context takes its place; with neither nothing changes. The identifier classes are
    // read anew each time, so none is kept from a context that has closed since.
    void initializeWithEditingContext(OVEditingContext* context);
    // The read-only context over the last log-on context.
    SDMReadOnlyContext* flatFileContext() const noexcept { return flatFileContext_.get(); }
    // The identifier-class record of the name (none: "StandardScalar"); none before the first
    // initialisation (logged).
    Ref<OVObject> identifierClassNamed(const String* name) const;
    bool isInitialized() const noexcept { return identifierClassesDic_ != nullptr; }

    // Seeding (SDMRealmSeeding.cpp). Each does nothing when the model lacks its entity.
    void ensureExistenceOfWellKnownIdentifierClassesWithEditingContext(OVEditingContext& context);
    void ensureExistenceOfWellKnownIdentifierClassNamed(const String& name, int geometricType, const String* dimension, OVEditingContext& context);
    void ensureExistenceOfWellKnownOperatorsWithEditingContext(OVEditingContext& context);
    // Operand, result and compatible classes by name (none: no value). Answers the ensured record.
    Ref<OVObject> ensureExistenceOfWellKnownOperatorNamed(const String& name, const String& tag, const String* leftOperand, const String* rightOperand,
        const String* result, int significance, const String* unicode, const String* compatibility, int arity, bool associative, bool commutative,
        OVEditingContext& context, const Array& operators);
    void ensureExistenceOfWellKnownDocumentClassesWithEditingContext(OVEditingContext& context);
    void ensureExistenceOfWellKnownDocumentClassNamed(const String& name, const String& preamble, OVEditingContext& context);

private:
    Ref<MutableDictionary> identifierClassesDic_;
    Ref<SDMReadOnlyContext> flatFileContext_;
};
