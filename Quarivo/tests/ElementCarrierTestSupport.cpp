/*
 * Swaps the real element carrier classes into the carrier registry and builds the elements and
 * connections the carrier tests use. RealCarrierSurface saves the registrations it finds, installs
 * the real ones and puts the saved ones back in its destructor, because the registry outlives a
 * surface. Elements then go through addToForm, which ends with a layout, so tests can read frames
 * straight away.
 */
#include "Quarivo/tests/ElementCarrierTestSupport.h"

#include "Desivo/Connections/UIConnection.h"
#include "Desivo/Elements/UIBoxElement.h"
#include "Desivo/Elements/UIBrowserElement.h"
#include "Desivo/Elements/UIButtonElement.h"
#include "Desivo/Elements/UIChoiceElements.h"
#include "Desivo/Elements/UIContainerViewElement.h"
#include "Desivo/Elements/UIInfoElement.h"
#include "Desivo/Elements/UIListElements.h"
#include "Desivo/Elements/UIMediaElements.h"
#include "Desivo/Elements/UIOutlineViewElement.h"
#include "Desivo/Elements/UISliderElement.h"
#include "Desivo/Elements/UISpaceElement.h"
#include "Desivo/Elements/UITabViewElement.h"
#include "Desivo/Elements/UITableViewElement.h"
#include "Desivo/Elements/UITextViewElement.h"
#include "Desivo/Elements/UIUploadElement.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Platform/Core/Collections/Array.h"
#include "Quarivo/CarrierForms/ElementCarrierClasses.h"

#include <gtest/gtest.h>

RealCarrierSurface::RealCarrierSurface(Size size) : DesignSurface(size)
{
    // Registering null hands back the class registered before, and that is what gets saved for
    // each kind.
    for (const Class* kind : {&UIValueElement::staticClass(), &UITableViewElement::staticClass(), &UIOutlineViewElement::staticClass(),
             &UIBrowserElement::staticClass(), &UIContainerViewElement::staticClass(), &UIButtonElement::staticClass(),
             &UIPopUpElement::staticClass(), &UISwitchElement::staticClass(), &UIRadioElement::staticClass(),
             &UITextViewElement::staticClass(), &UIImageElement::staticClass(), &UIInfoElement::staticClass(),
             &UITabViewElement::staticClass(), &UIComboElement::staticClass(), &UIUploadElement::staticClass(),
             &UIBoxElement::staticClass(), &UISpaceElement::staticClass(), &UISliderElement::staticClass(),
             &UIWebViewElement::staticClass(), &UIMapViewElement::staticClass()})
        previous.emplace_back(kind, registerElementCarrierClass(*kind, nullptr));
    // Has to follow the loop, which would otherwise save the real carriers and then clear them.
    registerElementCarrierClasses();
}

RealCarrierSurface::~RealCarrierSurface()
{
    // This also undoes a registration a derived surface made later for one of the saved kinds.
    for (auto [element, carrier] : previous)
        registerElementCarrierClass(*element, carrier);
}

void RealCarrierSurface::addToForm(UIElement& element, UIBoxElement* box)
{
    form->addControl(&element);
    if (box) {
        // Element and box each get their side of the relation.
        element.setFoundation(box);
        box->addElement(&element);
    }
    content().updateForDesign();
}

void expectRect(const Rect& actual, const Rect& expected, const std::string& what)
{
    // EXPECT rather than ASSERT, so one run reports each side that differs.
    EXPECT_EQ(actual.origin.x, expected.origin.x) << what;
    EXPECT_EQ(actual.origin.y, expected.origin.y) << what;
    EXPECT_EQ(actual.size.width, expected.size.width) << what;
    EXPECT_EQ(actual.size.height, expected.size.height) << what;
}

Ref<UIConnection> connection(const Class& kind, const char* aspect, const char* outlet)
{
    // The kind must be a connection class, since the cast result is used unchecked.
    Ref<UIConnection> made = as<UIConnection>(kind.createInstance());
    made->setAspect(String::withUTF8(aspect).get());
    made->setOutlet(String::withUTF8(outlet).get());
    return made;
}

void ElementCarriersInWindow::SetUp()
{
    CarrierFormWindowTest::SetUp();
    // Comes after the base set-up, so these registrations are the later ones.
    registerElementCarrierClasses();
}

void ElementCarriersInWindow::setItems(UIChoiceElement& element, std::initializer_list<const char*> items)
{
    element.items().removeAllObjects();
    for (const char* item : items)
        element.items().addObject(text(item).get());
}
