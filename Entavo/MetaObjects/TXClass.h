#pragma once

#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/MetaObjects/TXBase.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Platform/Core/Notifications/NotificationCenter.h"

class OVQualifier;
class TXModule;

// A class of the application model: one entity, its table, its properties and viewer boxes.
// A class without parent is a table class; its descendants' rows share its table. Keeps the
// application joins per application (until `invalidate`) and the derived properties per
// relationship name (for the row's lifetime) and its properties by name (until a property row of
// its context changes, TXPropertyRowsDidChangeNotification, or the row is invalidated).
class TXClass : public TXBase, public TXClassDescription {
    OBJECT_CLASS(TXClass)
public:
    // Hierarchy.
    TXClass* parentClass() const;
    TXModule* module() const;
    bool isTableClass() const override;
    // The topmost ancestor, or the class itself.
    TXClass& tableClass() const;
    // The number of ancestors.
    int level() const;
    // YES when the other class is a strict ancestor.
    bool inheritsFrom(const TXClass& other) const;
    Ref<Array> superclassesIncludingSelf(bool includingSelf) const;
    Ref<Array> allClassIds() const { return parentclassIdsIncludingSelf(true); }
    Ref<Array> parentclassIdsIncludingSelf(bool includingSelf) const;
    Ref<Array> subclassesIncludingSelf(bool includingSelf) const { return subclassesIncludingSelf(includingSelf, nullptr); }
    // Depth first in "subClasses" order; a sub-class outside the modules (when given) is skipped
    // with its descendants.
    Ref<Array> subclassesIncludingSelf(bool includingSelf, const Array* modules) const;
    Ref<Array> subclassIdsIncludingSelf(bool includingSelf) const;
    // nil for a table class unless all are asked for; else the class's id and those of its
    // descendants.
    Ref<Array> fetchRowsClassIdsAll(bool all) const;
    Ref<Array> fetchRowsClassIds() const { return fetchRowsClassIdsAll(false); }
    // The sub-classes the module sees, by name.
    Ref<Array> sortedSubclassesForModule(TXModule& module) const;
    TXClass* subclassNamed(const String& name) const;

    // Names.
    Ref<String> name() const override;
    // "C" followed by the table class's primary key.
    Ref<String> externalName() const override;
    Ref<String> entityNameWithModulePrefix() const override;
    // With an application that joins the class: the application's and the join's names.
    Ref<String> entityNameForApplication(const Object* application) const override;
    // The application's join row of the class, or nil.
    Ref<OVObject> joinForApplication(OVObject& application) const;
    // The entity name, then "_" and the protocol names sorted and joined by "_".
    static Ref<String> entityNameForEntityNamedProtocols(const String& entityName, const Array* protocols);
    Ref<String> stringRepresentation() const;
    Ref<String> description() const override;

    // Protocols and the common meta-object columns.
    bool isProtocolClass() const override;
    // Only the part after the first "_" of the name counts; ancestors are asked too.
    bool conformsToProtocolNamed(const String& name) const;
    bool shouldBeSubclassOfTXObject() const override;

    // Properties: own ones first, then the parent's answer.
    TXProperty* propertyWithQualifier(OVQualifier& qualifier) const;
    TXPropertyDescription* propertyNamed(const String& name) const override;
    TXProperty* propertyWithName(const String& name) const;
    TXProperty* propertyWithPropertyId(const Object* propertyId) const;
    // One property per name, own ones replacing inherited ones.
    Ref<Array> allProperties() const override;
    Ref<Array> roles() const override;
    // The derived properties (kind 8) of allProperties.
    Ref<Array> allDerivedProperties() const override;
    TXProperty* stringRepresentationProperty() const override;
    bool hasStringRepresentationProperty() const override { return stringRepresentationProperty() != nullptr; }
    Ref<Array> propertiesToBeInvalidatedForOperandPrefix(const String& prefix, Object* object) const override;

    // Viewer boxes (own boxes only).
    Ref<OVObject> viewerWithIdentification(const String* identification) const;
    Ref<OVObject> designatedViewer() const { return viewerWithIdentification(nullptr); }
    Ref<Array> designatedViewers() const;

    // A property-ID representation (identifications joined by "!", back steps marked by "-") as a
    // key path in names; a forward step without property stays as it is, a back step reads "(Null)".
    static Ref<String> stringForPropIDRepresentation(const String& representation, OVEditingContext& context);
    // ID representations (TXIDRepresentations.cpp). A class identification, or a class's and a
    // property's joined by "_" (a help entity), as an entity name of the loaded application.
    static Ref<String> entityNameForIdentifierRepresentation(const String& representation, OVEditingContext& context);
    // A marker of stored code: "<entity representation>#<property-ID representation>" as a key
    // path in names, else the entity name.
    static Ref<String> stringForIDRepresentation(const String& representation, OVEditingContext& context);
    // The ID representation of an entity name seen from the module; nil (logged) when no class
    // or help-entity property has the name.
    static Ref<String> identificationRepresentationForEntityName(const String& entityName, TXModule& module);
    // A key path in names, starting at this class, as a property-ID representation; nil when a
    // step names nothing.
    Ref<String> propIDRepresentationForString(const String& keyPath) const;

    // Changes.
    // The rule, save, delete, awake and free-text code keys store nil for a blank text.
    Ref<Object> correctedValueForAttribute(const OVAttribute& attribute, Object* value) const override;
    bool shouldChangeMetaProperty(const String& key) override;
    void didChangeMetaProperty(const String& key) override;
    // Sets "modified" to now here and in every descendant (not while importing or deleting).
    void makeClassDirty();
    // Deletes the class's type rows.
    std::shared_ptr<Exception> validateMetaForDelete() override;
    // Drops the application joins, then invalidates the row.
    void invalidate() override;

private:
    template <class Predicate>
    TXProperty* lastPropertyMatching(Predicate matches) const;
    void moveIntoModule(TXModule& module);

    mutable Ref<MutableDictionary> joinCache_;
    mutable Ref<MutableDictionary> propertiesByName_;
    mutable ObserverToken propertyRowsChanged_;
    mutable Ref<MutableDictionary> operandPrefixCache_;
};
