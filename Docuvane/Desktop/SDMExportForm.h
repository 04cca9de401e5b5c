#pragma once

#include "Platform/Core/Runtime/Object.h"

class GSMarkupCarrier;
class OVObject;

// An export form of a window (the LaTeX print form, the HTML form): loaded from this library's
// resources once, with its owner, and given the record to export each time it is shown. Owned by
// the window's controller; main thread only.
class SDMExportForm {
public:
    SDMExportForm();
    ~SDMExportForm();
    SDMExportForm(const SDMExportForm&) = delete;
    SDMExportForm& operator=(const SDMExportForm&) = delete;

    // Loads the form named formName with newOwner the first time (the owner wakes once loaded),
    // gives the owner the record and orders the form's window front. A form that cannot be loaded
    // is logged and beeps.
    void show(const char* formName, OVObject& subject, Ref<Object> newOwner);
    // The owner of the loaded form; nil before.
    Object* owner() const;

private:
    Ref<Object> owner_;
    Ref<GSMarkupCarrier> carrier_;
};
