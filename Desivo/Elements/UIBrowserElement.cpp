#include "Desivo/Elements/UIBrowserElement.h"

#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(UIBrowserElement, UIElement, );

UIBrowserElement::UIBrowserElement() = default;

UIBrowserElement::~UIBrowserElement() = default;

bool UIBrowserElement::initWithPropertyList(const Dictionary& record)
{
    if (!UIElement::initWithPropertyList(record))
        return false;
    readFlagsByValue(record, {{"allowsBranchSelection", &allowsBranchSelection_}, {"allowsEmptySelection", &allowsEmptySelection_},
                                 {"allowsMultipleSelection", &allowsMultipleSelection_},
                                 {"takesTitleFromPreviousColumn", &takesTitleFromPreviousColumn_}, {"acceptsArrowKeys", &acceptsArrowKeys_}});
    title_ = textForKey(record, "title");
    setInstanceOf(textForKey(record, "instanceOf").get());
    horizontallyExpandable_ = positiveFlagForKey(record, "hExpand", true);
    verticallyExpandable_ = positiveFlagForKey(record, "vExpand", true);
    return true;
}

Ref<MutableDictionary> UIBrowserElement::propertyList() const
{
    auto record = UIElement::propertyList();
    setFlagUnlessDefault(*record, "allowsBranchSelection", allowsBranchSelection_, false);
    setFlagUnlessDefault(*record, "allowsEmptySelection", allowsEmptySelection_, false);
    setFlagUnlessDefault(*record, "allowsMultipleSelection", allowsMultipleSelection_, false);
    setFlagUnlessDefault(*record, "takesTitleFromPreviousColumn", takesTitleFromPreviousColumn_, false);
    setFlagUnlessDefault(*record, "acceptsArrowKeys", acceptsArrowKeys_, false);
    setEntryIfPresent(*record, title_.get(), "title");
    setEntryIfPresent(*record, instanceOf_.get(), "instanceOf");
    setFlagUnlessDefault(*record, "hExpand", horizontallyExpandable_, true);
    setFlagUnlessDefault(*record, "vExpand", verticallyExpandable_, true);
    return record;
}

void UIBrowserElement::setInstanceOf(const String* name) { instanceOf_ = noneWhenEmpty(name); }

Ref<String> UIBrowserElement::markup() const
{
    return String::format("<browser title=\"%@\"%@ titled=\"%s\" maxVisibleColumns=\"3\" width=\"%d\" height=\"%d\" id=\"%@\"%@/>",
        escapedForMarkup(title_.get()), markupAlignments(horizontallyExpandable_, verticallyExpandable_), title_ ? "YES" : "NO", markupWidth(),
        markupHeight(), markupIdentifier(), markupAttribute("instanceOf", instanceOf_.get()));
}
