#pragma once

// The design surface, and the carrier form window over the persons file, with the real element
// carriers of every kind registered in place of the stand-ins.

#include "Quarivo/tests/CarrierFormWindowsTestSupport.h"
#include "Quarivo/tests/CarrierFormsTestSupport.h"

#include <string>
#include <utility>
#include <vector>

class UIChoiceElement;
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

// The carrier form window with the real carrier of every element kind.
class ElementCarriersInWindow : public CarrierFormWindowTest {
protected:
    void SetUp() override;

    template <class Element>
    static Ref<Element> addElement(UIForm& form, Rect anchor)
    {
        auto element = make<Element>();
        element->setAnchorRect(anchor);
        form.addControl(element.get());
        return element;
    }
    static void setItems(UIChoiceElement& element, std::initializer_list<const char*> items);
};

