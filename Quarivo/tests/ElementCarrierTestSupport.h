#pragma once

// The design surface with the real element carriers of every kind registered in place of the
// stand-ins, put back when it goes.

#include "Quarivo/tests/CarrierFormsTestSupport.h"

#include <string>
#include <utility>
#include <vector>

class UIConnection;

struct RealCarrierSurface : DesignSurface {
    explicit RealCarrierSurface(Size size = makeSize(400, 300));
    ~RealCarrierSurface();

    // A new element of the class at the anchor, added to the form (in the box when one is given)
    // and laid out.
    template <class Element>
    Ref<Element> add(const Rect& anchor, UIBoxElement* box = nullptr)
    {
        auto element = make<Element>();
        element->setAnchorRect(anchor);
        addToForm(*element, box);
        return element;
    }
    void addToForm(UIElement& element, UIBoxElement* box);
    template <class Carrier>
    Carrier& carrier(UIElement* element) const
    {
        return *as<Carrier>(&carrierOf(element));
    }

    std::vector<std::pair<const Class*, const Class*>> previous;
};

void expectRect(const Rect& actual, const Rect& expected, const std::string& what);
Ref<UIConnection> connection(const Class& kind, const char* aspect, const char* outlet);
