/*
 * Stacks rows by the distances between their middle lines, and builds parenthesised column vectors
 * and binomials on that layout. A size request on an invalid part runs layOutRows, which uses the
 * kept sublines or works out new ones, and the caller then marks the size valid. The sublines are
 * the shared state: useVectorSublines replaces them from outside, and a resized row or a changed
 * row count makes them stale.
 */
#include "Docuvane/Formulas/Kinds/SDMStackParts.h"

#include "Docuvane/Formulas/Decorations/SDMRectObject.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/Formulas/Parts/SDMFencer.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <algorithm>

DEFINE_CLASS(SDMStackPart, SDMSchemePart);
DEFINE_CLASS(SDMVectorPart, SDMStackPart);
DEFINE_CLASS(SDMNOverKPart, SDMVectorPart);

// Stacks.

void SDMStackPart::initWithNumberOfRows(size_t rows)
{
    SDMSchemePart::initWithArray(nullptr, nullptr, nullptr);
    for (size_t row = 0; row < rows; ++row)
        appendPart(createExpressionPartForIndex(static_cast<unsigned>(row)));
    // The level itself stays the same; the call follows the loop because only then are there rows
    // for it to reach.
    setLevel(level_);
}

float SDMStackPart::middleline() { return static_cast<float>(size().height) / 2; }

SDMSuggestedSublines SDMStackPart::suggestedVectorSublines()
{
    const float gap = 0.2f * defaultFontSize();
    float top = 0;
    float previous = 0;
    SDMSublines sublines;
    for (const Ref<SDMPart>& row : parts_) {
        const float height = static_cast<float>(row->size().height);
        const float middle = row->middleline();
        const float position = top + middle;
        sublines.push_back(position - previous);
        previous = position;
        top = position - middle + height + gap;
    }
    // top already includes a gap after the last row, which comes off again: 24 − 2 − 17 = 5 in the
    // example.
    sublines.push_back(top - gap - previous);
    return SDMSuggestedSublines {{parts_.size(), std::move(sublines)}};
}

std::optional<SDMSublines> sublinesForRows(const SDMSuggestedSublines& suggested, size_t rows)
{
    auto found = suggested.find(rows);
    return found == suggested.end() ? std::nullopt : std::optional<SDMSublines>(found->second);
}

bool isPostedByResizedPart(Notification& notification)
{
    auto* poster = as<SDMPart>(notification.object().get());
    return poster && !poster->isSizeValid();
}

void SDMStackPart::useVectorSublines(const SDMSuggestedSublines& suggested)
{
    sublines_ = sublinesForRows(suggested, parts_.size());
    invalidateSize();
}

void SDMStackPart::handleNotification(Notification& notification)
{
    if (isPostedByResizedPart(notification))
        sublines_.reset();
    SDMSchemePart::handleNotification(notification);
}

Size SDMStackPart::layOutRows()
{
    clearLayout();
    if (parts_.empty()) {
        const float d = defaultFontSize();
        setSize(Size {2 * d / 3, d});
        return size_;
    }
    // n rows need n + 1 distances, so sublines kept from before a row was added or removed are
    // replaced here. Replacing them also invalidates the size, so callers validate only after this
    // method returns.
    if (!sublines_ || sublines_->size() != parts_.size() + 1)
        useVectorSublines(suggestedVectorSublines());
    const SDMSublines& lines = *sublines_;
    float y = 0;
    double width = 0;
    for (size_t index = 0; index < parts_.size(); ++index) {
        SDMPart& row = *parts_[index];
        y += lines[index];
        const Size rowSize = row.size();
        rects_.push_back(make<SDMRectObject>(Rect {Point {0, y - row.middleline()}, rowSize}));
        width = std::max(width, rowSize.width);
    }
    // Centring needs a second pass, since the widest row is known only after the first.
    for (size_t index = 0; index < parts_.size(); ++index)
        rects_[index]->setXOrigin(static_cast<float>(width - parts_[index]->size().width) / 2);
    setSize(Size {width, y + lines.back()});
    return size_;
}

Size SDMStackPart::size()
{
    if (isSizeValid())
        return size_;
    layOutRows();
    validateSize();
    return size_;
}

// Vectors.

SDMVectorPart::SDMVectorPart() = default;
SDMVectorPart::~SDMVectorPart() = default;

SDMFencer* SDMVectorPart::fencer()
{
    if (!fencer_) {
        fencer_ = make<SDMFencer>();
        fencer_->setStyle(1);
    }
    return fencer_.get();
}

Size SDMVectorPart::size()
{
    if (isSizeValid())
        return size_;
    // Calls layOutRows and not the inherited size(), so that the parentheses are fitted to the
    // bare rows before the size is marked valid.
    const Size rows = layOutRows();
    fencer()->correctSizeForPart(*this, rows);
    validateSize();
    return size_;
}

namespace {

// "Standard2Vector" to "Standard4Vector" for 2 to 4 rows; none for other counts.
const char* standardVectorClassName(size_t rows)
{
    static constexpr const char* names[] = {"Standard2Vector", "Standard3Vector", "Standard4Vector"};
    // The range test guards the unsigned subtraction, which would wrap for 0 or 1 rows; 3 rows
    // give names[1].
    return rows >= 2 && rows <= 4 ? names[rows - 2] : nullptr;
}

} // namespace

Ref<String> SDMVectorPart::identifierClassName()
{
    if (const char* name = standardVectorClassName(parts_.size()))
        return String::withUTF8(name);
    return SDMStackPart::identifierClassName();
}

void SDMVectorPart::setIdentifierClassesWithIdentifierDic(Dictionary* identifierDic)
{
    SDMStackPart::setIdentifierClassesWithIdentifierDic(identifierDic);
    const char* name = standardVectorClassName(parts_.size());
    // For other row counts, or without a dictionary, whatever the inherited call set stays.
    if (name && identifierDic)
        setIdentifierClass(identifierDic->objectForKey(name));
}

Ref<String> SDMVectorPart::latexRepresentation()
{
    std::u16string rows;
    for (size_t index = 0; index < parts_.size(); ++index) {
        if (index > 0)
            rows += u"\\\\";
        rows += parts_[index]->latexRepresentation()->characters();
    }
    return String::format("\\left( \\begin{array}{c} %@ \\end{array}\\right)", String::withCharacters(std::move(rows)));
}

// Binomials.

Ref<String> SDMNOverKPart::identifierClassName() { return standardScalarName(); }

void SDMNOverKPart::setIdentifierClassesWithIdentifierDic(Dictionary* identifierDic)
{
    // The vector step picks the class of a two-row vector, so the scalar class has to be set after
    // it.
    SDMVectorPart::setIdentifierClassesWithIdentifierDic(identifierDic);
    if (identifierDic)
        setIdentifierClass(identifierDic->objectForKey("StandardScalar"));
}

Ref<String> SDMNOverKPart::latexRepresentation()
{
    // A missing row becomes empty text; rows n and k give {n \choose k}.
    SDMPart* top = partAtIndex(0);
    SDMPart* bottom = partAtIndex(1);
    return String::format("{%@ \\choose %@}", top ? top->latexRepresentation() : ""_s, bottom ? bottom->latexRepresentation() : ""_s);
}

Ref<String> SDMVectorPart::mathmlWithSuppressApplyForOperator(OVObject*)
{
    std::u16string text = u"<vector>";
    for (const Ref<SDMPart>& row : parts_)
        text += row->mathmlOfCell()->characters();
    return String::withCharacters(text + u"</vector>");
}
