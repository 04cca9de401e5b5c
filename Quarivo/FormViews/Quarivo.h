#pragma once

#include "Platform/Core/Runtime/Class.h"

// The form engine's own class. Its name is the project key under which the engine's messages and
// images are looked up.
class Quarivo : public Object {
    OBJECT_CLASS(Quarivo)
public:
    Quarivo() = delete;

    // Registers the engine's resources bundle under the key "Quarivo" and makes the form views the
    // markup tags' platform classes in this process. The application calls it at launch, after
    // those of Appterra and Facetta.
    static void initialize_Quarivo();
};
