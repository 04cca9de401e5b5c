#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Image;
class String;

// The desktop's services to other programs.
class Workspace {
public:
    Workspace() = delete;

    // Opens the file in the desktop's program for its type; NO when the desktop cannot.
    static bool openFile(const String& path);
    // The desktop's icon for files of the type (a file name extension such as "pdf", without the
    // dot), 32 points square; the desktop's plain file icon for a type it does not know, nil when
    // it has no icon at all.
    static Ref<Image> iconForFileType(const String& type);
};
