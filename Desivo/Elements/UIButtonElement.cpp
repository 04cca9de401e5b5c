/*
 * Stores a push button in its record and writes its button tag. The field table is shared by
 * reading and writing, each of which lets the base class do its part first. The action and aspect
 * names travel only through the setters and the record; the tag leaves them out.
 */
#include "Desivo/Elements/UIButtonElement.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(UIButtonElement, UIElement, );

UIButtonElement::UIButtonElement() = default;

UIButtonElement::~UIButtonElement() = default;

std::span<const UIRecordField<UIButtonElement>> UIButtonElement::recordFields()
{
    // The default of isBordered is true here, while the constructor starts with false: a new
    // button has no border, but a record without the key gives one. Changing either value alters
    // new buttons or the reading of stored forms.
    static const UIRecordField<UIButtonElement> fields[] = {
        {"instanceOf", &UIButtonElement::instanceOf_, UIFieldForm::TextOrNone},
        {"action", &UIButtonElement::action_, UIFieldForm::Text},
        {"aspect", &UIButtonElement::aspect_, UIFieldForm::Text},
        {"title", &UIButtonElement::title_, UIFieldForm::Text},
        {"keyEquivalent", &UIButtonElement::keyEquivalent_, UIFieldForm::TextUnlessEmpty},
        {"image", &UIButtonElement::image_, UIFieldForm::TextUnlessEmpty},
        {"alternateImage", &UIButtonElement::alternateImage_, UIFieldForm::TextUnlessEmpty},
        {"imagePosition", &UIButtonElement::imagePosition_, UIFieldForm::NumberUnlessDefault},
        {"type", &UIButtonElement::type_, UIFieldForm::NumberUnlessDefault},
        {"isBordered", &UIButtonElement::isBordered_, UIFieldForm::NumberUnlessDefault, true},
    };
    return fields;
}

bool UIButtonElement::initWithPropertyList(const Dictionary& record)
{
    if (!UIElement::initWithPropertyList(record))
        return false;
    readRecordFields(record, recordFields(), *this);
    return true;
}

Ref<MutableDictionary> UIButtonElement::propertyList() const
{
    auto record = UIElement::propertyList();
    writeRecordFields(*this, recordFields(), *record);
    return record;
}

void UIButtonElement::setInstanceOf(const String* name)
{
    // The name is logged as passed, before an empty one becomes none.
    SRLog("%@ setInstanceOf %@", this, name);
    instanceOf_ = noneWhenEmpty(name);
}

// Unlike setInstanceOf, this setter and those below do not go through noneWhenEmpty. For the key
// equivalent and the two images, markup drops empty texts itself.
void UIButtonElement::setAction(const String* action) { action_ = copiedString(action); }
void UIButtonElement::setAspect(const String* aspect) { aspect_ = copiedString(aspect); }
void UIButtonElement::setTitle(const String* title) { title_ = copiedString(title); }
void UIButtonElement::setKeyEquivalent(const String* key) { keyEquivalent_ = copiedString(key); }
void UIButtonElement::setImage(const String* image) { image_ = copiedString(image); }
void UIButtonElement::setAlternateImage(const String* image) { alternateImage_ = copiedString(image); }

Ref<String> UIButtonElement::markup() const
{
    // The type stays null for 0, the ordinary button. 1 gives submit and every other value gives
    // reset, so 2 and -1 render alike.
    Ref<String> type;
    if (type_ != 0)
        type = type_ == 1 ? "submit"_s : "reset"_s;
    // Only a positive position is written: 2 gives imagePosition="2" with a leading space, while 0
    // and negative values add nothing. The space is part of the text because the placeholders
    // below stand side by side.
    auto imagePosition = imagePosition_ > 0 ? String::format(" imagePosition=\"%d\"", imagePosition_) : String::string();
    return String::format("<button title=\"%@\" id=\"%@\"%@%@%@%@%@%@%@%@/>", translatedForMarkup(title_.get()), markupIdentifier(),
        markupAttributeIfNotEmpty("keyEquivalent", keyEquivalent_.get()), markupAttributeIfNotEmpty("image", image_.get()),
        markupAttributeIfNotEmpty("alternateImage", alternateImage_.get()), imagePosition, markupTextIf(isBordered_, " bordered=\"YES\""),
        markupAttribute("type", type.get()), markupAttribute("instanceOf", instanceOf_.get()), markupAttribute("style", htmlStyle()));
}
