#pragma once

#include "Objekto/ClassModel/OBClass.h"

// The class model of an application: its top-level classes by name, each with its sub-classes
// and roles. The model owns its classes. Its property list is an array with one class dictionary
// per top-level class (OBClass::propertyList).
class OBModel : public Object {
    OBJECT_CLASS(OBModel)
public:
    OBModel();

    // initWithPropertyList:
    static Ref<OBModel> modelWithPropertyList(const Array& propertyList);
    // Replaces all classes. Attributes whose type or role class comes later in the list are built
    // once every class exists and follow the others of their class; those that still cannot be
    // built are left out.
    void setPropertyList(const Array& propertyList);
    Ref<Array> propertyList() const;

    // Keys the class by its name and sets its model.
    void addClass(OBClass* added);
    void removeClass(OBClass* removed);
    // Refuses while attributes refer to the class: "%@ is referenced by %@!" goes to the error
    // manager's buffer, the references to the out-parameter, and the answer is NO.
    bool removeClass(OBClass* removed, Ref<Array>* references);
    // Removes each referencing attribute ({"obclass", "attribute"}) from its class.
    static void removeReferences(const Array& references);
    Ref<Array> referencesForClass(const OBClass& referenced) const;
    OBClass* classForRoleClass(const OBClass& roleClass) const;

    Ref<Array> classNames() const;
    OBClassList classes() const;
    // Top-level classes only.
    Ref<OBClass> classNamed(const String& name) const;
    OBClassList classesForClassNames(const Array& names) const;
    // The first component among the top-level classes, then among all sub-classes; the rest of
    // the path from there.
    Ref<OBClass> classWithPath(const String& path) const;
    void renameClassFrom(const String& oldName, const String& newName);
    // Every class at any level (sub-classes and roles), by name.
    void collectAllClasses(MutableDictionary& classes) const;
    // The class of the name at any level, as collectAllClasses finds it; while a property list is
    // read, among the classes read so far, looked up in one index.
    Ref<OBClass> classNamedAtAnyLevel(const String& name) const;
    void collectSubClasses(MutableDictionary& classes) const;
    size_t numberOfClasses() const noexcept { return classesDic_->count(); }
    size_t numberOfClassesIncludingAllSubClasses() const;

private:
    friend class OBClass;
    void rekeyClass(const String& oldName);

    Ref<MutableDictionary> classesDic_;
    // Every class read so far at any level, by name, while setPropertyList runs.
    Ref<MutableDictionary> readClasses_;
};

// The message when a referenced class cannot be removed; shared by the model and its classes.
bool refuseRemovingReferencedClass(const OBClass& removed, Ref<Array> references, Ref<Array>* handedOut);
