#pragma once

#include "Facetta/Desktop/GSMarkupTagView.h"

class GSBrowser;

// The "browser" tag: a GSBrowser (or a subclass named by "instanceOf") set up from the markup's
// attributes, then fitted. "doubleAction" takes only an operation some class registers;
// "matrixClass" and "cellClass" only a class of the matrix or cell family.
class GSMarkupTagBrowser : public GSMarkupTagView {
    OBJECT_CLASS(GSMarkupTagBrowser)
public:
    const Class* defaultPlatformObjectClass() const override;

protected:
    void platformObjectInit() override;
    void platformObjectInitWithFrame(Rect frame) override;

private:
    void applyAttributes(GSBrowser& browser);
};
