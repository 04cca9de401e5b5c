#pragma once

#include "Platform/Core/Runtime/Class.h"

// The framework's own class. Its name is the project key under which the kit's messages and
// resources (the typesetting scripts) are looked up.
class Appterra : public Object {
    OBJECT_CLASS(Appterra)
public:
    Appterra() = delete;

    // Registers the framework's resources bundle under the key "Appterra". The application calls
    // it at launch, after those of Entavo and Objekto.
    static void initialize_Appterra();
};
