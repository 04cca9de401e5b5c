#include "Desivo/Elements/UISpaceElement.h"

#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(UISpaceElement, UIElement, );

UISpaceElement::UISpaceElement() = default;

UISpaceElement::~UISpaceElement() = default;

bool UISpaceElement::initWithPropertyList(const Dictionary& record)
{
    if (!UIElement::initWithPropertyList(record))
        return false;
    horizontallyExpandable_ = positiveFlagForKey(record, "horizontal", false);
    verticallyExpandable_ = positiveFlagForKey(record, "vertical", false);
    return true;
}

Ref<MutableDictionary> UISpaceElement::propertyList() const
{
    auto record = UIElement::propertyList();
    record->setObjectForKey(flagText(horizontallyExpandable_).get(), "horizontal");
    record->setObjectForKey(flagText(verticallyExpandable_).get(), "vertical");
    return record;
}

void UISpaceElement::validateSettings()
{
    if (!verticallyExpandable_)
        horizontallyExpandable_ = true;
}

Ref<String> UISpaceElement::markup() const { return String::format("<space%@/>\n", markupAlignments(horizontallyExpandable_, verticallyExpandable_)); }
