/*
 * Holds the elements of a box in order, stores them in the record as a list of identifiers and
 * turns the box with its content into layout markup. Reading looks each identifier up in the form,
 * so the form must know its elements before its boxes are read. An element's foundation points
 * back to the box that holds it; adding and removing keep both sides in step, and reading relies
 * on it to find an element placed twice. Markup is built recursively, each box asking its elements
 * for theirs.
 */
#include "Desivo/Elements/UIBoxElement.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <cmath>
#include <string>

DEFINE_CLASS(UIBoxElement, UIElement, );

namespace {

Point centreOf(const Rect& rect) { return makePoint(rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2); }

// The elements' markups, each followed by a line feed, between the opening and closing tags when
// the tags are asked for.
void appendElementsMarkup(MutableString& markup, const std::vector<Ref<UIElement>>& elements, bool withTags, const String& opening, const char* closing)
{
    if (withTags)
        markup.appendString(opening);
    for (const auto& element : elements) {
        // An element without markup adds no text, but its line feed is still written.
        if (auto text = element->markup())
            markup.appendString(*text);
        markup.appendUTF8("\n");
    }
    if (withTags)
        markup.appendUTF8(closing);
}

} // namespace

UIBoxElement::UIBoxElement() = default;

UIBoxElement::~UIBoxElement() = default;

// One table serves both reading and writing, so a field added here is handled in both directions.
// It is static because the returned span only refers to it and must stay valid after the call.
std::span<const UIRecordField<UIBoxElement>> UIBoxElement::recordFields()
{
    static const UIRecordField<UIBoxElement> fields[] = {
        {"instanceOf", &UIBoxElement::instanceOf_, UIFieldForm::TextOrNone},
        {"title", &UIBoxElement::title_, UIFieldForm::Text},
        {"formAction", &UIBoxElement::formAction_, UIFieldForm::Text},
        {"formContent", &UIBoxElement::formContent_, UIFieldForm::Text},
        {"boxType", &UIBoxElement::boxType_, UIFieldForm::Number},
        {"proportional", &UIBoxElement::proportional_, UIFieldForm::NumberUnlessDefault},
        {"hasBorder", &UIBoxElement::hasBorder_, UIFieldForm::NumberUnlessDefault},
        {"resizable", &UIBoxElement::resizable_, UIFieldForm::NumberUnlessDefault},
    };
    return fields;
}

bool UIBoxElement::initWithPropertyListForm(const Dictionary& record, UIForm& form)
{
    if (!UIElement::initWithPropertyList(record))
        return false;
    readRecordFields(record, recordFields(), *this);
    // Releases the elements of an earlier read and clears their foundations. Without this, reading
    // the same record again would find them already placed and throw.
    removeElements(elements_);
    if (auto* identifiers = as<Array>(record.objectForKey("elements"))) {
        for (const auto& entry : *identifiers) {
            auto identifier = identifierValueOf(entry.get());
            // An entry that is no identifier is treated like an unknown one: logged and skipped,
            // while the rest is still read. The foundation test also catches a repeat within this
            // list: of 5, 5 the first is added and so gets a foundation, and the second throws.
            auto* element = identifier ? form.elementForIdentifier(*identifier) : nullptr;
            // An element has one place: listed twice, it was written in another box than read.
            if (element && element->foundation())
                throw InvalidArgumentException("The form " + form.fullname()->utf8() + " lists the element " + std::to_string(*identifier)
                    + " in two boxes; it is not read");
            if (element)
                addElement(element);
            else
                SRLog("Element for identifier %@ could not be created!", entry.get());
        }
    }
    return true;
}

Ref<MutableDictionary> UIBoxElement::propertyList() const
{
    auto record = UIElement::propertyList();
    writeRecordFields(*this, recordFields(), *record);
    auto identifiers = MutableArray::array();
    // The identifiers follow the order of the elements, which is also their order in the markup.
    // An element without identifier is left out, since reading could not find it again.
    for (const auto& element : elements_)
        if (auto identifier = element->identifier())
            identifiers->addObject(identifier.get());
    record->setObjectForKey(identifiers.get(), "elements");
    return record;
}

// The element must not be in another box: nothing here takes it out of a former one, which would
// go on listing it while its foundation points to this box.
void UIBoxElement::addElement(UIElement* element)
{
    if (!element)
        return;
    elements_.emplace_back(element);
    element->setFoundation(this);
}

void UIBoxElement::removeElement(UIElement* element)
{
    // An element that this box does not hold is not found, and its foundation stays as it is.
    auto found = std::find_if(elements_.begin(), elements_.end(), [&](const Ref<UIElement>& held) { return held.get() == element; });
    if (found == elements_.end())
        return;
    // Done before the erase, which may release the last reference to the element.
    element->setFoundation(nullptr);
    elements_.erase(found);
}

void UIBoxElement::addElements(const std::vector<Ref<UIElement>>& elements)
{
    // Walks a copy, because the caller may pass this box's own list, and appending to a vector
    // while walking it invalidates the iterators.
    for (const auto& element : std::vector<Ref<UIElement>>(elements))
        addElement(element.get());
}

void UIBoxElement::removeElements(const std::vector<Ref<UIElement>>& elements)
{
    // Compared by address: when the box's own list is passed, everything is released in one pass
    // instead of one search and erase for each element.
    if (&elements == &elements_) {
        for (const auto& element : elements_)
            element->setFoundation(nullptr);
        elements_.clear();
        return;
    }
    // The copy holds a reference to each element, so none is freed while it is being removed.
    for (const auto& element : std::vector<Ref<UIElement>>(elements))
        removeElement(element.get());
}

// The stored title survives a change to another box type and is answered again when the box is
// titled once more. The record gets the stored text, not this answer, so the default "Box" is
// never written to it. An empty title is not replaced by the default.
Ref<String> UIBoxElement::title() const
{
    if (boxType_ != titledBox)
        return nullptr;
    return title_ ? title_ : "Box"_s;
}

void UIBoxElement::setTitle(const String* title) { title_ = copiedString(title); }
void UIBoxElement::setFormAction(const String* action) { formAction_ = copiedString(action); }
void UIBoxElement::setFormContent(const String* content) { formContent_ = copiedString(content); }

void UIBoxElement::setInstanceOf(const String* name)
{
    SRLog("%@ setInstanceOf %@", this, name);
    instanceOf_ = noneWhenEmpty(name);
}

// Derives the direction of a titled box's content from where its elements lie, by adding up the
// distances between the centres of neighbours in list order. Centres at (10, 10), (110, 15) and
// (210, 10) give 200 across and 10 down, hence a row. Equal sums, such as for elements on the same
// spot, give a column.
int32_t UIBoxElement::innerBoxType() const
{
    // Fewer than two elements have no neighbours; both sums would be 0 and the comparison below
    // would answer column.
    if (elements_.size() < 2)
        return row;
    long long horizontal = 0;
    long long vertical = 0;
    for (size_t index = 0; index + 1 < elements_.size(); ++index) {
        Point first = centreOf(elements_[index]->anchorRect());
        Point second = centreOf(elements_[index + 1]->anchorRect());
        horizontal += wholeNumberForMarkup(std::fabs(second.x - first.x));
        vertical += wholeNumberForMarkup(std::fabs(second.y - first.y));
    }
    return horizontal > vertical ? row : column;
}

// A row is as wide as its elements together, while any other box takes one column whatever it
// holds. A row with two column boxes and an inner row of three column boxes gives 1 + 1 + 3 = 5;
// an empty row gives 0.
int UIBoxElement::numberOfTagColumns() const
{
    if (boxType_ != row)
        return 1;
    int columns = 0;
    for (const auto& element : elements_)
        columns += element->numberOfTagColumns();
    return columns;
}

// Without the tag the elements are written bare, for a caller that supplies the container itself.
// For a titled box this drops only the inner hbox or vbox; the box tag is written either way.
Ref<String> UIBoxElement::markupWithTag(bool withTag) const
{
    auto markup = MutableString::string();
    auto proportional = markupTextIf(proportional_, " proportional=\"YES\"");
    switch (boxType_) {
    case row:
        appendElementsMarkup(*markup, elements_, withTag, *String::format("<hbox%@>\n", proportional), "</hbox>\n");
        break;
    case column:
        appendElementsMarkup(*markup, elements_, withTag, *String::format("<vbox%@>\n", proportional), "</vbox>\n");
        break;
    case grid:
        if (withTag)
            markup->appendUTF8("<grid>\n");
        for (const auto& element : elements_) {
            auto* heldBox = as<UIBoxElement>(element.get());
            // A row box in a grid is written without its hbox, so its elements stand directly in
            // the gridrow; any other box keeps its tag and is a single entry there.
            auto held = heldBox ? heldBox->markupWithTag(heldBox->boxType() != row) : element->markup();
            // The gridrow carries the proportional flag because the hbox that would show it is
            // left out for a row. An element without markup still gets its empty gridrow, so the
            // rows below keep their places.
            markup->appendFormat("<gridrow%@>%@</gridrow>\n", markupTextIf(heldBox && heldBox->proportional(), " proportional=\"YES\""),
                held ? held : String::string());
        }
        if (withTag)
            markup->appendUTF8("</grid>\n");
        break;
    case horizontalSplit:
        appendElementsMarkup(*markup, elements_, withTag, *"<splitView orientation=\"HORIZONTAL\">\n"_s, "</splitView>\n");
        break;
    case verticalSplit:
        appendElementsMarkup(*markup, elements_, withTag, *"<splitView orientation=\"VERTICAL\">\n"_s, "</splitView>\n");
        break;
    case titledBox: {
        auto content = MutableString::string();
        // The content is collected first, since it goes inside the box tag written afterwards.
        if (innerBoxType() == column)
            appendElementsMarkup(*content, elements_, withTag, *"<vbox>\n"_s, "</vbox>\n");
        else
            appendElementsMarkup(*content, elements_, withTag, *"<hbox>\n"_s, "</hbox>\n");
        // The title is not null here, as the type is titledBox: it is the stored text or "Box".
        markup->appendFormat("<box title=\"%@\"%@ id=\"%@\"%@%@%@>\n%@</box>\n", translatedForMarkup(title().get()),
            markupAttributeIfNotEmpty("formAction", formAction_.get()), markupIdentifier(), markupTextIf(!hasBorder_, " hasBorder=\"0\""),
            markupAttribute("instanceOf", instanceOf_.get()), markupAttributeIfNotEmpty("formContent", formContent_.get()), content);
        break;
    }
    // The type comes from the record as a number and can be one that no case covers. The answer is
    // then null, not an empty text, and the loops above that collect the markup of elements test
    // for it.
    default:
        return nullptr;
    }
    return markup;
}
