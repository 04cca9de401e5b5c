/*
 * Keeps a formula row's caret index, selection length and status in step, and reads simple
 * equations from its direct children. Overridden setters run the parent's version first, then
 * adjust the row's own state. Strokes and commands go to one keyboard handler shared by all rows,
 * or to the parent class while none is installed.
 */
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"

#include "Docuvane/Formulas/Parts/SDMRowKeyboard.h"
#include "Docuvane/Formulas/Text/SDMTextPart.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/CharacterSet.h"

DEFINE_CLASS(SDMExpressionPart, SDMParentPart);

SDMExpressionPart::SDMExpressionPart() = default;
SDMExpressionPart::~SDMExpressionPart() = default;

void SDMExpressionPart::invalidateSize()
{
    SDMParentPart::invalidateSize();
    needsOperatorScan_ = true;
}

void SDMExpressionPart::setStatus(int32_t status)
{
    SDMParentPart::setStatus(status);
    // ChildrenSelected leaves the length as it stands; CursorInChild makes it 1, any other status
    // 0.
    if (status != ChildrenSelected)
        selectionLength_ = status == CursorInChild ? 1 : 0;
}

void SDMExpressionPart::setMappingMode(bool flag)
{
    SDMParentPart::setMappingMode(flag);
    if (parts_.size() == 1)
        parts_.front()->setMappingMode(flag);
}

void SDMExpressionPart::setTextFormula(bool flag)
{
    SDMParentPart::setTextFormula(flag);
    partModified(true);
}

void SDMExpressionPart::setCursorToIndex(int32_t index)
{
    // The active part is fetched and deactivated while index and status still have their old
    // values.
    if (SDMPart* active = activePart())
        active->deactivate();
    currentIndex_ = index;
    setStatus(CaretInside);
}

namespace {

// Not owned: whoever installs a keyboard keeps it alive until it is replaced or nullptr is
// installed.
SDMRowKeyboard* installedRowKeyboard = nullptr;

} // namespace

SDMRowKeyboard* SDMRowKeyboard::installed() { return installedRowKeyboard; }

void SDMRowKeyboard::install(SDMRowKeyboard* keyboard) { installedRowKeyboard = keyboard; }

bool SDMExpressionPart::handleStroke(SDMStroke& stroke)
{
    // An installed keyboard's answer is final; even false does not fall back to the parent.
    if (SDMRowKeyboard* keyboard = SDMRowKeyboard::installed())
        return keyboard->handleStroke(*this, stroke);
    return SDMParentPart::handleStroke(stroke);
}

bool SDMExpressionPart::handleCommand(const String& command)
{
    if (SDMRowKeyboard* keyboard = SDMRowKeyboard::installed())
        return keyboard->handleCommand(*this, command);
    return SDMParentPart::handleCommand(command);
}

void SDMExpressionPart::setAllowLettersAndDigitsOnly(bool flag)
{
    allowLettersAndDigitsOnly_ = flag;
    whiteListSet_ = flag ? CharacterSet::alphanumericCharacterSet() : nullptr;
}

void SDMExpressionPart::setBlacklistCharacterSet(Ref<CharacterSet> characters) { blackListSet_ = std::move(characters); }

SDMPart* SDMExpressionPart::singlePart() { return parts_.size() == 1 ? parts_.front().get() : nullptr; }

bool SDMExpressionPart::isGradientOperator()
{
    SDMPart* single = singlePart();
    return single && single->isGradientOperator();
}

namespace {

bool isEqualSignChild(const SDMPart* part)
{
    auto* text = as<const SDMTextPart>(part);
    return text && text->isEqualOperator();
}

} // namespace

bool SDMExpressionPart::hasMultipleEqualSigns() const
{
    int equalSigns = 0;
    for (const Ref<SDMPart>& child : parts_)
        equalSigns += isEqualSignChild(child.get()) ? 1 : 0;
    // Signs inside nested parts are not counted: a = b gives 1 and false, a = b = c gives 2 and
    // true.
    return equalSigns > 1;
}

Ref<String> SDMExpressionPart::assignmentIdentifier()
{
    // The sign must be the second part with something after it, so "x =" with two parts names
    // nothing.
    if (parts_.size() <= 2 || !isEqualSignChild(parts_[1].get()))
        return nullptr;
    SDMPart& assigned = *parts_.front();
    if (auto* text = as<SDMTextPart>(&assigned))
        return text->contents();
    return assigned.isSubPart() || assigned.isMappingPart() ? assigned.identifierNameUnderscoreRepresentation() : nullptr;
}

SDMPart* SDMExpressionPart::assignmentOfComparison() const
{
    // Exactly three parts: x = 5 answers the 5, while a longer right side answers nullptr although
    // assignmentIdentifier still names x.
    return parts_.size() == 3 && isEqualSignChild(parts_[1].get()) ? parts_[2].get() : nullptr;
}

// An empty row counts as text.
bool SDMExpressionPart::isTextPart() const { return parts_.empty() || (parts_.size() == 1 && as<const SDMTextPart>(parts_.front().get())); }
