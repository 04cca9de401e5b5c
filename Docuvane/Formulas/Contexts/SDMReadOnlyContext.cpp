/*
 * Layers an in-memory context over a parent context. Fetches and entity lookups are tried here
 * first and passed on with the same arguments when they find nothing, while class identification
 * and the current user go straight to the parent. Until initWithParentContext has succeeded there
 * is no parent, and what would be passed on ends here.
 */
#include "Docuvane/Formulas/Contexts/SDMReadOnlyContext.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(SDMReadOnlyContext, OVFlatFileEditingContext);

SDMReadOnlyContext::SDMReadOnlyContext() = default;
SDMReadOnlyContext::~SDMReadOnlyContext() = default;

bool SDMReadOnlyContext::initWithParentContext(OVEditingContext& parent)
{
    // The parent is stored only once the base class has accepted the model, so a failed init
    // leaves nothing to fall back to.
    if (!initWithModel(parent.model(), nullptr))
        return false;
    parent_ = &parent;
    return true;
}

Ref<Array> SDMReadOnlyContext::objectsWithFetchSpecificationFetchMode(OVFetchSpecification& fetchSpecification, bool includeInsertion, int fetchMode)
{
    Ref<Array> own = OVFlatFileEditingContext::objectsWithFetchSpecificationFetchMode(fetchSpecification, includeInsertion, fetchMode);
    // An empty array counts as finding nothing. Results are not merged: a single own match hides
    // the parent's matches for that fetch.
    if ((own && !own->isEmpty()) || !parent_)
        return own;
    return parent_->objectsWithFetchSpecificationFetchMode(fetchSpecification, includeInsertion, fetchMode);
}

Ref<OVEntity> SDMReadOnlyContext::entityNamed(const String& name, bool extensiveSearch) const
{
    if (auto entity = OVFlatFileEditingContext::entityNamed(name, extensiveSearch))
        return entity;
    return parent_ ? parent_->entityNamed(name, extensiveSearch) : nullptr;
}

Ref<String> SDMReadOnlyContext::entityNameForClassIdentification(const String& identification) const
{
    return parent_ ? parent_->entityNameForClassIdentification(identification) : nullptr;
}

Ref<OVObject> SDMReadOnlyContext::currentUser() { return parent_ ? parent_->currentUser() : nullptr; }

Ref<String> SDMReadOnlyContext::currentUserName() { return parent_ ? parent_->currentUserName() : nullptr; }

void SDMReadOnlyContext::shutdown() { SRLog("SDMReadOnlyContext %@: shutdown leaves its objects and its parent context as they are", this); }
