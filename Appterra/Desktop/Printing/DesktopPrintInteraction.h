#pragma once

#include "Appterra/Printing/PrintManagerInteraction.h"
#include "Platform/Core/Runtime/Class.h"

// The desktop's part of a print: a modal window with one radio button per document-class
// candidate, OK and Cancel, and the finished PDF opened in the desktop's viewer. Installed by the
// library's initialisation; a print asks it only in a desktop application on the main thread.
class DesktopPrintInteraction : public Object, public PrintManagerInteraction {
    OBJECT_CLASS(DesktopPrintInteraction)
public:
    // The candidate of the row selected when OK ends the window's modal run; nil for Cancel, the
    // close box or no selection.
    Ref<String> chooseDocumentClass(Array* candidates) override;
    // Raises when the desktop cannot open the file.
    void openPrintedDocument(String* path) override;

    // The actions of the choice window's buttons.
    void stopModal(Object* sender);
    void abortModal(Object* sender);
};
