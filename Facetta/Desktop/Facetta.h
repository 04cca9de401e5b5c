#pragma once

#include "Platform/Core/Runtime/Class.h"

// The framework's own class. Its name is the project key under which the framework's resources
// are looked up.
class Facetta : public Object {
    OBJECT_CLASS(Facetta)
public:
    Facetta() = delete;

    // Registers the framework's resources bundle under the key "Facetta".
    static void initialize_Facetta();
};
