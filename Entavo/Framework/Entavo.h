#pragma once

#include "Platform/Core/Runtime/Class.h"

// The framework's own class. Its name is the project key under which the framework's messages
// are looked up.
class Entavo : public Object {
    OBJECT_CLASS(Entavo)
public:
    Entavo() = delete;

    // Registers the framework's resources bundle under the key "Entavo": "EntavoResources.bundle"
    // of the bundle directory, else the bundle holding this class. The application calls it at
    // launch, before the start-up operations of the other frameworks.
    static void initialize_Entavo();
};
