/*
 * Gives a container view the title and image of each item. Both start at the view, go to its
 * component carrier and the carrier's element, and use the element's keys as key paths into the
 * item. A title needs that element, while an image can still be found without it. The formatter is
 * shared by all associations, and the fallback image is kept in each association.
 */
#include "Quarivo/FormViews/MyContainerViewAssociation.h"

#include "Appterra/Desktop/Containers/FBContainerView.h"
#include "Baserik/Formatters/FBFormatter.h"
#include "Desivo/Elements/UIContainerViewElement.h"
#include "Facetta/ContainerViews/GSContainerViewAssociation.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Images/Image.h"
#include "Quarivo/FormViews/FormContainerView.h"
#include "Quarivo/FormViews/FormDesignMode.h"
#include "Quarivo/FormViews/Quarivo.h"

DEFINE_CLASS(MyContainerViewAssociation, FBContainerViewAssociation, );

namespace {

// The container view element of the view's component carrier; nil outside a carrier.
UIContainerViewElement* elementOfView(const FBContainerView* view)
{
    // Each step may give nil, and dynamic_cast of a null pointer is null, so a view without a
    // carrier ends as nil without further checks.
    View* carrierView = view ? componentCarrierOfView(*view) : nullptr;
    auto* carrier = dynamic_cast<FormComponentCarrier*>(carrierView);
    return carrier ? as<UIContainerViewElement>(carrier->componentElement()) : nullptr;
}

// One title line; nil for a value that gives none.
Ref<String> columnLine(Object* value, const String* format)
{
    // Text is tested first and returned as it is, so a column's format has no effect on it.
    if (auto* text = as<String>(value))
        return Ref<String>(text);
    const bool isDate = as<Date>(value) != nullptr;
    if (!isDate && !as<Number>(value))
        return nullptr;
    // Without a format the formatter is left out, as it would still hold the format of whichever
    // column used it last.
    if (!format)
        return value->description();
    // The formatter is shared, so the format has to be set right before each use and must not be
    // expected to last until the next call.
    FBFormatter& formatter = MyContainerViewAssociation::sharedFormatter();
    if (isDate)
        formatter.setDateFormat(*format);
    else
        formatter.setNumberFormat(*format);
    return formatter.stringForObjectValue(value);
}

} // namespace

MyContainerViewAssociation::~MyContainerViewAssociation() = default;

FBFormatter& MyContainerViewAssociation::sharedFormatter()
{
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid.
    static const Ref<FBFormatter> formatter = make<FBFormatter>();
    return *formatter;
}

Ref<String> MyContainerViewAssociation::containerViewTitleForItem(FBContainerView* view, Object* item)
{
    UIContainerViewElement* element = elementOfView(view);
    if (!element || !item)
        return nullptr;
    auto lines = MutableArray::array();
    for (size_t column = 0; column < element->numberOfColumns(); ++column) {
        String* key = element->keyForColumnAtIndex(column);
        // A stored Null is turned into nil here, so it counts as a missing value and gives no
        // line.
        Ref<Object> value = key ? nilForNull(item->valueForKeyPath(*key)) : nullptr;
        // Columns without a line are left out, not shown as blank lines: the values "Ann", nil and
        // "Bob" give "Ann" and "Bob" on two lines.
        if (Ref<String> line = value ? columnLine(value.get(), element->formatForColumnAtIndex(column)) : nullptr)
            lines->addObject(line.get());
    }
    return lines->componentsJoinedByString("\n"_key);
}

Ref<Object> MyContainerViewAssociation::containerViewImageForItem(FBContainerView* view, Object* item)
{
    UIContainerViewElement* element = elementOfView(view);
    if (!item)
        return nullptr;
    // A custom image is final: when the key or the item's value is missing the result is nil, and
    // neither the file type icon nor the shared image is tried.
    if (element && element->usesCustomImage())
        return element->imageKey() ? nilForNull(item->valueForKeyPath(*element->imageKey())) : nullptr;
    auto* formView = as<FormContainerView>(view);
    // A view of another class, a missing name key and a name without an icon all fall through to
    // the shared image.
    if (String* nameKey = formView ? formView->nameKey() : nullptr)
        if (Ref<Image> icon = GSContainerViewAssociation::fileTypeIconOfItem(*item, *nameKey))
            return icon;
    return Ref<Object>(sharedImage(element));
}

Image* MyContainerViewAssociation::sharedImage(const UIContainerViewElement* element)
{
    // Once an image is found the element is no longer looked at. A failed search leaves image_
    // null, so the next call tries again.
    if (image_)
        return image_.get();
    if (Data* data = element ? element->imageData() : nullptr)
        image_ = Image::imageWithData(*data);
    // Reached when the element has no image data and also when its data gives no image.
    if (!image_)
        image_ = Quarivo::tiffImageNamed("DocumentIcon");
    return image_.get();
}
