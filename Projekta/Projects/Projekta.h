#pragma once

#include "Platform/Core/Runtime/Class.h"

class String;

// The code-project library's own class. Its name is the project key under which the library's
// messages, forms and project and makefile templates are looked up.
class Projekta : public Object {
    OBJECT_CLASS(Projekta)
public:
    Projekta() = delete;

    // Registers the library's resources bundle under the key "Projekta".
    static void initialize_Projekta();

    static const String& projectKey();
    // The message of the code filled with the path or file name, output at once.
    static void reportError(int code, const String& argument);
};
