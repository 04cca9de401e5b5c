/*
 * Turns property-list records into form elements and back, and holds the behaviour that the
 * element kinds share. A record's kind name is looked up in one table to get an index, the index
 * gives a class name, and an instance of that class then reads the record itself. Reading and
 * writing follow the same path: the superclass does its part, the rectangle is handled here, and
 * the remaining plain fields go through the field table. Elements also link weakly to the box
 * around them, and the sort order walks those links so that contents come before their boxes.
 */
#include "Desivo/Components/UIElement.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <array>
#include <cmath>
#include <string>

DEFINE_CLASS(UIElement, UIComponent, c.keyAccessor("markup", &UIElement::markup););

namespace {

// The position of a name is its kind number, so entries must keep their places: "Box" stands at
// index 15, the value of boxKind. The names are also stored in records and form the middle of
// class names, so changing one breaks both lookups.
constexpr std::array<const char*, 20> elementKindNames {"Value", "TableView", "OutlineView", "Browser", "ContainerView", "Button", "PopUp",
    "Switch", "Radio", "TextView", "Image", "Info", "TabView", "Combo", "Upload", "Box", "Space", "Slider", "WebView", "MapView"};

bool isElementKind(int kind) { return kind >= 0 && kind < static_cast<int>(elementKindNames.size()); }

// Narrowing to float comes before rounding and can change the result: 0.49999999 becomes 0.5 in
// single precision and rounds to 1, where the double would round to 0.
double roundedInSinglePrecision(double value) { return std::round(static_cast<float>(value)); }

} // namespace

Ref<Array> UIElement::categories()
{
    auto names = MutableArray::array();
    for (const char* name : elementKindNames)
        names->addObject(String::withUTF8(name).get());
    return names;
}

Ref<String> UIElement::stringForKind(int kind) { return isElementKind(kind) ? String::withUTF8(elementKindNames[kind]) : nullptr; }

int UIElement::kindForString(const String* name)
{
    if (!name)
        return notFound;
    for (size_t kind = 0; kind < elementKindNames.size(); ++kind)
        if (name->isEqualToASCII(elementKindNames[kind]))
            return static_cast<int>(kind);
    return notFound;
}

const Class* UIElement::classForKind(int kind)
{
    if (!isElementKind(kind))
        return nullptr;
    return Class::named(std::string("UI") + elementKindNames[kind] + "Element");
}

Ref<UIElement> UIElement::elementForPropertyList(const Dictionary& record, UIForm& form)
{
    auto* kindName = as<String>(record.objectForKey("kind"));
    int kind = kindForString(kindName);
    // kindForString gives -1 for a missing name as well as an unknown one, so this test covers
    // both. Past it kindName is not null, which the second exception message relies on.
    if (!isElementKind(kind)) {
        SRLog("kindForString %@ %d failed", kindName, kind);
        throw InternalInconsistencyException("elementForPropertyList:form: needs to be extended!");
    }
    const Class* elementClass = classForKind(kind);
    // A class that is not found, one without a factory and one whose instance is not a UIElement
    // all end as a null element and raise the same exception.
    Ref<UIElement> element = elementClass && elementClass->hasFactory() ? as<UIElement>(elementClass->createInstance()) : nullptr;
    if (!element)
        throw InternalInconsistencyException("elementForPropertyList:form: no element class is loaded for the kind " + kindName->utf8());
    // A record that is refused is not an error: the new element is dropped and the caller must be
    // ready for null.
    if (!element->initWithPropertyListForm(record, form))
        return nullptr;
    return element;
}

int UIElement::kind() const { throw InternalInconsistencyException("kind must be overwritten by subclasses"); }

std::span<const UIRecordField<UIElement>> UIElement::recordFields()
{
    static const UIRecordField<UIElement> fields[] = {
        {"htmlStyle", &UIElement::htmlStyle_, UIFieldForm::Text},
    };
    return fields;
}

bool UIElement::initWithPropertyList(const Dictionary& record)
{
    // When the superclass refuses the record, the rectangle and the table fields stay untouched.
    if (!UIComponent::initWithPropertyList(record))
        return false;
    // A missing rectangle, or one without exactly four parts such as "1,2,3", leaves rect_ as it
    // was and does not fail the read.
    if (auto numbers = commaJoinedNumbers(textForKey(record, "rect").get(), 4))
        rect_ = makeRect((*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]);
    readRecordFields(record, recordFields(), *this);
    return true;
}

bool UIElement::initWithPropertyListForm(const Dictionary& record, UIForm&) { return initWithPropertyList(record); }

Ref<MutableDictionary> UIElement::propertyList() const
{
    auto record = UIComponent::propertyList();
    record->setObjectForKey(stringForKind(kind()).get(), "kind");
    // The order x, y, width, height is the one initWithPropertyList expects. Each number gets six
    // decimals, so 10.5 is stored as 10.500000.
    record->setObjectForKey(String::format("%f,%f,%f,%f", rect_.origin.x, rect_.origin.y, rect_.size.width, rect_.size.height).get(), "rect");
    writeRecordFields(*this, recordFields(), *record);
    return record;
}

void UIElement::setAnchorRect(const Rect& rect)
{
    rect_ = makeRect(roundedInSinglePrecision(rect.origin.x), roundedInSinglePrecision(rect.origin.y), roundedInSinglePrecision(rect.size.width),
        roundedInSinglePrecision(rect.size.height));
}

Ref<String> UIElement::markupIdentifier() const { return escapedForMarkup(prefixedIdentifierString().get()); }

int UIElement::markupWidth() const { return wholeNumberForMarkup(rect_.size.width); }

int UIElement::markupHeight() const { return wholeNumberForMarkup(rect_.size.height); }

// Unlike setAnchorRect this does not round, so rect_ can hold fractions.
void UIElement::setAnchorOrigin(const Point& origin) { rect_.origin = origin; }

void UIElement::setHTMLStyle(String* style) { htmlStyle_ = style; }

// Sets only the link from the element to its box; the box's own contents are not changed here.
void UIElement::setFoundation(UIElement* box) { foundation_ = box; }

void UIElement::addElement(UIElement*) { SRLog("%@ addElement shoudld not be called!", this); }

void UIElement::removeElement(UIElement*) { SRLog("%@ removeElement shoudld not be called!", this); }

bool UIElement::holdsAtAnyDepth(const UIElement& element) const
{
    // The walk starts at the element's box, so an element does not count as holding itself. The
    // foundation links must form a chain that ends, or this loop would not.
    for (auto* box = element.foundation(); box; box = box->foundation())
        if (box == this)
            return true;
    return false;
}

ComparisonResult UIElement::compare(const UIElement& other) const
{
    bool box = isBox();
    bool otherBox = other.isBox();
    // The kind decides before the identifier, so a button with identifier 90 still sorts before a
    // box with identifier 3.
    if (box != otherBox)
        return box ? ComparisonResult::Descending : ComparisonResult::Ascending;
    // Two boxes are first ordered by nesting. If box 2 holds box 7, comparing 7 with 2 gives
    // Ascending here, so the inner box comes first despite its larger identifier.
    if (otherBox && other.holdsAtAnyDepth(*this))
        return ComparisonResult::Ascending;
    if (box && holdsAtAnyDepth(other))
        return ComparisonResult::Descending;
    if (identifierValue() == other.identifierValue())
        return ComparisonResult::Same;
    return identifierValue() < other.identifierValue() ? ComparisonResult::Ascending : ComparisonResult::Descending;
}
