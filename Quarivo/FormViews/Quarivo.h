#pragma once

#include "Platform/Core/Runtime/Class.h"

class Image;
class String;

// The form engine's own class. Its name is the project key under which the engine's messages and
// images are looked up.
class Quarivo : public Object {
    OBJECT_CLASS(Quarivo)
public:
    Quarivo() = delete;

    // Registers the engine's resources bundle under the key "Quarivo" and sets up every layer of
    // the library in this process (the form views as the markup tags' platform classes). The
    // application calls it at launch, after those of Appterra and Facetta. It is defined with the
    // application controller (Quarivo/Application), the top of the library.
    static void initialize_Quarivo();

    // The project key "Quarivo" of the engine's messages and resources.
    static const String& projectKey();
    // A text of the engine's resources in the user's language, by its key or message number.
    static Ref<String> text(const char* key);
    static Ref<String> message(int code);
    // A TIFF image of the engine's resources; nil when it is missing.
    static Ref<Image> tiffImageNamed(const char* name);
};
