#pragma once

#include "Platform/Core/Runtime/Ref.h"
#include "Platform/Core/Values/String.h"

class Array;
class Object;
class TXPropertyDescription;

// What the model and the object framework ask of a meta class row (the stored description of a
// class of the application). A protocol: the meta class rows (TXClass) implement it, and so do
// the stand-ins of tests; every implementation is an Object, reached through `row`.
class TXClassDescription {
public:
    virtual ~TXClassDescription() = default;

    // The row itself, for key-value lookups and weak links.
    Object& row() const;

    // YES when the class owns a table: it has no parent class.
    virtual bool isTableClass() const = 0;
    // The module name and the class name joined with "_", the class name alone without a module.
    virtual Ref<String> entityNameWithModulePrefix() const = 0;

    // Rows that do not describe the following answer nil or NO.
    virtual Ref<String> name() const { return nullptr; }
    // The table name.
    virtual Ref<String> externalName() const { return nullptr; }
    // YES when the class describes a shared interface (a protocol).
    virtual bool isProtocolClass() const { return false; }
    // YES when the class's rows carry the common meta-object columns; never for a protocol class.
    virtual bool shouldBeSubclassOfTXObject() const { return !isProtocolClass(); }
    // The class's entity name within the application row; without application join the
    // entity name with module prefix.
    virtual Ref<String> entityNameForApplication(const Object* application) const;

    // What the object framework reads of a class's properties; the base answers none. The
    // property rows belong to the class row's editing context.
    virtual TXPropertyDescription* propertyNamed(const String& name) const;
    // Every derived property row of the class and its ancestors.
    virtual Ref<Array> allDerivedProperties() const;
    // The derived property rows to invalidate in the object when its relationship or operand
    // with the prefix changed.
    virtual Ref<Array> propertiesToBeInvalidatedForOperandPrefix(const String& prefix, Object* object) const;
    // YES when a property gives the objects' string representation.
    virtual bool hasStringRepresentationProperty() const { return false; }
    // The property whose value is the objects' display text; nil for none.
    virtual TXPropertyDescription* stringRepresentationProperty() const;
    // Every property of the class and its ancestors, in no fixed order; nil for none.
    virtual Ref<Array> allProperties() const;
    // The role classes of the class (rows with "name" and "txclassId"); nil for none.
    virtual Ref<Array> roles() const;

    // The name with its first character in lower case.
    Ref<String> protocolRelationshipName() const;
    // The lower-cased name followed by "Id".
    Ref<String> roleAttributeName() const;

    // NO for the internal properties of the meta entities (code texts, remarks, stored property
    // lists, file contents) that object exchange leaves out; YES for every other property.
    static bool shouldExportPropertyNamed(const String& propertyName, const String& entityName);
    // When set (by a program's start-up code), object exchange takes the internal properties too.
    static void setExportImportAll(bool all);
    static bool exportImportAll();
};
