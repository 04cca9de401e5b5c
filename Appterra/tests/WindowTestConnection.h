#pragma once

#include "Appterra/Connections/FBConnectionController.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

// A connection window that needs no meta controller: it keeps whether forms were to be shown and
// counts its showings.
class WindowTestConnection : public FBConnectionController {
    OBJECT_CLASS(WindowTestConnection)
public:
    bool shouldCreateMetaController() override { return false; }
    void setShowForms(bool showForms) override { formsShown = showForms; }
    void showMainWin() override { ++shown; }
    bool formsShown = false;
    int shown = 0;
};

inline DEFINE_CLASS(WindowTestConnection, FBConnectionController, );
