#include "Desivo/Elements/UIButtonElement.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

DEFINE_CLASS(UIButtonElement, UIElement, );

namespace {

void setTextIfNotEmpty(MutableDictionary& record, String* text, std::string_view key)
{
    if (isNonEmpty(text))
        record.setObjectForKey(text, key);
}

} // namespace

UIButtonElement::UIButtonElement() = default;

UIButtonElement::~UIButtonElement() = default;

bool UIButtonElement::initWithPropertyList(const Dictionary& record)
{
    if (!UIElement::initWithPropertyList(record))
        return false;
    instanceOf_ = noneWhenEmpty(textForKey(record, "instanceOf").get());
    action_ = textForKey(record, "action");
    aspect_ = textForKey(record, "aspect");
    title_ = textForKey(record, "title");
    keyEquivalent_ = textForKey(record, "keyEquivalent");
    image_ = textForKey(record, "image");
    alternateImage_ = textForKey(record, "alternateImage");
    imagePosition_ = integerForKey(record, "imagePosition");
    type_ = integerForKey(record, "type");
    isBordered_ = positiveFlagForKey(record, "isBordered", true);
    return true;
}

Ref<MutableDictionary> UIButtonElement::propertyList() const
{
    auto record = UIElement::propertyList();
    setEntryIfPresent(*record, instanceOf_.get(), "instanceOf");
    setEntryIfPresent(*record, action_.get(), "action");
    setEntryIfPresent(*record, aspect_.get(), "aspect");
    setEntryIfPresent(*record, title_.get(), "title");
    setTextIfNotEmpty(*record, keyEquivalent_.get(), "keyEquivalent");
    setTextIfNotEmpty(*record, image_.get(), "image");
    setTextIfNotEmpty(*record, alternateImage_.get(), "alternateImage");
    if (imagePosition_ != 0)
        record->setObjectForKey(Number::numberWithInt(imagePosition_).get(), "imagePosition");
    if (type_ != 0)
        record->setObjectForKey(Number::numberWithInt(type_).get(), "type");
    if (!isBordered_)
        record->setObjectForKey(Number::numberWithInt(0).get(), "isBordered");
    return record;
}

void UIButtonElement::setInstanceOf(const String* name)
{
    SRLog("%@ setInstanceOf %@", this, name);
    instanceOf_ = noneWhenEmpty(name);
}

void UIButtonElement::setAction(const String* action) { action_ = copiedString(action); }
void UIButtonElement::setAspect(const String* aspect) { aspect_ = copiedString(aspect); }
void UIButtonElement::setTitle(const String* title) { title_ = copiedString(title); }
void UIButtonElement::setKeyEquivalent(const String* key) { keyEquivalent_ = copiedString(key); }
void UIButtonElement::setImage(const String* image) { image_ = copiedString(image); }
void UIButtonElement::setAlternateImage(const String* image) { alternateImage_ = copiedString(image); }

Ref<String> UIButtonElement::markup() const
{
    Ref<String> type;
    if (type_ != 0)
        type = type_ == 1 ? "submit"_s : "reset"_s;
    auto imagePosition = imagePosition_ > 0 ? String::format(" imagePosition=\"%d\"", imagePosition_) : String::string();
    return String::format("<button title=\"%@\" id=\"%@\"%@%@%@%@%@%@%@%@/>", translatedForMarkup(title_.get()), markupIdentifier(),
        markupAttributeIfNotEmpty("keyEquivalent", keyEquivalent_.get()), markupAttributeIfNotEmpty("image", image_.get()),
        markupAttributeIfNotEmpty("alternateImage", alternateImage_.get()), imagePosition, markupTextIf(isBordered_, " bordered=\"YES\""),
        markupAttribute("type", type.get()), markupAttribute("instanceOf", instanceOf_.get()), markupAttribute("style", htmlStyle()));
}
