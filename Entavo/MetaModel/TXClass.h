#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

// What the model asks of a meta class row (the stored description of a class of the application)
// from which an entity was built. The meta-model classes implement it.
class TXClass : public Object {
    OBJECT_CLASS(TXClass)
public:
    // YES when the class owns a table: it has no parent class.
    virtual bool isTableClass() const = 0;
    // The module name and the class name joined with "_", the class name alone without a module.
    virtual Ref<String> entityNameWithModulePrefix() const = 0;

    // NO for the internal properties of the meta entities (code texts, remarks, stored property
    // lists, file contents) that object exchange leaves out; YES for every other property.
    static bool shouldExportPropertyNamed(const String& propertyName, const String& entityName);
};
