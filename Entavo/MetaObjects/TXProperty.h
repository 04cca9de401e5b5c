#pragma once

#include "Entavo/MetaModel/TXPropertyDescription.h"
#include "Entavo/MetaObjects/TXBase.h"

class OVQualifier;
class TXClass;

// A property of a meta class: an attribute, a relationship of one of the categories, a history
// or a derived value. A property overrides the same-named property of an ancestor class; its root
// property (the same-named one in the most distant ancestor) gives the column and the caching.
class TXProperty : public TXBase, public TXPropertyDescription {
    OBJECT_CLASS(TXProperty)
public:
    // What the model asks.
    Ref<String> name() const override;
    // "A" followed by the root property's primary key.
    Ref<String> columnName() const override;
    // nil for a one-to-many property; else the name without "_" followed by "Id" when it has "_",
    // the lower-cased name followed by "Id" otherwise.
    Ref<String> attributeName() const override;
    // "backTo", the owning class's name, the name and "Id" for a one-to-many property; else nil.
    Ref<String> backToAttributeName() const override;
    bool isOneToManyRelationship() const override;
    bool isDerived() const override;
    bool isCached() const override;

    // The category's kind; -1 without category.
    int kind() const;
    int32_t categoryKind() const override { return kind(); }
    // The class of a many-to-many property's link rows.
    Ref<Object> role() const override { return value("role"_key); }
    // Kinds 0, 1 and 5: the destination is copied with its owner.
    bool shouldBeDuplicated() const override;
    // The value is stored: cached, or not derived.
    bool isConcrete() const;
    bool allowsWidth() const { return false; }
    int width() const { return 0; }
    // "<name>History" for a history, else the name.
    Ref<String> relationshipName() const;
    // "backTo_<class>_<name>".
    Ref<String> backToRelationshipName() const;
    // "<class>::<name>".
    Ref<String> shortDescription() const;
    // "Duplicate", "Reference" or "Nullify" for the duplication rules 0 to 2; nil otherwise.
    Ref<String> duplicationRuleString() const;

    // The owning class row.
    TXClass* owningClass() const;
    Ref<Object> module() const { return value("backTo_TXModule_properties"_key); }
    // The same-named property of the most distant ancestor that has one, else this property.
    TXProperty& rootProperty() const;
    // The last own same-named property of the owning class, its descendants and its ancestors
    // (nearest first), this one included.
    Ref<Array> equallyNamedProperties() const;
    // Orders by name, then by the level of the owning class (an inheriting class's property after
    // the inherited one), then by primary key; a missing name, class or key orders first (a
    // missing name is logged).
    ComparisonResult compare(const TXProperty& other) const;

    // The change rules: "duplicationRule" stays on derived properties; otherwise the module must
    // be updateable by the current user. A property moves only into its class's module or below.
    bool shouldChangeMetaProperty(const String& key) override;
    bool shouldChangeMetaPropertyToValue(const String& key, Object* value) override;
    // Marks the owning class as modified.
    void didChangeMetaProperty(const String& key) override;
    // A property that is not derived keeps no operand links.
    std::shared_ptr<Exception> validateMetaForSave() override;
    // Gives the property the class's own type when its type stands for a class that has several.
    void fixType();

    static Ref<OVObject> propertyForPropertyIdentification(const String& identification, OVEditingContext& context);
    static Ref<OVObject> propertyForPropertyId(Object* primaryKey, OVEditingContext& context);
    // Qualifiers on properties of the module (any module when nil).
    static Ref<OVQualifier> stringRepresentationQualifierForModule(OVObject* module);
    static Ref<OVQualifier> derivedQualifierForModule(OVObject* module);
    static Ref<OVQualifier> derivedQualifierForModules(const Array* modules);
    static Ref<OVQualifier> nonDerivedQualifierForModule(OVObject* module);

    Ref<Object> ownValueForKey(const String& key) override;
    // "shouldChangeCode" and "shouldChangeToValueCode" store nil for a blank text.
    Ref<Object> correctedValueForAttribute(const OVAttribute& attribute, Object* value) const override;
};
