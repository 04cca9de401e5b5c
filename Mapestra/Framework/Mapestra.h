#pragma once

#include "Platform/Core/Runtime/Class.h"

// The map library's own class. Its name is the project key under which the library's resources
// (the model directory "VIZ") are registered.
class Mapestra : public Object {
    OBJECT_CLASS(Mapestra)
public:
    Mapestra() = delete;

    // Registers the library's resources bundle under the key "Mapestra".
    static void initialize_Mapestra();
};
