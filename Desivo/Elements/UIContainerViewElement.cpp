/*
 * Extends the table view element with the keys for an image, a stored file and a name, and renders
 * it as a container view. Reading and writing the record start with the table view's part and then
 * apply the field table for the added members. The markup reuses the table's scroll view,
 * selection and deletion flags and columns, with each column becoming a containerRow.
 */
#include "Desivo/Elements/UIContainerViewElement.h"

#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Desivo/Elements/UITableColumn.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"

DEFINE_CLASS(UIContainerViewElement, UITableViewElement, );

UIContainerViewElement::UIContainerViewElement() = default;

UIContainerViewElement::~UIContainerViewElement() = default;

std::span<const UIRecordField<UIContainerViewElement>> UIContainerViewElement::recordFields()
{
    static const UIRecordField<UIContainerViewElement> fields[] = {
        {"imageKey", &UIContainerViewElement::imageKey_, UIFieldForm::Text},
        {"blobKey", &UIContainerViewElement::blobKey_, UIFieldForm::Text},
        {"nameKey", &UIContainerViewElement::nameKey_, UIFieldForm::Text},
        {"customImage", &UIContainerViewElement::customImage_, UIFieldForm::ByteFlag},
    };
    return fields;
}

bool UIContainerViewElement::initWithPropertyList(const Dictionary& record)
{
    if (!UITableViewElement::initWithPropertyList(record))
        return false;
    // Read apart from the field table because the table's entries also serve writing, and the
    // image data is not to be written back.
    imageData_ = as<Data>(record.objectForKey("imageData"));
    readRecordFields(record, recordFields(), *this);
    return true;
}

Ref<MutableDictionary> UIContainerViewElement::propertyList() const
{
    auto record = UITableViewElement::propertyList();
    writeRecordFields(*this, recordFields(), *record);
    return record;
}

// Keeps the passed object itself, while the key setters below go through copiedString.
void UIContainerViewElement::setImageData(Data* data) { imageData_ = data; }
void UIContainerViewElement::setImageKey(const String* key) { imageKey_ = copiedString(key); }
void UIContainerViewElement::setBlobKey(const String* key) { blobKey_ = copiedString(key); }
void UIContainerViewElement::setNameKey(const String* key) { nameKey_ = copiedString(key); }

Ref<String> UIContainerViewElement::markup() const
{
    // The inherited opening starts the scroll view; the closing text at the end of this method
    // must end it again.
    auto markup = MutableString::withString(*scrollViewOpening());
    Ref<String> instanceOf;
    // An instanceOf set on the element wins. Without one, a non-empty blob key selects
    // FormContainerView, and with neither the attribute is left out. The method is called through
    // this because the local variable has the same name.
    if (this->instanceOf())
        instanceOf = markupAttribute("instanceOf", this->instanceOf());
    else
        instanceOf = markupTextIf(isNonEmpty(blobKey_.get()), " instanceOf=\"FormContainerView\"");
    // The flags come from the table view element and are written only where they differ from the
    // plain case: confirmDeletion appears when on and is absent when off. The custom image flag
    // and the image data have no attribute here.
    markup->appendString(*String::format("<containerView%@ id=\"%@\"%@%@%@%@%@%@%@%@>\n", instanceOf, markupIdentifier(),
        markupTextIf(draggingEnabled(), " draggingEnabled=\"YES\""), markupTextIf(allowsMultipleSelection(), " allowsMultipleSelection=\"YES\""),
        markupTextIf(allowsEmptySelection(), " allowsEmptySelection=\"YES\""), markupTextIf(allowsDeletion(), " allowsDeletion=\"YES\""),
        markupTextIf(confirmDeletion(), " confirmDeletion=\"YES\""), markupAttribute("imageKey", imageKey_.get()),
        markupAttribute("blobKey", blobKey_.get()), markupAttribute("nameKey", nameKey_.get())));
    // The identifier is the column's key and the id comes from the inherited column numbering by
    // index, so the order of the columns affects the markup. Both are escaped because they stand
    // inside quoted attributes.
    for (size_t index = 0; index < numberOfColumns(); ++index)
        markup->appendString(*String::format("<containerRow identifier=\"%@\" id=\"%@\"%@/>\n", escapedForMarkup(columnAtIndex(index).key()),
            escapedForMarkup(identifierForColumnAtIndex(index).get()), columnAtIndex(index).formatAttribute()));
    markup->appendString(*"</containerView>\n</scrollView>\n"_s);
    return markup;
}
