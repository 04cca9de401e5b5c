#pragma once

#include "Docuvane/FunctionGraphs/SDMCurveFit.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Platform/Core/Runtime/WeakRef.h"

class GSPanel;
class PopUpButton;
class TextField;
class Window;

// The panel of measured values beside a graph window (the resource "FunctionGraphValues"), and
// the class-wide fit settings it edits: the approximation kind (the index of the item chosen in its
// pop-up, 0 the least-squares polynomial, 1 to 4 the piecewise kinds) and the polynomial degree of
// its degree field. The settings last for the process; every graph window's panel shows and sets
// the same ones, and a drop of measurement points on a document fits with them. Main thread only.
class SDMFunctionGraph2DKeyValueController : public Object, public GSMarkupMadeObject {
    OBJECT_CLASS(SDMFunctionGraph2DKeyValueController)
public:
    static int approximationKind();
    static void setApproximationKind(int kind);
    static unsigned polynomialDegree();
    static void setPolynomialDegree(unsigned degree);
    static SDMCurveFitSettings fitSettings() { return {approximationKind(), polynomialDegree()}; }

    // The panel loaded and woken; NO (logged) when the resource does not give its controls.
    bool loadPanel();
    GSPanel* panel() const;
    // The panel opened (made key and laid out) at the right of the window, level with its top and
    // asked for its height (the layout may keep the panel to the height of its contents), its own
    // width kept.
    void showBesideWindow(const Window& window);
    // Only the panel is placed: for a window that moved or changed its size.
    void placeBesideWindow(const Window& window);

    // The pop-up selects the class-wide kind, the degree field shows the degree.
    void awakeFromSleep() override;
    void shutdown() override;

    // Actions: the kind := the pop-up's selected index; the degree := the field's whole number. A
    // field holding no whole number from 0 up beeps and shows the degree again.
    void approximationKindPopUpClicked();
    void setDegree();

    PopUpButton* approximationKindPopUp() const { return approximationKindPopUp_.get(); }
    TextField* degreeField() const { return degreeField_.get(); }

private:
    Ref<GSMarkupCarrier> carrier_;
    WeakRef<PopUpButton> approximationKindPopUp_;
    WeakRef<TextField> degreeField_;
};
