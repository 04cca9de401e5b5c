/*
 * Turns a column browser into its stored record and back, and writes its browser tag. One field
 * table serves both directions: reading fills the members from it once the base class has accepted
 * the record, and writing adds the same fields to the base class's dictionary. The tag is built
 * from the members directly, so a new field must be added to the table to be stored and to the
 * format text to be rendered.
 */
#include "Desivo/Elements/UIBrowserElement.h"

#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(UIBrowserElement, UIElement, );

UIBrowserElement::UIBrowserElement() = default;

UIBrowserElement::~UIBrowserElement() = default;

std::span<const UIRecordField<UIBrowserElement>> UIBrowserElement::recordFields()
{
    static const UIRecordField<UIBrowserElement> fields[] = {
        {"allowsBranchSelection", &UIBrowserElement::allowsBranchSelection_, UIFieldForm::ByteFlagWhenSet},
        {"allowsEmptySelection", &UIBrowserElement::allowsEmptySelection_, UIFieldForm::ByteFlagWhenSet},
        {"allowsMultipleSelection", &UIBrowserElement::allowsMultipleSelection_, UIFieldForm::ByteFlagWhenSet},
        {"takesTitleFromPreviousColumn", &UIBrowserElement::takesTitleFromPreviousColumn_, UIFieldForm::ByteFlagWhenSet},
        {"acceptsArrowKeys", &UIBrowserElement::acceptsArrowKeys_, UIFieldForm::ByteFlagWhenSet},
        {"title", &UIBrowserElement::title_, UIFieldForm::Text},
        {"instanceOf", &UIBrowserElement::instanceOf_, UIFieldForm::TextOrNone},
        {"hExpand", &UIBrowserElement::horizontallyExpandable_, UIFieldForm::FlagTextUnlessDefault, true},
        {"vExpand", &UIBrowserElement::verticallyExpandable_, UIFieldForm::FlagTextUnlessDefault, true},
    };
    // The table is static, so the span stays valid after the return.
    return fields;
}

bool UIBrowserElement::initWithPropertyList(const Dictionary& record)
{
    if (!UIElement::initWithPropertyList(record))
        return false;
    readRecordFields(record, recordFields(), *this);
    return true;
}

Ref<MutableDictionary> UIBrowserElement::propertyList() const
{
    auto record = UIElement::propertyList();
    writeRecordFields(*this, recordFields(), *record);
    return record;
}

void UIBrowserElement::setInstanceOf(const String* name) { instanceOf_ = noneWhenEmpty(name); }

Ref<String> UIBrowserElement::markup() const
{
    // The arguments match the placeholders by position. The alignments and the last attribute
    // follow a closing quote directly, so each has to bring its own leading space or be empty. The
    // titled flag asks only whether a title is present, not whether it has any characters.
    return String::format("<browser title=\"%@\"%@ titled=\"%s\" maxVisibleColumns=\"3\" width=\"%d\" height=\"%d\" id=\"%@\"%@/>",
        escapedForMarkup(title_.get()), markupAlignments(horizontallyExpandable_, verticallyExpandable_), title_ ? "YES" : "NO", markupWidth(),
        markupHeight(), markupIdentifier(), markupAttribute("instanceOf", instanceOf_.get()));
}
