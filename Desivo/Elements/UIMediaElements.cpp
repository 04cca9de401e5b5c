/*
 * Turns stored records into image, map and web view elements, writes them back, and renders each
 * as one self-closing view tag. A shared base reads and writes the common settings from a field
 * table, and the image element adds a second table of its own on top. Rendering runs the other way
 * round: a concrete element supplies its tag name and its own attribute text, and the base builds
 * the whole tag around them.
 */
#include "Desivo/Elements/UIMediaElements.h"

#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(UIMediaViewElement, UIElement, );
DEFINE_CLASS(UIImageElement, UIMediaViewElement, );
DEFINE_CLASS(UIMapViewElement, UIMediaViewElement, );
DEFINE_CLASS(UIWebViewElement, UIMediaViewElement, );

namespace {

// Styles outside 1 to 4, such as the initial 0, give an empty text, so the tag carries no frame
// attribute. Each text starts with a space because it is joined directly to what precedes it.
const char* imageFrameStyleAttribute(int32_t style)
{
    switch (style) {
    case 1:
        return " imageFrameStyle=\"ImageFramePhoto\"";
    case 2:
        return " imageFrameStyle=\"ImageFrameGrayBezel\"";
    case 3:
        return " imageFrameStyle=\"ImageFrameGroove\"";
    case 4:
        return " imageFrameStyle=\"ImageFrameButton\"";
    default:
        return "";
    }
}

const char* imageScalingAttribute(int32_t scaling)
{
    switch (scaling) {
    case 1:
        return " imageScaling=\"ScaleToFit\"";
    case 2:
        return " imageScaling=\"ScaleNone\"";
    default:
        return "";
    }
}

} // namespace

UIMediaViewElement::UIMediaViewElement() = default;

UIMediaViewElement::~UIMediaViewElement() = default;

// The same table drives reading and writing, so a field added here takes part in both.
std::span<const UIRecordField<UIMediaViewElement>> UIMediaViewElement::recordFields()
{
    static const UIRecordField<UIMediaViewElement> fields[] = {
        {"hExpand", &UIMediaViewElement::horizontallyExpandable_, UIFieldForm::FlagTextUnlessDefault},
        {"vExpand", &UIMediaViewElement::verticallyExpandable_, UIFieldForm::FlagTextUnlessDefault},
        {"instanceOf", &UIMediaViewElement::instanceOf_, UIFieldForm::TextOrNone},
        {"resource", &UIMediaViewElement::resource_, UIFieldForm::TextOrNone},
    };
    return fields;
}

bool UIMediaViewElement::initWithPropertyList(const Dictionary& record)
{
    if (!UIElement::initWithPropertyList(record))
        return false;
    readRecordFields(record, recordFields(), *this);
    return true;
}

Ref<MutableDictionary> UIMediaViewElement::propertyList() const
{
    auto record = UIElement::propertyList();
    writeRecordFields(*this, recordFields(), *record);
    return record;
}

void UIMediaViewElement::setInstanceOf(const String* name) { instanceOf_ = noneWhenEmpty(name); }

void UIMediaViewElement::setResource(const String* resource) { resource_ = noneWhenEmpty(resource); }

// The attribute pieces follow the id with no separator, so ownAttributes must be empty or begin
// with a space, and it goes in as given.
Ref<String> UIMediaViewElement::viewMarkup(const char* tag, const String& ownAttributes) const
{
    return String::format("<%s width=\"%d\" height=\"%d\" id=\"%@\"%@%@%@%@/>\n", tag, markupWidth(), markupHeight(), markupIdentifier(),
        markupAttribute("instanceOf", instanceOf_.get()), markupAttribute("resource", resource_.get()), &ownAttributes,
        markupAlignments(horizontallyExpandable_, verticallyExpandable_));
}

std::span<const UIRecordField<UIImageElement>> UIImageElement::recordFields()
{
    static const UIRecordField<UIImageElement> fields[] = {
        {"scaling", &UIImageElement::scaling_, UIFieldForm::DecimalText},
        {"frameStyle", &UIImageElement::frameStyle_, UIFieldForm::DecimalText},
        {"editable", &UIImageElement::editable_, UIFieldForm::FlagTextUnlessDefault},
    };
    return fields;
}

// recordFields is static, so the base call reads the base table and this one reads the image
// table; both are needed for a complete element.
bool UIImageElement::initWithPropertyList(const Dictionary& record)
{
    if (!UIMediaViewElement::initWithPropertyList(record))
        return false;
    readRecordFields(record, recordFields(), *this);
    return true;
}

Ref<MutableDictionary> UIImageElement::propertyList() const
{
    auto record = UIMediaViewElement::propertyList();
    writeRecordFields(*this, recordFields(), *record);
    return record;
}

Ref<String> UIImageElement::markup() const
{
    // Frame style 1 with scaling 2 gives imageFrameStyle="ImageFramePhoto" followed by
    // imageScaling="ScaleNone"; with both 0 nothing is added.
    return viewMarkup("imageView", *String::format("%s%s", imageFrameStyleAttribute(frameStyle_), imageScalingAttribute(scaling_)));
}

UIMapViewElement::UIMapViewElement() { setInstanceOf("MKMapView"_s.get()); }

Ref<String> UIMapViewElement::markup() const { return viewMarkup("mapView", *String::string()); }

UIWebViewElement::UIWebViewElement() { setInstanceOf("WKWebView"_s.get()); }

Ref<String> UIWebViewElement::markup() const { return viewMarkup("webView", *String::string()); }
