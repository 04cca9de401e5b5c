#pragma once

#include "Facetta/Desktop/GSMarkupTagControl.h"

// "button": a push button, check box ("type" "switch") or image button, keeping its place when
// its superview grows.
class GSMarkupTagButton : public GSMarkupTagControl {
    OBJECT_CLASS(GSMarkupTagButton)
public:
    const Class* defaultPlatformObjectClass() const override;

protected:
    void platformObjectInit() override;
};
