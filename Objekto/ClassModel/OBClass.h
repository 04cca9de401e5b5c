#pragma once

#include "Objekto/ClassModel/OBAttribute.h"
#include "Platform/Core/Collections/Array.h"

#include <vector>

class OBClass;
using OBClassList = std::vector<Ref<OBClass>>;
using OBAttributeList = std::vector<Ref<OBAttribute>>;

// An attribute entry that could not be built while a model was read (its type or role class comes
// later), kept to be built once every class exists.
struct OBPostponedAttribute {
    Ref<Dictionary> propertyList;
    Ref<OBClass> owner;
};

// A class of the class model: attributes in order, sub-classes (inheritance children) and roles
// (classes whose objects an object of this class can take on), each by name. A class owns its
// attributes, sub-classes and roles; its super class, parent class (of a role) and model are back
// references. Meta classes stand for an entity of the object framework's meta model and belong to
// no model.
class OBClass : public Object {
    OBJECT_CLASS(OBClass)
public:
    // Role modes of a role class.
    enum RoleMode : int {
        SingleRole = 0,
        RoleOverTime = 1,
    };

    OBClass();
    // initWithMetaEntityName: — a meta class named after the entity.
    explicit OBClass(const String& metaEntityName);

    // initWithPropertyList:postpone:model: — the class, its attributes (sorted by name) and,
    // recursively, its sub-classes and roles; attributes that cannot be built yet go to the
    // postponed list.
    static Ref<OBClass> classWithPropertyList(const Dictionary& propertyList, std::vector<OBPostponedAttribute>& postponed,
        const OBModel* model);
    Ref<Dictionary> propertyList() const;

    // The shared meta class of the entity, made on first request.
    static Ref<OBClass> metaClassWithEntityName(const String& entityName);
    // The name with its first letter in upper case.
    static Ref<String> fixedClassName(const String& name);

    const Ref<String>& name() const noexcept { return name_; }
    // Re-keys the class in its super class, parent class or model.
    void setName(const String* name);
    // The model of the top-level class above.
    OBModel* model() const;
    void setModel(OBModel* model);
    // "Person", "Person.Employee" (a sub-class), "Person.Customer" (a role),
    // "Person.Employee.Customer" (a role of a sub-class).
    Ref<String> path() const;
    // The sub-class of that name, else the role of that name.
    Ref<OBClass> childWithName(const String& name) const;
    // A child of the first component, then down the rest of the path.
    Ref<OBClass> classWithPath(const String& path) const;
    // The super class, else the parent class.
    OBClass* parent() const;
    // The top of the super-class chain.
    OBClass* root() const;
    OBClass* rootClass() const { return root(); }
    // The top-level class whose property list holds this one: the top of its super and parent
    // classes.
    OBClass* topClass() const;

    void addSubClass(OBClass* subClass);
    void removeSubClass(OBClass* subClass);
    // Refuses while attributes refer to the class (see OBModel::removeClass).
    bool removeSubClass(OBClass* subClass, Ref<Array>* references);
    OBClassList subClasses() const;
    size_t numberOfSubClasses() const noexcept { return subClassesDic_->count(); }
    OBClass* superClass() const noexcept { return superClass_.get(); }
    void setSuperClass(OBClass* superClass) { superClass_ = superClass; }

    void addRole(OBClass* role);
    void removeRole(OBClass* role);
    bool removeRole(OBClass* role, Ref<Array>* references);
    OBClassList roles() const;
    size_t numberOfRoles() const noexcept { return rolesDic_->count(); }
    OBClass* parentClass() const noexcept { return parentClass_.get(); }
    void setParentClass(OBClass* parentClass) { parentClass_ = parentClass; }

    void addAttribute(OBAttribute* attribute);
    void removeAttribute(OBAttribute* attribute);
    const OBAttributeList& attributes() const noexcept { return attributes_; }
    size_t numberOfAttributes() const noexcept { return attributes_.size(); }
    void sortAttributesByName();

    int roleMode() const noexcept { return roleMode_; }
    void setRoleMode(int roleMode) { roleMode_ = roleMode; }
    const Ref<String>& moduleName() const noexcept { return moduleName_; }
    void setModuleName(const String* moduleName);
    bool isMetaClass() const noexcept { return metaEntityName_ != nullptr; }
    const Ref<String>& metaEntityName() const noexcept { return metaEntityName_; }

    // The class (this one, then its sub-classes, then its roles, all levels) with an attribute
    // whose role class is the given one, and that attribute.
    OBClass* classForRoleClass(const OBClass& roleClass);
    Ref<OBAttribute> attributeForRoleClass(const OBClass& roleClass);
    // The root classes of the destinations and role classes of the attributes of this class, its
    // sub-classes and roles.
    OBClassList referencedClasses() const;
    // One dictionary {"obclass", "attribute"} per attribute of this class, its sub-classes and
    // roles that refers to the class.
    void collectReferencesForClass(const OBClass& referenced, MutableArray& references);
    Ref<Array> referencesForClass(const OBClass& referenced);
    // This class, its sub-classes and roles, all levels, by name.
    void collectAllClasses(MutableDictionary& classes);
    // The sub-classes of all levels (also below roles), by name.
    void collectSubClasses(MutableDictionary& classes);
    // The role classes of the many-to-many attributes of this class, its sub-classes and roles.
    void collectVirtualClasses(MutableDictionary& classes) const;

private:
    void rekeyChild(MutableDictionary& children, const String& oldName);
    void addChild(MutableDictionary& children, OBClass* child, void (OBClass::*link)(OBClass*));
    void removeChild(MutableDictionary& children, OBClass* child, void (OBClass::*link)(OBClass*));
    bool removeChildIfUnreferenced(OBClass* child, Ref<Array>* references, void (OBClass::*remove)(OBClass*));

    Ref<String> name_;
    OBAttributeList attributes_;
    Ref<MutableDictionary> subClassesDic_;
    Ref<MutableDictionary> rolesDic_;
    WeakRef<OBClass> superClass_;
    WeakRef<OBClass> parentClass_;
    WeakRef<OBModel> model_;
    int roleMode_ = SingleRole;
    Ref<String> metaEntityName_;
    Ref<String> moduleName_;
};
