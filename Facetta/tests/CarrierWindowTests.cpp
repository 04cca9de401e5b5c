/*
 * Checks that one call sets the delegate on the windows of a carrier and that a null delegate
 * clears it again. Nothing is loaded through a bundle: the test parses a two-window document,
 * makes a tag for each element and adds it to an empty carrier by hand. The delegate call then
 * works on the carrier, and the result is read back from each tag's window.
 */
#include "Facetta/Desktop/GSMarkupCarrierWindows.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupDocument.h"
#include "Facetta/Markup/GSMarkupTagObject.h"
#include "Facetta/Markup/GSMarkupTagTable.h"
#include "Facetta/tests/MarkupSpyTestSupport.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/Windows/WindowDelegate.h"

#include <gtest/gtest.h>

namespace {

// A window tag of the tests, making a plain window.
class PlainWindowTag : public GSMarkupTagObject {
    OBJECT_CLASS(PlainWindowTag)
public:
    const Class* defaultPlatformObjectClass() const override { return &Window::staticClass(); }

protected:
    void platformObjectInit() override { setPlatformObject(make<Window>(Rect {{0, 0}, {100, 80}}, 0).get()); }
};

class DelegateSpy : public Object, public WindowDelegate {
    OBJECT_CLASS(DelegateSpy)
};

} // namespace

DEFINE_CLASS(PlainWindowTag, GSMarkupTagObject, );
// The adoption is declared to the runtime as well as through the C++ base class.
DEFINE_CLASS(DelegateSpy, Object, c.adopts<WindowDelegate>(););

TEST(CarrierWindows, TheDelegateReachesEveryWindowOfTheCarrier)
{
    ensureApplication();
    auto carrier = GSMarkupCarrier::carrierWithDictionary(nullptr);
    GSMarkupDocument document(String::withUTF8(R"(<window id="first"/><window id="second"/>)"));
    for (const auto& element : document.elements()) {
        auto tag = make<PlainWindowTag>();
        tag->initWithContents(element, *carrier, GSMarkupTagKind::Window);
        carrier->addObject(*tag);
        // This runs for "first" and then for "second". Both windows are checked below, so a
        // delegate given to a single root window would fail the test.
        carrier->setRootMarkupTagWindow(tag.get());
    }
    auto delegate = make<DelegateSpy>();
    setDelegateForWindows(*carrier, delegate.get());
    // Without this count the loops below would pass on an empty carrier without checking anything.
    ASSERT_EQ(carrier->tagObjects().size(), 2u);
    for (const auto& tag : carrier->tagObjects())
        EXPECT_EQ(as<Window>(tag->existingPlatformObject())->delegate(), delegate.get());
    setDelegateForWindows(*carrier, nullptr);
    for (const auto& tag : carrier->tagObjects())
        EXPECT_FALSE(as<Window>(tag->existingPlatformObject())->delegate());
}
