/*
 * Turns the attributes of a browser tag into settings of a GSBrowser. The base class makes the
 * object, then the frame is set, the attributes are applied and the fitting comes last, so that it
 * works on the finished settings. Classes and operations are looked up by the names in the markup;
 * a name that is not found is logged and the matching setter is not called.
 */
#include "Facetta/Browser/GSMarkupTagBrowser.h"

#include "Baserik/Logging/SRLog.h"
#include "Facetta/Browser/GSBrowser.h"
#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(GSMarkupTagBrowser, GSMarkupTagView, );

namespace {

// Stands in for width and height separately: a tag with only a width of 200 gets a minimum of 200
// by 80.
constexpr double defaultBrowserMinimum = 80;

// The class the attribute names, nil (logged) when the registry holds none of that name. The
// browser itself refuses a class of the wrong family.
const Class* classForAttribute(const GSMarkupTagObject& tag, std::string_view attribute)
{
    Ref<String> name = tag.valueForAttribute(attribute);
    // A missing attribute is normal and passes silently; only a name that finds no class is
    // logged.
    if (!name)
        return nullptr;
    if (const Class* named = Class::named(name->utf8()))
        return named;
    SRLog("%@ %@ names no class and is ignored", String::withUTF8(std::string(attribute)).get(), name.get());
    return nullptr;
}

} // namespace

const Class* GSMarkupTagBrowser::defaultPlatformObjectClass() const { return &GSBrowser::staticClass(); }

void GSMarkupTagBrowser::platformObjectInit()
{
    platformObjectInitWithFrame(makeRect(0, 0, 100, 100));
}

void GSMarkupTagBrowser::platformObjectInitWithFrame(Rect frame)
{
    // The call names the base class on purpose: this class's own platformObjectInit calls back
    // into this method and would recurse without end.
    GSMarkupTagView::platformObjectInit();
    auto* browser = as<GSBrowser>(existingPlatformObject());
    if (!browser)
        return;
    browser->setFrame(frame);
    applyAttributes(*browser);
    browser->sizeToFit();
}

void GSMarkupTagBrowser::applyAttributes(GSBrowser& browser)
{
    Size minimum {defaultBrowserMinimum, defaultBrowserMinimum};
    // Tests for presence, not value, so an explicit 0 gives a minimum of 0 and not 80.
    if (valueForAttribute("width"))
        minimum.width = doubleValueForAttribute("width");
    if (valueForAttribute("height"))
        minimum.height = doubleValueForAttribute("height");
    browser.setMinSize(minimum);
    // A flag compared with Yes is on only when the markup says yes; one compared with No is on
    // unless it says no. For a value that is neither, titled is off and allowsBranchSelection on.
    browser.setTitled(boolValueForAttribute("titled") == GSMarkupFlag::Yes);
    browser.setAllowsBranchSelection(boolValueForAttribute("allowsBranchSelection") != GSMarkupFlag::No);
    browser.setAllowsEmptySelection(boolValueForAttribute("allowsEmptySelection") == GSMarkupFlag::Yes);
    browser.setAllowsMultipleSelection(boolValueForAttribute("allowsMultipleSelection") == GSMarkupFlag::Yes);
    browser.setTakesTitleFromPreviousColumn(boolValueForAttribute("takesTitleFromPreviousColumn") != GSMarkupFlag::No);
    browser.setSeparatesColumns(boolValueForAttribute("separatesColumns") != GSMarkupFlag::No);
    browser.setAcceptsArrowKeys(boolValueForAttribute("acceptsArrowKeys") != GSMarkupFlag::No);
    browser.setSendsActionOnArrowKeys(boolValueForAttribute("sendsActionOnArrowKeys") != GSMarkupFlag::No);
    browser.setHasHorizontalScroller(boolValueForAttribute("hasHorizontalScroller") != GSMarkupFlag::No);
    if (Ref<String> title = valueForAttribute("title"))
        browser.setTitleOfColumn(*title, 0);
    if (Ref<String> name = valueForAttribute("doubleAction")) {
        if (auto action = Selector::existing(name->utf8()))
            browser.setDoubleAction(action);
        else
            SRLog("doubleAction %@ of %@ is no known operation and is not set", name.get(), this);
    }
    // Zero and negative numbers are passed over here and for maxVisibleColumns, which leaves the
    // browser's own values in place.
    if (double width = doubleValueForAttribute("minColumnWidth"); width > 0)
        browser.setMinColumnWidth(width);
    if (int columns = intValueForAttribute("maxVisibleColumns"); columns > 0)
        browser.setMaxVisibleColumns(columns);
    // Without a usable name the class set by the browser's constructor, GSBrowserMatrix, stays.
    if (const Class* matrixClass = classForAttribute(*this, "matrixClass"))
        browser.setMatrixClass(*matrixClass);
    if (const Class* cellClass = classForAttribute(*this, "cellClass"))
        browser.setCellClass(*cellClass);
}
