#pragma once

#include "Desivo/Controllers/UIController.h"

// The controller that owns the form at run time (the form window's controller); its identifier
// is -2. The markup engine names the owner of a loaded markup "NSOwner".
class UIFilesOwner : public UIController {
    OBJECT_CLASS(UIFilesOwner)
public:
    UIFilesOwner();

    // nil for a record skipped for its identifier.
    static Ref<UIFilesOwner> controllerForPropertyList(const Dictionary& record);
    // A record without "identifier" keeps -2.
    bool initWithPropertyList(const Dictionary& record) override;

    // "NSOwner" without form prefix, else the identifier in decimal.
    Ref<String> identifierString() const override;
};
