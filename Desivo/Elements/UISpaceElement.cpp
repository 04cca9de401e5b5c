/*
 * Reads, writes and renders a layout spacer whose whole state is two expansion flags. Its tag
 * carries alignments only, without id or size.
 */
#include "Desivo/Elements/UISpaceElement.h"

#include "Desivo/Components/UIMarkupText.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(UISpaceElement, UIElement, );

UISpaceElement::UISpaceElement() = default;

UISpaceElement::~UISpaceElement() = default;

std::span<const UIRecordField<UISpaceElement>> UISpaceElement::recordFields()
{
    static const UIRecordField<UISpaceElement> fields[] = {
        {"horizontal", &UISpaceElement::horizontallyExpandable_, UIFieldForm::FlagText},
        {"vertical", &UISpaceElement::verticallyExpandable_, UIFieldForm::FlagText},
    };
    return fields;
}

bool UISpaceElement::initWithPropertyList(const Dictionary& record)
{
    if (!UIElement::initWithPropertyList(record))
        return false;
    readRecordFields(record, recordFields(), *this);
    return true;
}

Ref<MutableDictionary> UISpaceElement::propertyList() const
{
    auto record = UIElement::propertyList();
    writeRecordFields(*this, recordFields(), *record);
    return record;
}

// Neither the setters nor reading a record calls this, so both flags can be off until the caller
// does. Off and off becomes horizontal only; a space that grows just vertically is left as it is.
void UISpaceElement::validateSettings()
{
    if (!verticallyExpandable_)
        horizontallyExpandable_ = true;
}

Ref<String> UISpaceElement::markup() const { return String::format("<space%@/>\n", markupAlignments(horizontallyExpandable_, verticallyExpandable_)); }
