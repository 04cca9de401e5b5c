/*
 * Makes the static labels and the editable text fields of markup, and holds the forced-size helper
 * that other control tags call too. A label translates its contents while it is read in and shows
 * the kept result once its field exists. A text field chooses its class first, then takes its
 * look, minimum size and formatter from attributes.
 */
#include "Facetta/Controls/GSMarkupTagTextFields.h"

#include "Appterra/Desktop/Interface/NSCellExtension.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Facetta/Controls/GSTextField.h"
#include "Facetta/Markup/GSMarkupConnector.h"
#include "Facetta/Markup/GSMarkupDocument.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(GSMarkupTagLabel, GSMarkupTagControl, );
DEFINE_CLASS(GSMarkupTagTextField, GSMarkupTagControl, );

void applyForcedMinimumSize(const GSMarkupTagObject& tag, Object* view, std::optional<double> defaultHeight)
{
    // The cast goes sideways from Object to a mix-in that is no Object, which needs a
    // dynamic_cast. A view without the mix-in, or a null one, is left alone.
    auto* forcing = dynamic_cast<GSForcedMinimumSize*>(view);
    if (!forcing)
        return;
    if (tag.valueForAttribute("width"))
        forcing->setMinWidth(tag.doubleValueForAttribute("width"));
    // An explicit height beats the default: with a default of 20, "height" 32 forces 32 and a
    // missing "height" forces 20. Without either, the height stays unforced.
    if (tag.valueForAttribute("height"))
        forcing->setMinHeight(tag.doubleValueForAttribute("height"));
    else if (defaultHeight)
        forcing->setMinHeight(*defaultHeight);
}

const Class* GSMarkupTagLabel::defaultPlatformObjectClass() const { return &GSTextField::staticClass(); }

void GSMarkupTagLabel::initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier, int kind)
{
    GSMarkupTagControl::initWithContents(element, carrier, kind);
    label_ = SRInfoCenter::infoCenter().translationForKey(element.decodedContents().get());
}

void GSMarkupTagLabel::platformObjectInit()
{
    GSMarkupTagControl::platformObjectInit();
    auto* field = as<TextField>(existingPlatformObject());
    if (!field)
        return;
    field->setStringValue(label_ ? *label_ : *String::withUTF8(""));
    field->setEditable(false);
    field->setSelectable(false);
    field->setDrawsBackground(false);
    field->setBordered(false);
    field->setBezeled(false);
}

const Class* GSMarkupTagTextField::defaultPlatformObjectClass() const { return &GSTextField::staticClass(); }

const Class* GSMarkupTagTextField::platformObjectAlloc()
{
    Ref<String> className = valueForAttribute("instanceOf");
    const Class* named = className ? Class::named(className->utf8()) : nullptr;
    // The named class is taken only if it exists, can make instances and is or derives from
    // GSSecureTextField. Any other name goes to the base class, which applies its own rules.
    if (named && named->hasFactory() && named->isSubclassOf(GSSecureTextField::staticClass()))
        return named;
    return GSMarkupTagControl::platformObjectAlloc();
}

namespace {

int textAlignmentForText(const String* text)
{
    if (text && text->isEqualToASCII("right"))
        return RightTextAlignment;
    if (text && text->isEqualToASCII("center"))
        return CenterTextAlignment;
    // A missing attribute and an unknown word both end here, as left alignment.
    return LeftTextAlignment;
}

} // namespace

void GSMarkupTagTextField::platformObjectInit()
{
    // This calls GSMarkupTagView directly and so skips the initialisation of GSMarkupTagControl,
    // the direct base class. Calling the direct base instead would bring in the general control
    // settings.
    GSMarkupTagView::platformObjectInit();
    auto* field = as<TextField>(existingPlatformObject());
    if (!field)
        return;
    bool editable = setFlagValueForAttribute("editable").value_or(true);
    field->setEditable(editable);
    // Selecting follows editing, so a field with "editable" "no" cannot be selected either.
    field->setSelectable(editable);
    if (Ref<Color> color = colorValueForAttribute("backgroundColor"))
        field->setBackgroundColor(color.get());
    applyForcedMinimumSize(*this, field);
    field->setAlignment(textAlignmentForText(valueForAttribute("alignment").get()));
    // A field gets one formatter at most: when both formats are given, "numberFormat" wins and
    // "dateFormat" is ignored.
    if (Ref<String> numberFormat = valueForAttribute("numberFormat"))
        setFormatterForKind(*field->cell(), 1, numberFormat.get());
    else if (Ref<String> dateFormat = valueForAttribute("dateFormat"))
        setFormatterForKind(*field->cell(), 2, dateFormat.get());
    field->setStringValue(*String::withUTF8(""));
}
