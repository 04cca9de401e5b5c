/*
 * Brings the stored formula tables up to date at log-on and afterwards answers lookups from
 * memory. Control runs in a fixed order: the read-only context is replaced, records are seeded,
 * changes are saved, the operator manager starts, and last a fresh dictionary of identifier-class
 * records is filled by name. That dictionary doubles as the sign of being initialised, so
 * identifierClassNamed warns and gives null until it exists.
 */
#include "Docuvane/Formulas/Tables/SDMRealmManager.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Formulas/Contexts/SDMReadOnlyContext.h"
#include "Docuvane/Formulas/Tables/SDMOperatorManager.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"

DEFINE_CLASS(SDMRealmManager, Object);

SDMRealmManager::SDMRealmManager() = default;
SDMRealmManager::~SDMRealmManager() = default;

SDMRealmManager& SDMRealmManager::sharedManager()
{
    static const Ref<SDMRealmManager> shared = make<SDMRealmManager>();
    return *shared;
}

void SDMRealmManager::initializeWithEditingContext(OVEditingContext* editingContext)
{
    SRLog("SDMRealmManager initializeWithEditingContext %@", editingContext);
    // Holds a reference for the whole call. When the old flatFileContext_ stands in for a missing
    // argument, that member is replaced a few lines further down while the context is still in
    // use.
    Ref<OVEditingContext> context = editingContext;
    if (!context)
        context = flatFileContext_;
    if (!context)
        return;
    auto readOnly = make<SDMReadOnlyContext>();
    flatFileContext_ = readOnly->initWithParentContext(*context) ? readOnly : nullptr;

    Ref<String> userName = context->currentUserName();
    if (userName && userName->isEqualToASCII("ROOT")) {
        ensureExistenceOfWellKnownIdentifierClassesWithEditingContext(*context);
        ensureExistenceOfWellKnownOperatorsWithEditingContext(*context);
    }
    ensureExistenceOfWellKnownDocumentClassesWithEditingContext(*context);
    context->saveChanges();
    SDMOperatorManager::sharedManager().initializeWithEditingContext(context.get());

    // Created before the entity check, so a model without the entity still counts as initialised
    // and its lookups find nothing, without the warning.
    identifierClassesDic_ = MutableDictionary::dictionary();
    if (!context->entityNamed("SDM_IdentifierClass"_key, false))
        return;
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName("SDM_IdentifierClass"_s.get(), nullptr, nullptr);
    Ref<Array> records = context->objectsWithFetchSpecification(*specification);
    for (const Ref<Object>& record : records->elements()) {
        // Records without a text name are skipped. Of two records with the same name, the one
        // fetched later stays.
        if (auto name = as<String>(nilForNull(record->valueForKey("name"_key))))
            identifierClassesDic_->setObjectForKey(record.get(), *name);
    }
}

Ref<OVObject> SDMRealmManager::identifierClassNamed(const String* name) const
{
    if (!identifierClassesDic_) {
        SRLog("WARNING: _identifierClassesDic not yet setu up (identifierClassNamed:)");
        return nullptr;
    }
    static const Ref<String> scalar = "StandardScalar"_s;
    return as<OVObject>(identifierClassesDic_->objectForKey(name ? *name : *scalar));
}
