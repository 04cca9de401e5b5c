#pragma once

#include "Entavo/MetaObjects/TXCategory.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Ref.h"

#include <initializer_list>
#include <string>
#include <utility>

class OVDatabaseEditingContext;
class OVObject;
class TXClass;
class TXModule;

// The meta rows of one module of an application model, made in a ROOT context on a database with
// the meta tables: classes with their attributes and relationships. Every row gets a fixed
// identification (the prefix, a dot and its path), so the resources written from them are the
// same for every database they are made in and a second import finds the rows of the first.
class OVModuleRows {
public:
    OVModuleRows(OVDatabaseEditingContext& context, TXModule& module, std::string identificationPrefix);

    OVDatabaseEditingContext& context() const { return context_; }
    TXModule& module() const { return module_; }

    // A table class, or a class under the parent, with attributes of base types ("String",
    // "Integer", "Float", "DateTime"); an attribute "name" is what the rows show as.
    Ref<TXClass> addClass(const char* name, TXClass* parent, std::initializer_list<std::pair<const char*, const char*>> attributes = {});
    void addAttributes(TXClass& owner, std::initializer_list<std::pair<const char*, const char*>> attributes);
    // A class made before; raises when there is none.
    TXClass& classNamed(const char* name) const;
    // A time-valid attribute of a base type: its values with their validity, read at a date.
    void addHistory(TXClass& owner, const char* name, const char* baseType);
    // Attributes whose values the class's custom logic answers.
    void addDerived(TXClass& owner, std::initializer_list<std::pair<const char*, const char*>> attributes);
    // A relationship of the category's kind to the entity; the to-many kinds get their inverse
    // "backTo_<owner class>_<name>".
    void addRelationship(TXClass& owner, const char* name, TXCategory::Kind kind, const char* destinationEntity);
    // A role of the owner class.
    void addRole(TXClass& owner, const char* name);
    // The class's rows show as the value of the property (an attribute "name" is so already): in
    // questions, on the desktop and in viewer titles.
    void showAs(TXClass& owner, const char* propertyName);
    // The row gets the identification of the path below the prefix.
    void identify(OVObject& row, const std::string& path) const;

    // The classes made, whose time of change the resource leaves out.
    const Array& classes() const { return *classes_; }
    // Leaves the time of change out of every class made: the database that imports the resource
    // stamps its own.
    void forgetTimesOfChange() const;

private:
    Ref<OVObject> typeForEntity(const char* entityName);

    OVDatabaseEditingContext& context_;
    TXModule& module_;
    std::string prefix_;
    Ref<MutableArray> classes_;
    Ref<MutableDictionary> types_;
};
