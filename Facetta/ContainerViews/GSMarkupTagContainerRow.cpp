/*
 * Builds the platform row for its tag from the identifier and one format given in the markup. The
 * identifier is fixed when the row is made, and the format is stored under its kind afterwards.
 */
#include "Facetta/ContainerViews/GSMarkupTagContainerRow.h"

#include "Appterra/Desktop/Containers/FBContainerRow.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(GSMarkupTagContainerRow, GSMarkupTagObject, );

namespace {

constexpr int containerRowNumberKind = 1;
constexpr int containerRowDateKind = 2;

} // namespace

const Class* GSMarkupTagContainerRow::defaultPlatformObjectClass() const { return &FBContainerRow::staticClass(); }

// The class is fixed because the init below makes the row itself and does not ask which class to
// use.
bool GSMarkupTagContainerRow::useInstanceOfAttribute() const { return false; }

void GSMarkupTagContainerRow::platformObjectInit()
{
    Ref<String> identifier = valueForAttribute("identifier");
    auto row = identifier ? make<FBContainerRow>(*identifier) : make<FBContainerRow>();
    // One format at most is set: with both attributes present "dateFormat" wins and "numberFormat"
    // is not read. With neither, the row has no format from the markup.
    if (Ref<String> format = valueForAttribute("dateFormat"))
        row->setFormatterForKind(containerRowDateKind, format.get());
    else if (Ref<String> numberFormat = valueForAttribute("numberFormat"))
        row->setFormatterForKind(containerRowNumberKind, numberFormat.get());
    setPlatformObject(row.get());
}
