#pragma once

#include "Facetta/Desktop/GSMarkupTagView.h"

// The tags of the layout containers: "hbox", "vbox", "grid", "gridrow", "box" and "space". Each
// registers its children's views with its box once the box is made, in markup order.

class GSMarkupTagHBox : public GSMarkupTagView {
    OBJECT_CLASS(GSMarkupTagHBox)
public:
    const Class* defaultPlatformObjectClass() const override;

protected:
    // "proportional" yes makes the box share its length evenly.
    void platformObjectInit() override;
    // A child after a "label" child is given the label's view when its view takes one.
    void platformObjectAfterInit() override;
};

class GSMarkupTagVBox : public GSMarkupTagView {
    OBJECT_CLASS(GSMarkupTagVBox)
public:
    const Class* defaultPlatformObjectClass() const override;

protected:
    void platformObjectInit() override;
    // A tab view without pages is left out, logged.
    void platformObjectAfterInit() override;
};

class GSMarkupTagGrid : public GSMarkupTagObject {
    OBJECT_CLASS(GSMarkupTagGrid)
public:
    const Class* defaultPlatformObjectClass() const override;
    // Passes the label on to every child tag that takes one.
    void setPreceedingLabelField(Object* label);

protected:
    // Registers the "gridrow" children.
    void platformObjectAfterInit() override;
};

class GSMarkupTagGridRow : public GSMarkupTagObject {
    OBJECT_CLASS(GSMarkupTagGridRow)
public:
    const Class* defaultPlatformObjectClass() const override;
    // Passes the label on to the first cell's view when it takes one.
    void setPreceedingLabelField(Object* label);

protected:
    void platformObjectInit() override;
    // A cell after a "label" cell is given the label's view, on its tag and on its view, when
    // they take one.
    void platformObjectAfterInit() override;
};

class GSMarkupTagBox : public GSMarkupTagView {
    OBJECT_CLASS(GSMarkupTagBox)
public:
    const Class* defaultPlatformObjectClass() const override;

protected:
    // "title" (translated; none shows no title), "hasBorder" no for no border, "resizable" yes or
    // no to override the client's answer; the last child's view becomes the client view.
    void platformObjectInit() override;
    void platformObjectAfterInit() override;
};

class GSMarkupTagSpace : public GSMarkupTagObject {
    OBJECT_CLASS(GSMarkupTagSpace)
public:
    const Class* defaultPlatformObjectClass() const override;

protected:
    // "width" and "height" in units of 2.5 points.
    void platformObjectInit() override;
};
