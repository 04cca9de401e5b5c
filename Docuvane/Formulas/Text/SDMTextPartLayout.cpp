// Fonts, layout and drawing of a text part. Characters are measured glyph by glyph through the
// current font metrics and drawn from the fonts' outlines.
#include "Docuvane/Formulas/Text/SDMTextPart.h"

#include "Docuvane/Formulas/Decorations/SDMGlyphObject.h"
#include "Docuvane/Formulas/Metrics/SDMOutlineDrawing.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The "Symbol" glyphs of each accent (0: none); "ddot" is two dots side by side. Grave and acute
// have glyph indexes of their own in the platform's symbol map.
constexpr std::array<uint16_t, SDMTextPart::AccentCount> accentGlyphs {0, 117, 117, 190, 142, 96, 97, 70, 143, 60};

// Room an accent or a vector arrow takes above the characters.
constexpr float decorationHeight = 3;

SDMFont fontNamed(const String& name, float size) { return SDMFont {String::withCharacters(name.characters()), size}; }

} // namespace

SDMFont SDMTextPart::font() const
{
    static const Ref<String> helvetica = "Helvetica"_s;
    static const Ref<String> boldItalic = "Georgia-BoldItalic"_s;
    static const Ref<String> italic = "Georgia-Italic"_s;
    const float size = defaultFontSize();
    Ref<String> name;
    switch (kind_) {
    case NumberKind:
    case FunctionNameKind:
    case OperatorKind:
    case UnitKind:
        return SDMFont {helvetica, size};
    default:
        if (calligraph_) {
            // The default's text, not the default's object, goes with the font.
            if (Ref<String> calligraph = UserDefaults::standardUserDefaults().stringForKey("CalligraphFont"_key))
                name = String::withCharacters(calligraph->characters());
        } else {
            name = drawlWithBoldFont() ? boldItalic : italic;
        }
    }
    if (!name || !SDMFontMetrics::current().hasFont(*name))
        name = helvetica;
    return SDMFont {name, size};
}

std::vector<SDMTextPart::TextRun> SDMTextPart::textRuns() const
{
    if (contents_->length() == 0)
        return {};
    return {TextRun {contents_, font()}};
}

Size SDMTextPart::size()
{
    if (isSizeValid())
        return size_;
    glyphObjects_.clear();
    const SDMFontMetrics& metrics = SDMFontMetrics::current();
    const float fontSize = defaultFontSize();
    Size measured;
    if (isEmpty()) {
        measured = Size {2.0f / 3.0f * fontSize, fontSize};
        // A part emptied by deleting aligns like one that never had characters.
        ascender_ = 0;
    } else {
        float textAscender = 0;
        for (const TextRun& run : textRuns()) {
            const SDMFontMetrics::LineMeasure line = metrics.measureLine(run.font, *run.text);
            measured.width += line.width;
            measured.height = std::max(measured.height, line.lineHeight);
            textAscender = std::max(textAscender, static_cast<float>(line.ascender));
        }
        ascender_ = textAscender;
        drawOffset_ = Point {};
    }
    if (drawVectorArrow()) {
        measured.height += decorationHeight;
        ascender_ += decorationHeight;
    }
    if (accent_ > 0 && accent_ < AccentCount) {
        measured.height += decorationHeight;
        ascender_ += decorationHeight;
        const SDMFont symbol = symbolFont();
        const int copies = accent_ == 2 ? 2 : 1;
        for (int copy = 0; copy < copies; ++copy) {
            if (auto glyph = SDMGlyphObject::initWithFont(symbol, accentGlyphs[static_cast<size_t>(accent_)]))
                glyphObjects_.push_back(std::move(glyph));
        }
    }
    setSize(measured);
    validateSize();
    layOutAccentGlyphs();
    return size_;
}

// The accent glyphs side by side, 2 units apart, centred over the part, their boxes centred in
// the 3-unit band that ends 2 units below the top edge, or at the top edge above a vector arrow,
// whose head would cross the band (glyph locations count y upwards from the bottom edge). The
// box, not the baseline, is placed: accent shapes of the platform's symbol font stand high above
// their baseline.
void SDMTextPart::layOutAccentGlyphs()
{
    if (glyphObjects_.empty())
        return;
    const Rect last = glyphObjects_.back()->boundingRect();
    const double glyphWidth = last.size.width;
    const double glyphHeight = last.size.height;
    const double count = static_cast<double>(glyphObjects_.size());
    const double topMargin = drawVectorArrow() ? 0 : 2;
    const double total = count * glyphWidth + 2 * (count - 1);
    for (size_t index = 0; index < glyphObjects_.size(); ++index) {
        const double x = (size_.width - total) / 2 + static_cast<double>(index) * (glyphWidth + 2);
        const double y = size_.height - topMargin - ((3 - glyphHeight) / 2 + glyphHeight) - last.origin.y;
        glyphObjects_[index]->setLocation(Point {x, y});
    }
}

float SDMTextPart::middleline() { return static_cast<float>(size().height) / 2; }

void SDMTextPart::drawWithFrame(Rect frame, Object* view)
{
    if (isFocused()) {
        drawBackground(frame, view);
    } else if (isEmpty()) {
        drawDashedFrame(frame, view);
    } else if (mappingMode_) {
        Color::greenColor()->set();
        BezierPath::fillRect(frame);
    }

    Color::blackColor()->set();
    const SDMFontMetrics& metrics = SDMFontMetrics::current();
    double x = frame.origin.x - drawOffset_.x;
    const double baseline = frame.origin.y - drawOffset_.y + ascender_;
    const std::vector<TextRun> runs = textRuns();
    for (const TextRun& run : runs) {
        fillTextOutline(run.font, *run.text, Point {x, baseline});
        if (&run != &runs.back())
            x += metrics.widthOfText(run.font, *run.text);
    }

    if (drawVectorArrow()) {
        const SDMFont helvetica = fontNamed(*"Helvetica"_s, defaultFontSize());
        Ref<String> measured = isDifferentialOperator() ? contents()->substringFromIndex(1) : contents();
        const double width = metrics.widthOfText(helvetica, *measured);
        const double indent = isDifferentialOperator() ? std::ceil(2.0 / 3.0 * defaultFontSize()) : 0;
        const double y = std::ceil((accent_ ? decorationHeight : 0) + frame.origin.y + 1.5);
        const double shaftStart = frame.origin.x + indent + (width > 6 ? width - 6 : 0);
        const double shaftEnd = shaftStart + 6;
        auto arrow = BezierPath::bezierPath();
        arrow->setLineWidth(0);
        arrow->moveToPoint(Point {shaftStart, y});
        arrow->lineToPoint(Point {shaftEnd, y});
        arrow->moveToPoint(Point {shaftEnd, y});
        arrow->lineToPoint(Point {shaftEnd - 2, y - 1});
        arrow->moveToPoint(Point {shaftEnd, y});
        arrow->lineToPoint(Point {shaftEnd - 2, y + 1});
        Color::blackColor()->set();
        arrow->stroke();
    }

    for (const Ref<SDMGlyphObject>& glyph : glyphObjects_)
        glyph->drawWithFrame(frame, view);

    if (status_ == CaretInside) {
        double caretX = frame.origin.x;
        double caretHeight = 0;
        size_t remaining = static_cast<size_t>(std::max(currentIndex_, 0));
        for (const TextRun& run : runs) {
            caretHeight = std::max(caretHeight, metrics.lineHeight(run.font));
            const size_t taken = std::min(remaining, run.text->length());
            caretX += metrics.widthOfText(run.font, *run.text->substringToIndex(taken));
            remaining -= taken;
        }
        if (caretHeight == 0)
            caretHeight = metrics.lineHeight(font());
        Color::redColor()->set();
        BezierPath::strokeLineFromPoint(Point {caretX, frame.origin.y}, Point {caretX, frame.origin.y + caretHeight});
    }
}
