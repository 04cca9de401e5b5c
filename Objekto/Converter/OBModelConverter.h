#pragma once

#include "Objekto/ClassModel/OBModel.h"

class OVAttribute;
class OVEntity;
class OVModel;

// Turns a class model into an object model: every class becomes an entity with a generated primary
// key, every attribute becomes columns, foreign keys, help entities and relationships according
// to its category, roles become role entities with actions and values that take, discard and test
// the role, and histories become tables of time-valid values. The naming rules below are what the
// stored tables and the objects' history and role operations rely on.
//
// Ownership: the converter owns its class model and the object model it builds last.
class OBModelConverter : public Object {
    OBJECT_CLASS(OBModelConverter)
public:
    OBModelConverter() = default;
    // initWithOBModel:
    explicit OBModelConverter(OBModel* obmodel);

    // The whole class model, starting from the meta entities of the model directory "Meta"; nil
    // when that directory cannot be read.
    static Ref<OVModel> fbmodelForOBModel(OBModel& obmodel);
    // The root classes of the classes and of every class they refer to, without meta entities.
    static Ref<OVModel> fbmodelForOBClasses(const OBClassList& classes);
    // The class alone, without meta entities.
    static Ref<OVModel> fbmodelForOBClass(const OBClass& obclass);

    const Ref<OBModel>& obmodel() const noexcept { return obmodel_; }
    // Converts afresh; nil with meta when the "Meta" model directory cannot be read.
    Ref<OVModel> fbmodelIncludingMeta(bool includeMeta);
    void setSuppressExtra(bool flag) { suppressExtra_ = flag; }

    // The base type of keys: "Integer" unless set to another known base type.
    static void setKeyType(const String& baseTypeName);
    static Ref<String> keyType();
    // "DateTime", the type of "validation" and "expiration".
    static Ref<String> timeType();

    // Naming rules.
    // "<lower-cased root class name>Id"; a sub-class shares its root's key name.
    static Ref<String> primaryKeyNameForClass(const OBClass& obclass);
    // The attribute name in upper case.
    static Ref<String> columnNameForAttribute(const String& attributeName);
    // "<lower-cased attribute name>Id".
    static Ref<String> foreignKeyNameForAttributeNamed(const String& attributeName);
    // "backTo<class name><attribute name>Id".
    static Ref<String> backForeignKeyNameForAttributeNamed(const String& attributeName, const String& className);
    // "<class name>_<attribute name>".
    static Ref<String> helpEntityNameForAttributeNamed(const String& attributeName, const String& className);
    // The help entity name in lower case.
    static Ref<String> relationshipNameForHelpEntityNamed(const String& helpEntityName);
    // "<attribute name>History".
    static Ref<String> relationshipNameForHistoryAttributeNamed(const String& attributeName);
    static Ref<String> relationshipNameForToManyAttributeNamed(const String& attributeName);
    // "backTo_<source entity name>_<relationship name>".
    static Ref<String> backRelationshipNameForRelationshipWithName(const String& relationshipName, const OVEntity& sourceEntity);
    // "value".
    static Ref<String> propertyNameForValueInIntermediate();
    // The role name in lower case; for a role held over periods followed by "Array".
    static Ref<String> toDestRelationshipNameForToOneRoleWithName(const String& roleName);
    static Ref<String> toDestRelationshipNameForToManyRoleWithName(const String& roleName);
    // The role class's parent class name in lower case.
    static Ref<String> toSourceRelationshipNameForRole(const OBClass& role);

private:
    // The conversion steps (OBModelConverter.cpp).
    void convert(bool includeMeta);
    void addClass(const OBClass& obclass);
    void addChildren(const OBClass& obclass);
    void addSubClass(const OBClass& subClass);
    void addRole(const OBClass& role);
    void addRole(const OBClass& role, OVEntity& parentEntity);
    void addManyToManyHelpEntity(const OBAttribute& attribute, const OBClass& owner);
    bool isVirtual(const OBClass& obclass) const;

    // The builders per category (OBModelConverterBuilders.cpp). The owner is the class's entity,
    // or the help entity that the attributes of a many-to-many relation's role class go to.
    void addAttribute(const OBAttribute& attribute, OVEntity& owner);
    void addSingleAttribute(const OBAttribute& attribute, OVEntity& owner);
    void addAttributes(const OBAttribute& attribute, OVEntity& owner);
    void addOneToManyWithBack(const OBAttribute& attribute, OVEntity& owner, int32_t deleteRule, bool ownsDestination);
    void addReference(const OBAttribute& attribute, OVEntity& owner);
    void addReferences(const OBAttribute& attribute, OVEntity& owner);
    void addManyToMany(const OBAttribute& attribute, OVEntity& owner);
    void addHistory(const OBAttribute& attribute, OVEntity& owner);
    // The entity of the type's name, else the help entity of the many-to-many relation whose role
    // class has that name.
    OVEntity* destEntityForAttribute(const OBAttribute& attribute, const String& typeName) const;
    Ref<OVEntity> addHelpEntity(const String& name, bool createPrimaryKey);

    Ref<OBModel> obmodel_;
    Ref<OVModel> fbmodel_;
    bool suppressExtra_ = false;
    // Role classes of many-to-many relations, by name: they get no entity of their own.
    Ref<MutableDictionary> virtualClasses_;
    // The help entity of each many-to-many relation with a role class, by the role class's name.
    Ref<MutableDictionary> roleHelpEntities_;
};
