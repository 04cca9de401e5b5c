/*
 * Carries one formula inside a document's text: MathML is parsed into an expression part, which
 * measures, draws and writes LaTeX, while a cell keeps the resulting size. The formula can also
 * have a record, which is observed for changes of its `mathxml`. The MathML text is cached beside
 * the part, so whatever changes one has to renew or drop the other. After new MathML is read, the
 * cell needs its size taken anew. Restyling and relayout of the surrounding text go through the
 * observer and are left out when there is none.
 */
#include "Docuvane/Documents/SDMFormulaCarrier.h"

#include "Baserik/Collections/SRDictionaryExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/TextConversion/SRStringLatexExtension.h"
#include "Docuvane/Documents/SDMCharacterAttributes.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMDocumentStyling.h"
#include "Docuvane/Documents/SDMElementParser.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Docuvane/Formulas/MathML/SDMPartGeneration.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/Formulas/Rewriting/SDMExpressionPartSimplification.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Geometry/AffineTransform.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Paths/BezierPath.h"

DEFINE_NOTIFICATION_NAME(SDMFormulaChangedInRecordNotification);

DEFINE_CLASS(SDMFormulaCarrier, SDMFormulaAttachment, c.method("handleNotification:", &SDMFormulaCarrier::handleNotification);
             c.method("postponedRedraw", &SDMFormulaCarrier::postponedRedraw););

namespace {

bool attributeIsOn(const Dictionary* attributes, const char* name)
{
    auto value = attributes ? intNumberForKey(*attributes, *String::withUTF8(name)) : nullptr;
    return value && value->intValue() > 0;
}

Ref<Dictionary> courierAttributes()
{
    // Built once and shared by measuring and drawing, so both use the same font. Without Courier
    // the dictionary stays empty.
    static const Ref<Dictionary> attributes = [] {
        auto courier = MutableDictionary::dictionary();
        if (auto font = Font::fontWithName(*"Courier"_s, 12))
            courier->setObjectForKey(font.get(), FontAttributeName);
        return Ref<Dictionary>(courier);
    }();
    return attributes;
}

// Looks for two adjoining quotation marks anywhere in the text. Such MathML is neither put into a
// newly made record nor taken over from a changed one.
bool hasEmptyAttributeValue(const String& mathml) { return mathml.rangeOfString(*"\"\""_s).found(); }

// Runs during static initialization; the constant exists for this side effect, which registers
// carrierForElement for `formula` elements.
const bool formulaCarrierRegistered = [] {
    SDMCarrierRegistry::registerCarrier("formula", &SDMFormulaCarrier::carrierForElement);
    return true;
}();

} // namespace

SDMFormulaCarrier::SDMFormulaCarrier() : part_(make<SDMExpressionPart>()), cell_(make<SDMFormulaCell>())
{
    cell_->setAttachment(this);
    setAttachmentCell(cell_.get());
}

// Delayed calls still waiting would otherwise reach a destroyed carrier.
SDMFormulaCarrier::~SDMFormulaCarrier() { cancelPreviousPerformRequestsWithTarget(*this); }

Ref<SDMFormulaCarrier> SDMFormulaCarrier::carrierWithSection(OVObject* section, OVObject* formula, bool createCopy, const Dictionary* attributes,
    const String* mathml, Dictionary* identifierDic)
{
    auto carrier = make<SDMFormulaCarrier>();
    // A copy takes over neither the numbering nor the record, so two carriers do not end up with
    // one record.
    if (!createCopy) {
        auto numbered = attributes ? intNumberForKey(*attributes, *"isNumbered"_s) : nullptr;
        // A positive attribute wins; otherwise the record decides, so an attribute of 0 still
        // leaves a formula numbered when its record says so.
        carrier->numbered_ = numbered && numbered->intValue() > 0 ? true : formula && formula->boolForKey(*"isNumbered"_s);
    }
    carrier->suppressSimplification_ = attributeIsOn(attributes, "suppressSimplification");
    carrier->boxed_ = attributeIsOn(attributes, "isBoxed");
    auto separation = attributes ? intNumberForKey(*attributes, *"multilineSeparation"_s) : nullptr;
    carrier->multilineSeparation_ = separation ? separation->intValue() : 0;
    carrier->caption_ = attributes ? as<String>(attributes->objectForKey("caption")) : nullptr;
    // The MathML goes in before the record, because createFormulaInSection stores the carrier's
    // current MathML in the record it makes.
    if (mathml)
        carrier->setMathml(*mathml, identifierDic);
    if (formula && !createCopy)
        carrier->setFormula(Ref<OVObject>(formula));
    else if (section && carrier->numbered_)
        carrier->createFormulaInSection(section, nullptr);
    // Fills a record that has no MathML yet; a stored one is left alone even when it differs from
    // the text given here.
    if (carrier->formula_ && mathml && nilForNull(carrier->formula_->valueForKey(*"mathxml"_s)) == nullptr)
        carrier->formula_->takeValueForKey(const_cast<String*>(mathml), "mathxml"_s.get());
    carrier->takePartSizeIntoCell();
    return carrier;
}

Ref<SDMTextAttachment> SDMFormulaCarrier::carrierForElement(const SDMCarrierRequest& request)
{
    return carrierWithSection(
        request.section, request.record, request.createCopy, request.attributes, request.contents ? request.contents : String::string().get(), request.identifierDic);
}

Ref<SDMFormulaCarrier> SDMFormulaCarrier::formulaCarrierForMathML(const String& mathml, Dictionary* identifierDic)
{
    // Carriers come out of parsed elements, so bare MathML is wrapped first and the carrier is
    // then picked out of the resulting text.
    Ref<String> wrapped = mathml.hasPrefix(*"<formula>"_s) ? Ref<String>(const_cast<String*>(&mathml)) : String::format("<formula>%@</formula>", &mathml);
    auto text = SDMSection::attributedStringFromXMLRepresentation(wrapped.get(), nullptr, identifierDic);
    if (auto* carrier = as<SDMFormulaCarrier>(firstFormulaCarrier(*text)))
        return carrier;
    SRLog("Failed to create formuala carrier for %@", &mathml);
    return nullptr;
}

bool SDMFormulaCarrier::awakeInRange(Range range, MutableAttributedString& text, size_t& length, Dictionary* identifierDic)
{
    if (range.length == 0 || range.end() > text.length())
        return false;
    // A formula element gives its MathML; a carrier placed over other text keeps its own.
    SDMParsedElement element;
    SDMElementScan scan;
    const std::u16string& characters = text.string()->characters();
    if (SDMParseElement(std::u16string_view(characters).substr(0, range.end()), range.location, element, scan) && element.name == u"formula") {
        mathml_ = String::withCharacters(characters.substr(element.contentsStart, element.contentsEnd - element.contentsStart));
        SDMPartGeneration::setMathml(*part_, *mathml_, identifierDic);
    }
    // Calls the base setter because the carrier's own returns early on an unchanged flag; the part
    // has to be told in either case.
    SDMFormulaAttachment::setTextFormula(isTextFormulaInRange(SDMCharacterAttributes(text), range));
    part_->setTextFormula(isTextFormula());
    if (formula_ && nilForNull(formula_->valueForKey(*"mathxml"_s)) == nullptr)
        formula_->takeValueForKey(mathml().get(), "mathxml"_s.get());
    takePartSizeIntoCell();
    // One editing group, so that placing the carrier and styling it count as a single change of
    // the text.
    text.beginEditing();
    SDMTextAttachment::awakeInRange(range, text, length);
    // Built after the base call, so that it describes the text as that call leaves it, with the
    // formula as the one character at range.location.
    SDMCharacterAttributes attributes(text);
    fixFormulaAttributesInRange(attributes, Range {range.location, 1});
    attributes.applyTo(text);
    text.endEditing();
    return true;
}

bool SDMFormulaCarrier::awakeInRange(Range range, MutableAttributedString& text, size_t& length)
{
    return awakeInRange(range, text, length, part_->identifierDic());
}

bool SDMFormulaCarrier::createFormulaInSection(OVObject* section, SDMFormulaRelayoutProtocol* textView)
{
    OVEditingContext* context = section ? section->editingContext() : nullptr;
    if (!context) {
        SRLog("Warning: no section to create the formula in for %@", this);
        return false;
    }
    Ref<String> text = mathml();
    // Refused before a record is created, so this failure leaves nothing behind in the context.
    if (hasEmptyAttributeValue(*text)) {
        SRLog("WARNING:  This mathml ist fuer den Eimer A %@!", text.get());
        return false;
    }
    auto record = context->createObjectForEntity(context->entityNamed(*"SDM_Formula"_s, false).get());
    if (!record)
        return false;
    // The text is stored before setFormula starts observing the record, so this store is not
    // answered by recordChanged.
    record->takeValueForKey(text.get(), "mathxml"_s.get());
    if (!context->insertObject(*record))
        return false;
    // Both sides are set: the section lists the record under `textObjects`, and setNumbered finds
    // the section again through `backTo_Section_textObjects`.
    section->addObjectToBothSidesOfRelationshipWithKey(record.get(), *"textObjects"_s);
    setFormula(record);
    if (textView)
        textView->addAffectedSections({section});
    return true;
}

void SDMFormulaCarrier::setFormula(Ref<OVObject> formula)
{
    formula_ = std::move(formula);
    // The block holds the carrier unretained, so the observation must not outlive it. Without a
    // record an empty token takes the old one's place.
    recordObservation_ = formula_ ? NotificationCenter::defaultCenter().observe(&OVObjectDidChangeNotification, formula_.get(),
                                        [this](Notification& notification) { recordChanged(notification); })
                                  : ObserverToken();
}

void SDMFormulaCarrier::recordChanged(const Notification& notification)
{
    Dictionary* info = notification.userInfo().get();
    auto* key = info ? as<String>(info->objectForKey("propertyName")) : nullptr;
    // A formula being edited keeps what the person types; its own stores come back equal.
    if (!key || !key->isEqualToString(&*"mathxml"_s) || !formula_ || status() != SDMPart::Inactive)
        return;
    auto* stored = as<String>(nilForNull(formula_->valueForKey(*"mathxml"_s)).get());
    // Compared with the cached text and with the part's own writing, because the two can spell the
    // same formula differently; a match with either means there is nothing new to read.
    if (!stored || stored->isEqualToString(mathml().get()) || stored->isEqualToString(part_->mathml().get()) || hasEmptyAttributeValue(*stored))
        return;
    // Keeps the carrier alive to the end, since an observer of the notification could let go of
    // the last other reference.
    Ref<SDMFormulaCarrier> keep(this);
    if (!setMathml(*stored, part_->identifierDic()))
        SRLog("The formula of %@ reads as nothing: %@", formula_.get(), stored);
    // Done even when the text gave no parts, and before posting, so that observers find the new
    // size in the cell.
    takePartSizeIntoCell();
    NotificationCenter::defaultCenter().postNotificationName(SDMFormulaChangedInRecordNotification, this, nullptr);
}

bool SDMFormulaCarrier::createFormulaInSection(OVObject& section) { return createFormulaInSection(&section, relayoutObserver()); }

// Flags and texts ------------------------------------------------------------------------------------

void SDMFormulaCarrier::setNumbered(bool flag)
{
    // Comes before the comparison below, so switching numbering off also removes the record of a
    // formula that was not numbered. Switching it on makes no record here.
    if (!flag && formula_) {
        // Out of its section first, so that the section no longer lists it.
        if (auto* section = as<OVObject>(nilForNull(formula_->valueForKey(*"backTo_Section_textObjects"_s)).get()))
            section->removeObjectFromBothSidesOfRelationshipWithKey(formula_.get(), *"textObjects"_s, true);
        if (OVEditingContext* context = formula_->editingContext())
            context->deleteObject(*formula_);
        setFormula(nullptr);
    }
    if (flag == numbered_)
        return;
    numbered_ = flag;
    redraw();
}

void SDMFormulaCarrier::setBoxed(bool flag)
{
    boxed_ = flag;
    redraw();
}

void SDMFormulaCarrier::setMultilineSeparation(int separation)
{
    multilineSeparation_ = separation;
    fixStylesAround(false);
}

void SDMFormulaCarrier::setCaption(const String* caption)
{
    caption_ = caption ? String::withCharacters(caption->characters()) : nullptr;
    // A range is found only with an observer and its text, so the observer needs no test of its
    // own here.
    if (auto range = extendedRange())
        relayoutObserver()->relayoutRange(*range, true);
}

void SDMFormulaCarrier::setSuppressSimplification(bool flag)
{
    suppressSimplification_ = flag;
    SDMPart::setSuppressSimplification(flag);
    // Dropped so that the next call of mathml() asks the part again under the new flag.
    mathml_ = nullptr;
    SDMFormulaRelayoutProtocol* observer = relayoutObserver();
    MutableAttributedString* text = observer ? observer->formulaText() : nullptr;
    Range range = text ? rangeOfTextAttachment(*text, *this) : Range {SDMNotFound, 0};
    if (range.location != SDMNotFound)
        observer->relayoutRange(range, true);
}

void SDMFormulaCarrier::setTextFormula(bool flag)
{
    if (flag == isTextFormula())
        return;
    SDMFormulaAttachment::setTextFormula(flag);
    part_->setTextFormula(flag);
}

bool SDMFormulaCarrier::isTextPart() const { return part_->isTextPart(); }

Ref<Object> SDMFormulaCarrier::sourceKey() const { return formula_ ? nilForNull(formula_->valueForKey(*"txobjectId"_s)) : nullptr; }

bool SDMFormulaCarrier::hasMultipleEqualSigns() const { return part_->hasMultipleEqualSigns(); }

// Geometry and drawing -------------------------------------------------------------------------------

double SDMFormulaCarrier::captionWidth() const
{
    return caption_ && caption_->length() > 0 ? sizeWithAttributes(*caption_, courierAttributes().get()).width + 25 : 0;
}

Size SDMFormulaCarrier::size() const
{
    // A part of 80 by 20, boxed, with a caption text 40 wide gives 80 + 10 + 65 = 155 by 30. A
    // border width of 400 replaces the 155 and is not added to it.
    Size size = part_->size();
    if (boxed_) {
        size.width += 10;
        size.height += 10;
    }
    size.width += captionWidth();
    if (borderWidth_)
        size.width = *borderWidth_;
    return size;
}

double SDMFormulaCarrier::minWidth() const
{
    // Room for the formula once it is shifted: a width of 80 with the sign at 30 and a given
    // margin of 50 needs 80 - 30 + 50 = 100. Numbering reserves another 100, so 200.
    double width = part_->size().width - part_->minLeftMarginToCompareSymbol().value_or(0) + leftMargin_.value_or(0) + captionWidth();
    if (boxed_)
        width += 10;
    return numbered_ ? width + 100 : width;
}

void SDMFormulaCarrier::setBorderWidth(double width)
{
    // Zero or less goes back to the natural width. The cell is told at once because it holds its
    // own copy of the size.
    borderWidth_ = width > 0 ? std::optional<double>(width) : std::nullopt;
    cell_->setCellSize(size());
}

// Zero or less clears the margin. size() does not depend on it, so the cell is left alone.
void SDMFormulaCarrier::setLeftMarginToCompareSymbol(double margin) { leftMargin_ = margin > 0 ? std::optional<double>(margin) : std::nullopt; }

std::optional<double> SDMFormulaCarrier::minLeftMarginToCompareSymbol() const { return part_->minLeftMarginToCompareSymbol(); }

void SDMFormulaCarrier::takePartSizeIntoCell()
{
    cell_->setCellSize(size());
    cell_->setMiddleline(part_->middleline());
    cell_->setBaselineOffset(part_->baselineOffset());
}

void SDMFormulaCarrier::drawWithFrame(Rect frame, Object* view)
{
    Point origin = frame.origin;
    Size drawing = frame.size;
    // Aligned at the equal signs of its array, the formula moves right, its box with it.
    std::optional<float> partMargin = part_->minLeftMarginToCompareSymbol();
    // A given margin of 50 and an own sign at 30 move the formula right by 20. Without a sign of
    // its own it stays in place.
    if (leftMargin_ && partMargin)
        origin.x += *leftMargin_ - *partMargin;
    if (boxed_) {
        Color::blackColor()->set();
        // The box is 10 wider than the part and as high as the frame; moving the origin by 5
        // leaves equal space left and right.
        BezierPath::strokeRect(Rect {origin, Size {part_->size().width + 10, frame.size.height}});
        origin = Point {origin.x + 5, origin.y + 5};
        drawing = part_->size();
    }
    part_->drawWithFrame(Rect {origin, drawing}, view);
    // Taken from the frame and not from the moved origin, so caption and number centre on its full
    // height: in a frame 30 high, text 12 high starts at 9.
    const double middle = frame.origin.y + frame.size.height / 2;
    if (caption_ && caption_->length() > 0) {
        const Size captionSize = sizeWithAttributes(*caption_, courierAttributes().get());
        drawAtPoint(*caption_, Point {origin.x + drawing.width + 25, middle - captionSize.height / 2}, courierAttributes().get());
    }
    if (numbered_) {
        auto number = String::format("(%@)", label_ ? label_.get() : String::string().get());
        const Size numberSize = sizeWithAttributes(*number, courierAttributes().get());
        // Measured from the frame's right edge, which the shift does not touch, so the numbers of
        // equally wide frames line up.
        const double right = frame.origin.x + frame.size.width - (boxed_ ? 2 : 0);
        drawAtPoint(*number, Point {right - numberSize.width, middle - numberSize.height / 2}, courierAttributes().get());
    }
}

Ref<Image> SDMFormulaCarrier::image() const
{
    const Size pictureSize = size();
    if (pictureSize.width <= 0 || pictureSize.height <= 0)
        return nullptr;
    auto picture = Image::imageWithSize(pictureSize);
    picture->lockFocus();
    auto flip = AffineTransform::transform();
    // Turns the y axis over: with a height of 30, y becomes 30 - y, so what the part draws at 0
    // lands at the top.
    flip->setTransformStruct(AffineTransformStruct {1, 0, 0, -1, 0, pictureSize.height});
    GraphicsContext::requireCurrentContext("drawing a formula's picture").concatTransform(flip->transformStruct());
    part_->drawWithFrame(Rect {Point {}, part_->size()}, nullptr);
    picture->unlockFocus();
    return picture;
}

// Outputs -------------------------------------------------------------------------------------------------

Ref<String> SDMFormulaCarrier::mathml() const
{
    // Written by the part on first use and then kept. Code that edits the part directly has to
    // clear the cache, or the old text is returned.
    if (!mathml_)
        mathml_ = part_->mathml();
    return mathml_;
}

bool SDMFormulaCarrier::setMathml(const String& mathml, Dictionary* identifierDic)
{
    // The given text is kept verbatim, so mathml() returns it and not the part's own spelling. The
    // cell is not touched here; callers follow with takePartSizeIntoCell.
    mathml_ = String::withCharacters(mathml.characters());
    argumentKey_ = nullptr;
    SDMPartGeneration::setMathml(*part_, mathml, identifierDic);
    return !part_->parts().empty();
}

Ref<String> SDMFormulaCarrier::simplifiedMathML() const
{
    return SDMExpressionPartSimplification::simplifiedMathML(*part_, dissolveAll());
}

Ref<String> SDMFormulaCarrier::latexRepresentation() const
{
    Ref<String> part = part_->latexRepresentation();
    Ref<String> caption = caption_ && caption_->length() > 0 ? ::latexRepresentation(*caption_) : nullptr;
    // \fbox sets its contents as text, so the formula is put between $ signs, and \displaystyle
    // keeps it at the size of a displayed one. The caption stays outside the box, behind a \qquad.
    if (boxed_ && caption)
        return String::format("\\fbox{$ \\displaystyle %@  $}  \\qquad \\mbox{%@}", part.get(), caption.get());
    if (boxed_)
        return String::format("\\fbox{$ \\displaystyle %@ $}", part.get());
    if (caption)
        return String::format("%@  \\qquad \\mbox{%@}", part.get(), caption.get());
    return part;
}

Ref<String> SDMFormulaCarrier::latexRepresentationWithSuppressedBoxAndCaption() const { return part_->latexRepresentation(); }

Ref<Array> SDMFormulaCarrier::latexMultilineRepresentationEvery(int count) const { return part_->latexMultilineRepresentationEvery(count); }

const String* SDMFormulaCarrier::kindAttributeName() const { return &SDMFormulaAttributeName(); }

std::vector<SDMTextAttachment::ElementAttribute> SDMFormulaCarrier::elementAttributes() const
{
    // Only what differs from the plain case is written, since carrierWithSection reads a missing
    // flag as off, a missing separation as 0 and a missing caption as nil.
    std::vector<ElementAttribute> attributes;
    if (formula_)
        attributes.push_back({"txobjectId", formula_->primaryKey()->description(), false});
    if (numbered_)
        attributes.push_back({"isNumbered", "1"_s, false});
    if (boxed_)
        attributes.push_back({"isBoxed", "1"_s, false});
    if (multilineSeparation_ > 0)
        attributes.push_back({"multilineSeparation", String::format("%d", multilineSeparation_), false});
    if (caption_ && caption_->length() > 0)
        attributes.push_back({"caption", caption_, true});
    if (suppressSimplification_)
        attributes.push_back({"suppressSimplification", "1"_s, false});
    return attributes;
}

// The observer and the text around the formula ---------------------------------------------------------

SDMFormulaRelayoutProtocol* SDMFormulaCarrier::relayoutObserver() const { return dynamic_cast<SDMFormulaRelayoutProtocol*>(observer_.get()); }

std::optional<Range> SDMFormulaCarrier::extendedRange() const
{
    SDMFormulaRelayoutProtocol* observer = relayoutObserver();
    MutableAttributedString* text = observer ? observer->formulaText() : nullptr;
    // SDMNotFound stands alike for a missing observer, a missing text and a carrier that is not in
    // the text.
    Range range = text ? rangeOfTextAttachment(*text, *this) : Range {SDMNotFound, 0};
    if (range.location == SDMNotFound)
        return std::nullopt;
    return extendedRangeForRange(*text->string(), range);
}

void SDMFormulaCarrier::fixStylesAround(bool alignments)
{
    auto range = extendedRange();
    if (!range)
        return;
    MutableAttributedString& text = *relayoutObserver()->formulaText();
    SDMCharacterAttributes attributes(text);
    // Alignment works on the range that was styled; when that is empty it falls back to the
    // extended range.
    const Range styled = fixFormulaStyleAttributesInRange(attributes, *range);
    if (alignments)
        fixFormulaAlignmentsInRange(attributes, styled.length > 0 ? styled : *range);
    attributes.applyTo(text);
}
