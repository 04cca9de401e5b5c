#pragma once

#include "Entavo/MetaObjects/TXCategory.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Ref.h"

#include <initializer_list>
#include <utility>

class OVDatabaseEditingContext;
class OVObject;
class String;
class TXClass;
class TXModule;

// The meta rows of the contacts module as one capability after another adds them: classes with
// their attributes and relationships, forms, viewer boxes and translations. Every row gets a fixed
// identification ("Contacts." and its path), so the resources written from them are the same for
// every database they are made in and a second import finds the rows of the first.
class ContactsMetaRows {
public:
    ContactsMetaRows(OVDatabaseEditingContext& context, TXModule& module);

    OVDatabaseEditingContext& context() const { return context_; }

    // A table class, or a class under the parent, with attributes of base types ("String",
    // "Integer", "Float", "DateTime"); an attribute "name" is what the rows show as.
    Ref<TXClass> addClass(const char* name, TXClass* parent, std::initializer_list<std::pair<const char*, const char*>> attributes = {});
    void addAttributes(TXClass& owner, std::initializer_list<std::pair<const char*, const char*>> attributes);
    // A class made before; raises when there is none.
    TXClass& classNamed(const char* name) const;
    // A time-valid attribute of a base type: its values with their validity, read at a date.
    void addHistory(TXClass& owner, const char* name, const char* baseType);
    // Attributes whose values the class's custom logic answers ("Contacts_<class>").
    void addDerived(TXClass& owner, std::initializer_list<std::pair<const char*, const char*>> attributes);
    // A relationship of the category's kind to the entity ("Contacts_Location"); the to-many kinds
    // get their inverse "backTo_<owner entity>_<name>".
    void addRelationship(TXClass& owner, const char* name, TXCategory::Kind kind, const char* destinationEntity);
    // A role of the owner class ("Agency" of a company).
    void addRole(TXClass& owner, const char* name);

    // A form of the module in the menu group "Contacts"; its description is the property-list text.
    void addForm(const char* name, const char* identifier, const char* description);
    // The designated viewer of the class.
    void addViewer(TXClass& shown, const char* name, const char* identification, const char* description);
    void addTranslation(const char* key, const char* english, const char* german);

    // Form and box identifiers → their descriptions, as the form resource holds them.
    const Dictionary& descriptions() const { return *descriptions_; }
    const Array& translations() const { return *translations_; }
    // The classes made, whose time of change the resource leaves out.
    const Array& classes() const { return *classes_; }

private:
    Ref<OVObject> typeForEntity(const char* entityName);

    OVDatabaseEditingContext& context_;
    TXModule& module_;
    Ref<MutableDictionary> descriptions_;
    Ref<MutableArray> translations_;
    Ref<MutableArray> classes_;
    Ref<MutableDictionary> types_;
};

// The rows of one capability; each source file of Contacts/Model adds its own.
void addCompanyRows(ContactsMetaRows& rows);
void addCountryRows(ContactsMetaRows& rows);
void addTaxAndTelecommunicationRows(ContactsMetaRows& rows);
void addCompanySearchRows(ContactsMetaRows& rows);
void addEventRows(ContactsMetaRows& rows);
void addEmployeeRows(ContactsMetaRows& rows);
