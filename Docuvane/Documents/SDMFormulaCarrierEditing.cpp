// The formula carrier while its formula is edited in a text view: strokes, clicks, the part tree's
// notifications coalesced into one redraw per event, and equations dropped on it.
#include "Docuvane/Documents/SDMFormulaCarrier.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Formulas/Keyboard/SDMStroke.h"
#include "Docuvane/Formulas/MathML/SDMPartGeneration.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/Formulas/Rewriting/SDMExpressionPartSimplification.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Values/CharacterSet.h"

namespace {

// Stroke codes 13 and 27 are the character codes of carriage return and escape. handleStroke
// compares them only after the part tree has declined the stroke.
constexpr char16_t ReturnStrokeCode = 13;
constexpr char16_t EscapeStrokeCode = 27;

// The two operands of "<apply><eq/>left right</apply>", or none for anything else.
std::optional<std::pair<Ref<String>, Ref<String>>> sidesOfEquation(const String& mathml)
{
    // The match is textual, so the equation must start exactly like this, without attributes or
    // inner spaces; only white space around the whole is trimmed first.
    static const Ref<String> opening = "<apply><eq/>"_s;
    static const Ref<String> closing = "</apply>"_s;
    Ref<String> trimmed = mathml.stringByTrimmingCharactersInSet(*CharacterSet::whitespaceAndNewlineCharacterSet());
    if (!trimmed->hasPrefix(*opening) || !trimmed->hasSuffix(*closing) || trimmed->length() < opening->length() + closing->length())
        return std::nullopt;
    // With an opening of 12 and a closing of 8 characters, the 40 characters of
    // "<apply><eq/><ci>a</ci><cn>2</cn></apply>" leave the range from 12 with length 20, which
    // splits into two operands of 10 each.
    Ref<String> inner = trimmed->substringWithRange(Range {opening->length(), trimmed->length() - opening->length() - closing->length()});
    std::vector<Ref<String>> operands = SDMExpressionPartSimplification::operandArrayFromOperandsString(*inner);
    if (operands.size() != 2 || operands[0]->length() == 0 || operands[1]->length() == 0)
        return std::nullopt;
    // The operands must make up the whole inside: "<apply><eq/>a b c</apply>" has three.
    if (operands[0]->length() + operands[1]->length() != inner->length())
        return std::nullopt;
    return std::make_pair(operands[0], operands[1]);
}

} // namespace

int32_t SDMFormulaCarrier::status() const { return part_->status(); }

void SDMFormulaCarrier::setStatus(int32_t status)
{
    // The simplification flag is static in SDMPart and so shared by all formulas: the carrier that
    // became active last decides it, and going inactive leaves it as it is.
    part_->setStatus(status);
    if (status != SDMPart::Inactive)
        SDMPart::setSuppressSimplification(suppressSimplification_);
}

bool SDMFormulaCarrier::handleStroke(SDMStroke* stroke)
{
    // Answering true here keeps pre-strokes from the part tree and tells the caller that nothing
    // is left to do.
    if (!stroke || stroke->prestroke())
        return true;
    if (part_->handleStroke(*stroke))
        return true;
    // The tree comes first because Return or Escape may mean something inside a part. Even when
    // the cursor leaves the formula the answer stays false, as no part took the stroke.
    if (stroke->strokecode() == EscapeStrokeCode || stroke->strokecode() == ReturnStrokeCode) {
        if (SDMFormulaRelayoutProtocol* observer = relayoutObserver())
            observer->leaveAttachment(*this, false);
    }
    return false;
}

bool SDMFormulaCarrier::handleCommand(const String& command) { return part_->handleCommand(command); }

void SDMFormulaCarrier::clickedOnPoint(Point point)
{
    // A left margin set from outside shifts the formula against the part tree's own margin, so the
    // click is shifted back: with margins of 40 and 25, a click at x 50 reaches the tree at 35. If
    // either margin is missing the point goes on unchanged.
    std::optional<float> partMargin = part_->minLeftMarginToCompareSymbol();
    if (leftMargin_ && partMargin)
        point.x -= *leftMargin_ - *partMargin;
    part_->clickedOnPoint(point);
}

void SDMFormulaCarrier::addObserversInParts()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The handler holds the carrier weakly, so an observation neither keeps the carrier alive nor
    // calls into one that is gone.
    WeakRef<Object> weakSelf(this);
    auto handler = [weakSelf](Notification& notification) {
        if (auto* carrier = as<SDMFormulaCarrier>(weakSelf.get()))
            carrier->handleNotification(&notification);
    };
    // Both observations are limited to the root part. Storing the new tokens replaces the earlier
    // ones, so this can be called again after the tree has been rebuilt, as dropMathML does.
    modifiedObservation_ = center.observe(&SDMPartModifiedNotification, part_.get(), handler);
    redrawObservation_ = center.observe(&SDMPartRedrawNotification, part_.get(), handler);
    part_->addObserversInParts();
}

void SDMFormulaCarrier::removeObserversInParts()
{
    modifiedObservation_ = ObserverToken();
    redrawObservation_ = ObserverToken();
    part_->removeObserversInParts();
}

void SDMFormulaCarrier::handleNotification(Notification* notification)
{
    const String* name = notification ? notification->name().get() : nullptr;
    if (!name)
        return;
    // A modification only marks the formula and drops the cached MathML. Measuring, storing and
    // laying out wait for the redraw notification, so many changes cost one pass.
    if (name->isEqualToString(&SDMPartModifiedNotification)) {
        needsRelayout_ = true;
        mathml_ = nullptr;
        return;
    }
    if (!name->isEqualToString(&SDMPartRedrawNotification))
        return;
    if (immediateUpdate_) {
        redrawFormula();
        return;
    }
    // Further redraw requests before the delayed call has run are covered by it: three
    // notifications in one event lead to one redrawFormula.
    if (redrawPending_)
        return;
    redrawPending_ = true;
    performSelector(*this, Selector("postponedRedraw"), nullptr, 0);
}

void SDMFormulaCarrier::postponedRedraw()
{
    // Cleared before the redraw, so that a request arriving during it schedules another call
    // instead of being lost.
    redrawPending_ = false;
    redrawFormula();
}

void SDMFormulaCarrier::redraw()
{
    cell_->setCellSize(size());
    auto range = extendedRange();
    if (!range)
        return;
    fixStylesAround(true);
    relayoutObserver()->relayoutRange(*range, true);
}

void SDMFormulaCarrier::redrawFormula()
{
    // Kept in a local because needsRelayout_ is cleared below, while the observer must still learn
    // whether the content changed.
    const bool modified = needsRelayout_;
    if (modified) {
        // Margin and border width were set for the former content. They go before the measuring,
        // since a set border width would otherwise stand in for the new one.
        leftMargin_.reset();
        borderWidth_.reset();
        takePartSizeIntoCell();
        fixStylesAround(true);
        Ref<String> text = part_->mathml();
        // A formula with an empty attribute value would not read back: the record keeps its
        // MathML, and the formula stays due for a relayout.
        if (text->rangeOfString(*"\"\""_s).found()) {
            SRLog("WARNING:  This mathml ist fuer den Eimer AB%@!", text.get());
            return;
        }
        if (formula_)
            formula_->takeValueForKey(text.get(), "mathxml"_s.get());
        needsRelayout_ = false;
    }
    if (SDMFormulaRelayoutProtocol* observer = relayoutObserver())
        observer->relayoutFormula(*this, modified);
}

void SDMFormulaCarrier::dropMathML(const String& dropped)
{
    auto sides = sidesOfEquation(dropped);
    if (!sides)
        return;
    const auto& [left, right] = *sides;
    Ref<String> text = mathml();
    Ref<String> changed;
    // The left side has precedence and every occurrence is replaced: dropping a = 2 on a + a gives
    // 2 + 2, while on 2 + b, which has no a, it gives a + b. If neither side occurs, nothing
    // changes.
    if (text->rangeOfString(*left).found())
        changed = text->stringByReplacingOccurrencesOfString(*left, *right);
    else if (text->rangeOfString(*right).found())
        changed = text->stringByReplacingOccurrencesOfString(*right, *left);
    else
        return;
    mathml_ = changed;
    // The dictionary is held by a reference of its own while setMathml rebuilds the tree it was
    // taken from.
    Ref<Dictionary> identifierDic(part_->identifierDic());
    SDMPartGeneration::setMathml(*part_, *changed, identifierDic.get());
    // The observers are attached to the rebuilt parts before partModified, so that what it
    // announces reaches handleNotification.
    addObserversInParts();
    part_->partModified(true);
}

void SDMFormulaCarrier::derivateWithIVar(const String& variable)
{
    if (SDMFormulaRelayoutProtocol* observer = relayoutObserver())
        observer->derivateFormulaCarrier(*this, variable, part_->identifierDic());
}
