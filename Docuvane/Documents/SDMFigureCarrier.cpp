/*
 * Reads and writes a figure's caption and LaTeX options by key in its record, and keeps placement
 * and caption width as copies in the carrier. The defaults of figureOptionsOrDefault and
 * placementOptions are made on reading and stored nowhere, so an unset value can still be told
 * apart in the record.
 */
#include "Docuvane/Documents/SDMFigureCarrier.h"

#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(SDMFigureCarrier, SDMTextAttachment);

namespace {

Ref<String> figureText(const OVObject* figure, const char* key)
{
    // nil without a record, for a null value and for a value that is not a text.
    return figure ? as<String>(nilForNull(const_cast<OVObject*>(figure)->valueForKey(*String::withUTF8(key))).get()) : nullptr;
}

void setFigureText(OVObject* figure, const char* key, const String* text)
{
    // Without a record the text is dropped.
    if (figure)
        figure->takeValueForKey(const_cast<String*>(text), String::withUTF8(key).get());
}

// A copy, so that a mutable text changed later does not change the carrier.
Ref<String> keptCopy(const String* text) { return text ? String::withCharacters(text->characters()) : nullptr; }

} // namespace

Ref<String> SDMFigureCarrier::caption() const { return figureText(figure_.get(), "caption"); }

void SDMFigureCarrier::setCaption(const String* caption) { setFigureText(figure_.get(), "caption", caption); }

Ref<String> SDMFigureCarrier::figureOptions() const { return figureText(figure_.get(), "figureOptions"); }

void SDMFigureCarrier::setFigureOptions(const String* options) { setFigureText(figure_.get(), "figureOptions", options); }

Ref<String> SDMFigureCarrier::figureOptionsOrDefault() const
{
    // Empty options count as none. A picture 300 wide still gets the scale, one 301 wide the fixed
    // width.
    if (auto options = figureOptions(); options && options->length() > 0)
        return options;
    return imageSize().width > 300 ? "width=12cm"_s : "scale=0.7"_s;
}

Ref<String> SDMFigureCarrier::placementOptions() const { return placementOptions_ ? placementOptions_ : "H"_s; }

void SDMFigureCarrier::setPlacementOptions(const String* options) { placementOptions_ = keptCopy(options); }

void SDMFigureCarrier::setCaptionWidth(const String* width) { captionWidth_ = keptCopy(width); }
