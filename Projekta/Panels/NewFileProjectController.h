#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Object;
class String;

// What the new-file panel asks of the project controller it serves. Every operation is optional:
// the panel sends one only when the controller answers its selector, and logs when it does not.
class NewFileProjectController {
public:
    virtual ~NewFileProjectController() = default;
    // Each creates the file of that kind and answers an object describing it, or nil.
    virtual Ref<Object> newCFileWithName(String* name) { return nullptr; }
    virtual Ref<Object> newSmibWithName(String* name) { return nullptr; }
    virtual Ref<Object> newClassWithName(String* name) { return nullptr; }
    virtual Ref<Object> newHeaderWithName(String* name) { return nullptr; }
    virtual void selectFile(Object* file) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("newCFileWithName:", &NewFileProjectController::newCFileWithName);
        c.method("newSmibWithName:", &NewFileProjectController::newSmibWithName);
        c.method("newClassWithName:", &NewFileProjectController::newClassWithName);
        c.method("newHeaderWithName:", &NewFileProjectController::newHeaderWithName);
        c.method("selectFile:", &NewFileProjectController::selectFile);
    }
};
