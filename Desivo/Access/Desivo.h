#pragma once

#include "Platform/Core/Runtime/Class.h"

// The framework's own class. Its name is the project key under which the framework's resources
// (the form markup templates) are looked up.
class Desivo : public Object {
    OBJECT_CLASS(Desivo)
public:
    Desivo() = delete;

    // Registers the framework's resources bundle under the key "Desivo". The templates are found
    // through the resource search whether or not it was called.
    static void initialize_Desivo();
    static void load() {}
};
