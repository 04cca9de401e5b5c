/*
 * Describes a one-line text field and writes it as a textField tag. A record passes through the
 * base class and then through one field table that serves reading and writing alike; markup()
 * later builds the tag from the members filled that way. The static functions need no element:
 * they map class names and alignment names to numbers, and hand out name lists that are built once
 * and shared by all callers.
 */
#include "Desivo/Elements/UIValueElement.h"

#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <array>
#include <string_view>

DEFINE_CLASS(UIValueElement, UIElement, );

namespace {

// The position of a name is the number that alignmentFromString returns and that records store as
// text, so the order must stay. stringForAlignment relies on it too, with 1 for right and 2 for
// center.
constexpr std::array<std::string_view, 5> alignmentNameTable {
    "NSLeftTextAlignment", "NSRightTextAlignment", "NSCenterTextAlignment", "NSJustifiedTextAlignment", "NSNaturalTextAlignment"};
constexpr std::array<std::string_view, 3> singleValueBaseOutletTable {"string", "number", "object"};
constexpr std::array<std::string_view, 2> actionOutletTable {"setString:", "setObject:"};

// A null name matches nothing, so typeFromValueClassName answers textType for it.
bool nameIsOneOf(const String* name, std::initializer_list<std::string_view> names)
{
    for (auto candidate : names)
        if (name && name->isEqualToASCII(candidate))
            return true;
    return false;
}

template <class Texts>
Ref<Array> textTable(const Texts& texts)
{
    auto table = MutableArray::array();
    for (auto text : texts)
        table->addObject(String::withUTF8(text).get());
    return table;
}

} // namespace

Ref<String> formatAttributeForType(int32_t type, const String* format)
{
    // Plain text yields an empty text rather than null even when a format is set, so the result
    // can go straight into the tag. The other types start with a blank for the same reason: type 1
    // with the format 0.00 gives numberFormat="0.00" after one blank.
    if (type == UIValueElement::textType)
        return String::string();
    return String::format(" %s=\"%@\"", type == UIValueElement::numberType ? "numberFormat" : "dateFormat", escapedForMarkup(format));
}

UIValueElement::UIValueElement() = default;

UIValueElement::~UIValueElement() = default;

int32_t UIValueElement::typeFromValueClassName(const String* className)
{
    // Names are compared exactly and inheritance plays no part, so the name of a subclass counts
    // as text.
    if (nameIsOneOf(className, {"NSNumber", "NSDecimalNumber"}))
        return numberType;
    if (nameIsOneOf(className, {"NSDate", "NSCalendarDate"}))
        return dateType;
    return textType;
}

uint64_t UIValueElement::alignmentFromString(const String* name)
{
    for (size_t index = 0; index < alignmentNameTable.size(); ++index)
        if (name && name->isEqualToASCII(alignmentNameTable[index]))
            return index;
    // This is also the index of NSNaturalTextAlignment, so a caller cannot tell an unknown name
    // from the natural one.
    return 4;
}

Ref<String> UIValueElement::stringForAlignment(uint64_t alignment)
{
    if (alignment == 1)
        return "right"_s;
    // Justified (3) and natural (4) have no word of their own here and come out as left, as 0
    // does.
    return alignment == 2 ? "center"_s : "left"_s;
}

Ref<Array> UIValueElement::alignmentNames()
{
    // Built on the first call and kept; every caller gets this same array.
    static const Ref<Array> names = textTable(alignmentNameTable);
    return names;
}

Ref<Array> UIValueElement::singleValueBaseOutlets()
{
    static const Ref<Array> outlets = textTable(singleValueBaseOutletTable);
    return outlets;
}

Ref<Array> UIValueElement::actionOutlets()
{
    static const Ref<Array> outlets = textTable(actionOutletTable);
    return outlets;
}

std::span<const UIRecordField<UIValueElement>> UIValueElement::recordFields()
{
    static const UIRecordField<UIValueElement> fields[] = {
        {"type", &UIValueElement::formatterKind_, UIFieldForm::DecimalText},
        {"alignment", &UIValueElement::alignment_, UIFieldForm::DecimalText},
        {"label", &UIValueElement::label_, UIFieldForm::Text},
        {"format", &UIValueElement::format_, UIFieldForm::Text},
        {"editable", &UIValueElement::editable_, UIFieldForm::FlagText, true},
        {"secure", &UIValueElement::secure_, UIFieldForm::FlagText},
        {"upload", &UIValueElement::upload_, UIFieldForm::FlagText},
        {"instanceOf", &UIValueElement::instanceOf_, UIFieldForm::TextOrNone},
        {"hExpand", &UIValueElement::horizontallyExpandable_, UIFieldForm::FlagTextUnlessDefault, true},
    };
    return fields;
}

bool UIValueElement::initWithPropertyList(const Dictionary& record)
{
    if (!UIElement::initWithPropertyList(record))
        return false;
    readRecordFields(record, recordFields(), *this);
    return true;
}

Ref<MutableDictionary> UIValueElement::propertyList() const
{
    auto record = UIElement::propertyList();
    writeRecordFields(*this, recordFields(), *record);
    return record;
}

int UIValueElement::numberOfTagColumns() const { return tagColumnsWithLabel(label_.get()); }

void UIValueElement::setLabel(const String* label) { label_ = copiedString(label); }
void UIValueElement::setFormat(const String* format) { format_ = copiedString(format); }
void UIValueElement::setInstanceOf(const String* name) { instanceOf_ = noneWhenEmpty(name); }

Ref<String> UIValueElement::markup() const
{
    // A class name set by hand takes precedence over the one that secure_ selects.
    Ref<String> fieldClass = instanceOf_ ? instanceOf_ : (secure_ ? "GSSecureTextField"_s : nullptr);
    // Alignment 0 writes no attribute at all, while 3 and 4 write left and 2 writes center.
    auto alignment = alignment_ != 0 ? markupAttribute("alignment", stringForAlignment(alignment_).get()) : String::string();
    // The arguments fill the placeholders by position, and the width is the only number among
    // them. Flags are written only where they differ from what the tag means without them:
    // editable when it is off, halign and upload when they are on.
    return String::format("%@<textField%@ id=\"%@\" width=\"%d\"%@%@%@%@%@/>", markupLabelPrefix(label_.get()),
        markupTextIf(horizontallyExpandable_, " halign=\"expand\""), markupIdentifier(), markupWidth(), alignment,
        markupTextIf(!editable_, " editable=\"NO\""), markupTextIf(upload_, " upload=\"YES\""), markupAttributeIfNotEmpty("instanceOf", fieldClass.get()),
        formatAttributeForType(formatterKind_, format_.get()));
}
