/*
 * Holds the description of one value row: copied texts, a kind number and a weak link to the view
 * showing it. FBContainerView::addContainerRow sets that link when it takes the row in.
 */
#include "Appterra/Desktop/Containers/FBContainerRow.h"

#include "Appterra/Desktop/Containers/FBContainerView.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(FBContainerRow, Object,
    c.keyAccessor("identifier", &FBContainerRow::identifier);
    c.keyAccessor("format", &FBContainerRow::format););

namespace {

// Texts are kept as copies, so a mutable text changed later does not change the row.
Ref<String> copiedText(const String* text)
{
    // A null format stays null, so setFormatterForKind can also clear an earlier format.
    if (!text)
        return nullptr;
    Ref<Object> copy = text->copy();
    return Ref<String>(as<String>(copy.get()));
}

} // namespace

FBContainerRow::FBContainerRow() = default;

FBContainerRow::FBContainerRow(const String& identifier) : identifier_(copiedText(&identifier)) {}

FBContainerRow::~FBContainerRow() = default;

void FBContainerRow::setFormatterForKind(int kind, const String* format)
{
    kind_ = kind;
    format_ = copiedText(format);
}

FBContainerView* FBContainerRow::containerView() const
{
    return containerView_.get();
}

// The link is weak because the view holds its rows; a strong one would keep both alive for good.
void FBContainerRow::setContainerView(FBContainerView* view)
{
    containerView_ = view;
}
