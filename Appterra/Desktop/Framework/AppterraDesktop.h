#pragma once

#include "Platform/Core/Runtime/Class.h"

// The initialisation of the application kit's windows.
class AppterraDesktop : public Object {
    OBJECT_CLASS(AppterraDesktop)
public:
    AppterraDesktop() = delete;

    // Installs the desktop's part of printing (the document-class choice window, opening the
    // PDF), the log-on panel, the exec-password panel, the alert of the kit's questions, the
    // error manager's output as an alert and images in the system archive. The application calls
    // it at launch, after initialize_Appterra; calling it again changes nothing.
    static void initialize_AppterraDesktop();
};
