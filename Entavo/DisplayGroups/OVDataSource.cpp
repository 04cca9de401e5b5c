/*
 * Gives data sources their common behaviour by passing requests on to the editing context they
 * hold. Without a context nothing can be created, yet deletion is permitted.
 */
#include "Entavo/DisplayGroups/OVDataSource.h"

#include "Entavo/DisplayGroups/OVDetailDataSource.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(OVDataSource, Object,
    c.keyAccessor("entity", &OVDataSource::entity);
    c.keyAccessor("editingContext", &OVDataSource::editingContext););

OVDataSource::OVDataSource(OVEditingContext* editingContext) : editingContext_(editingContext) {}

OVEditingContext* OVDataSource::editingContext() const { return editingContext_.get(); }

Ref<OVObject> OVDataSource::createObject()
{
    // The virtual entity() decides what is made, so a derived source gets objects of its own
    // entity without overriding this.
    return editingContext_ ? editingContext_->createObjectForEntity(entity()) : nullptr;
}

Ref<OVDetailDataSource> OVDataSource::dataSourceQualifiedByKey(const String& key)
{
    // The new source holds this one as its master and so keeps it alive.
    return make<OVDetailDataSource>(this, key);
}

void OVDataSource::setAuxiliaryQualifier(OVQualifier* qualifier) { qualifier_ = qualifier; }

OVQualifier* OVDataSource::auxiliaryQualifier() const { return qualifier_.get(); }

bool OVDataSource::shouldDeleteObjects(const Array& objects)
{
    return !editingContext_ || editingContext_->shouldDeleteObjects(objects);
}
