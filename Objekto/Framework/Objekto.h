#pragma once

#include "Platform/Core/Runtime/Class.h"

// The framework's own class. Its name is the project key under which the framework's resources
// are looked up.
class Objekto : public Object {
    OBJECT_CLASS(Objekto)
public:
    Objekto() = delete;

    // Registers the framework's resources bundle under the key "Objekto". The application calls
    // it at launch, after that of Entavo.
    static void initialize_Objekto();
};
