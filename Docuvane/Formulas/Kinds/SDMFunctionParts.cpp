/*
 * Lays out, writes and evaluates a function or mapping applied to its argument. The init methods
 * build the name, the argument row and an optional limit row, then set the level so that the name
 * and limit receive theirs. size() places these pieces and records their rects, which drawing and
 * the rect getters read afterwards, so layout has to come first. Evaluation computes the argument,
 * then applies a built-in function or looks the whole application up among the coefficients under
 * functionName(). Mappings reuse this layout and evaluation but supply their own names and written
 * forms.
 */
#include "Docuvane/Formulas/Kinds/SDMFunctionParts.h"

#include "Docuvane/Formulas/Decorations/SDMRectObject.h"
#include "Docuvane/Formulas/Kinds/SDMScriptParts.h"
#include "Docuvane/Formulas/Kinds/SDMSideBySide.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/Formulas/Parts/SDMFencer.h"
#include "Docuvane/Formulas/Tables/SDMFunction.h"
#include "Docuvane/Formulas/Text/SDMTextPart.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <cmath>
#include <string>

DEFINE_CLASS(SDMFunctionPart, SDMSchemePart);
DEFINE_CLASS(SDMMappingPart, SDMFunctionPart);

Ref<String> underscoreFormOfParts(const SDMPartList& parts)
{
    std::u16string form;
    for (const Ref<SDMPart>& part : parts) {
        // A row without a name of its own is unfolded recursively, so a nested row holding a and b
        // contributes "ab". A part that is neither such a row nor has a name adds nothing.
        if (auto* row = as<SDMParentPart>(part.get()); row && !part->identifierNameUnderscoreRepresentation()) {
            form += underscoreFormOfParts(row->parts())->characters();
            continue;
        }
        if (Ref<String> name = part->identifierNameUnderscoreRepresentation())
            form += name->characters();
    }
    return String::withCharacters(std::move(form));
}

SDMFunctionPart::SDMFunctionPart() = default;
SDMFunctionPart::~SDMFunctionPart() = default;

void SDMFunctionPart::initWithFunction(SDMFunction* function, const SDMPartList* limitParts)
{
    init();
    function_ = function;
    if (function) {
        functionNamePart_ = make<SDMTextPart>();
        functionNamePart_->setContents(*function->screenRep());
        functionNamePart_->setKind(FunctionNameKind);
    }
    // The pointer decides, not the number of parts: an empty list still creates a limit row, while
    // null creates none.
    if (limitParts) {
        Ref<SDMParentPart> limitRow = createExpressionPartForIndex(1);
        limitRow->setTextFormula(true);
        appendPart(limitRow);
        limitRow->setParts(*limitParts);
    }
    // Repeated now that the name and the limit row exist: at level 0 the name gets 0 and the limit
    // 1.
    setLevel(level_);
}

void SDMFunctionPart::setSubParts(const SDMPartList& parts) { argument()->setParts(parts); }

// The result is null when neither kind of name has been set, so callers check it before use.
SDMPart* SDMFunctionPart::namePart() const
{
    if (functionNamePart_)
        return functionNamePart_.get();
    return subPart_.get();
}

void SDMFunctionPart::setLevel(int16_t level)
{
    SDMSchemePart::setLevel(level);
    // The name is held outside the slots, so its level has to be passed on separately.
    if (SDMPart* name = namePart())
        name->setLevel(level);
    if (SDMExpressionPart* limitRow = limit())
        limitRow->setLevel(static_cast<int16_t>(level + 1));
}

bool SDMFunctionPart::shouldHaveFencer()
{
    if (hasLimit())
        return false;
    SDMExpressionPart& content = *argument();
    if (content.numberOfParts() > 1)
        return true;
    SDMPart* single = content.firstPart();
    // A single plain part needs no parentheses, nor does a subscripted one, but another scheme
    // part such as a fraction does. An empty argument gets none.
    return single && as<SDMSchemePart>(single) && !single->isSubPart();
}

// The need for parentheses is determined anew at each call, so the fence follows changes to the
// argument or limit.
SDMFencer* SDMFunctionPart::fencer() { return SDMFencer::onDemand(fencer_, shouldHaveFencer(), 1); }

void SDMFunctionPart::upgrade()
{
    if (hasLimit())
        return;
    Ref<SDMParentPart> limitRow = createExpressionPartForIndex(1);
    limitRow->setTextFormula(true);
    appendPart(limitRow);
    // The new row takes its smaller level here, and it must already be appended because limit()
    // finds it by its index.
    setLevel(level_);
    activatePartAtIndex(1, true, true);
    partModified(true);
}

void SDMFunctionPart::downgrade()
{
    if (!hasLimit())
        return;
    // The limit is slot 1 and therefore last, so the argument in slot 0 stays.
    removeLastPart();
    partModified(true);
}

Ref<String> SDMFunctionPart::functionName()
{
    SDMPart* name = namePart();
    Ref<String> nameForm = name ? name->identifierNameUnderscoreRepresentation() : nullptr;
    // For sin applied to x with subscript 1 this gives "sin(x_1)". Evaluation uses the same text
    // as its key into the coefficients, so changing the form changes which entries are found.
    return String::format("%@(%@)", nameForm ? nameForm : String::string(), underscoreFormOfParts(argument()->parts()));
}

Ref<String> SDMFunctionPart::identifierClassName()
{
    // A table function dictates the class of its result; otherwise the argument's class carries
    // through.
    if (function_)
        return function_->resultingClassName();
    return argument()->identifierClassName();
}

// Name, then argument g to the right of the name (of the wider of name and limit with a limit),
// both aligned as in a row; the limit right under the name.
Size SDMFunctionPart::size()
{
    if (isSizeValid())
        return size_;
    clearLayout();
    SDMPart* name = namePart();
    const Size nameSize = name ? name->size() : Size {};
    SDMExpressionPart& content = *argument();
    const Size argumentSize = content.size();
    SDMExpressionPart* limitRow = limit();
    const Size limitSize = limitRow ? limitRow->size() : Size {};
    const float gap = distanceBetweenNameAndArgument();
    // The argument has to clear the limit as well as the name: name 20 wide, limit 30 and gap 3
    // put it at x = 33.
    const double nameColumn = limitRow ? std::max(limitSize.width, nameSize.width) : nameSize.width;

    Rect nameRect {Point {}, nameSize};
    Rect argumentRect {Point {nameColumn + gap, 0}, argumentSize};
    if (name) {
        // Alignment may move either piece down, so both y origins come from it. Its common line
        // serves as ascender and middle line alike.
        const SDMSideBySide aligned = alignSideBySide(*name, content);
        nameRect.origin.y = aligned.firstY;
        argumentRect.origin.y = aligned.secondY;
        hasAscender_ = aligned.hasAscender;
        ascender_ = aligned.line;
        middleline_ = aligned.line;
    } else {
        hasAscender_ = content.hasAscender();
        ascender_ = content.ascender();
        middleline_ = content.middleline();
    }
    Rect united = unionRect(nameRect, argumentRect);
    if (limitRow) {
        const Rect limitRect {Point {0, nameRect.origin.y + nameSize.height}, limitSize};
        united = unionRect(united, limitRect);
        // The rects follow the slot order, argument then limit, since argumentRect() and
        // limitRect() pick them by index.
        setRects({argumentRect, limitRect});
    } else {
        setRects({argumentRect});
    }
    // The name has no slot and so no entry among the rects; drawWithFrame() takes its place from
    // this field.
    functionNameRect_ = nameRect;
    const Size partSize {united.size.width, std::ceil(united.size.height)};
    setSize(partSize);
    validateSize();
    // The fence corrects a size that is already stored, which is why size_ is returned at the end
    // and not partSize.
    if (SDMFencer* parentheses = fencer()) {
        // The fence closes around the argument only: the name keeps its place.
        parentheses->correctSizeForPart(*this, partSize, gap + static_cast<float>(nameColumn), 0, static_cast<float>(partSize.height));
    }
    return size_;
}

// Before a layout there are no rects, and the result is an empty rect.
Rect SDMFunctionPart::argumentRect() const { return rects_.empty() ? Rect {} : rects_[0]->rect(); }

Rect SDMFunctionPart::limitRect() const { return rects_.size() > 1 ? rects_[1]->rect() : Rect {}; }

void SDMFunctionPart::drawWithFrame(Rect frame, Object* view)
{
    SDMSchemePart::drawWithFrame(frame, view);
    if (SDMPart* name = namePart()) {
        // The stored rect is relative to the part, so the frame's origin is added to get the place
        // in the view.
        Rect placed = functionNameRect_;
        placed.origin.x += frame.origin.x;
        placed.origin.y += frame.origin.y;
        name->drawWithFrame(placed, view);
    }
}

Ref<String> SDMFunctionPart::latexRepresentation()
{
    // The table's LaTeX is preferred to that of the name part, which holds the screen form.
    Ref<String> name = function_ ? function_->latex() : (namePart() ? namePart()->latexRepresentation() : String::string());
    if (SDMExpressionPart* limitRow = limit())
        name = String::format("%@_{%@}", name, limitRow->latexRepresentation());
    const bool fenced = shouldHaveFencer();
    return String::format("%@ %@ {%@} %@", name, fenced ? "\\left("_s : ""_s, argument()->latexRepresentation(), fenced ? "\\right)"_s : ""_s);
}

Ref<String> SDMFunctionPart::mathmlWithSuppressApplyForOperator(OVObject*)
{
    std::u16string content;
    // The limit is written ahead of the argument, wrapped in its qualifier element so that the two
    // can be told apart.
    if (SDMExpressionPart* limitRow = limit())
        content += u"<limit>" + limitRow->mathml()->characters() + u"</limit>";
    content += argument()->mathml()->characters();
    const std::u16string name = function_ ? function_->mathml()->characters() : u"";
    return String::withCharacters(u"<apply><" + name + u"/>" + content + u"</apply>");
}

namespace {

// The functions with a numeric value of their own, in single precision.
std::optional<float> applyFunction(const String& name, float value)
{
    const std::string text = name.utf8();
    if (text == "sin")
        return std::sin(value);
    if (text == "cos")
        return std::cos(value);
    if (text == "tan")
        return std::tan(value);
    // An argument of 0 divides by zero and gives infinity, which the caller turns into no value.
    if (text == "cot")
        return 1 / std::tan(value);
    if (text == "sinh")
        return std::sinh(value);
    if (text == "cosh")
        return std::cosh(value);
    if (text == "tanh")
        return std::tanh(value);
    if (text == "arcsin")
        return std::asin(value);
    if (text == "arccos")
        return std::acos(value);
    if (text == "arctan")
        return std::atan(value);
    // "ln" is the natural logarithm and "log" the one to base 10. Zero gives minus infinity and a
    // negative value NaN; the caller drops both.
    if (text == "ln")
        return std::log(value);
    if (text == "log")
        return std::log10(value);
    // An empty optional means the name is not built in, which sends the caller on to the
    // coefficients; a built-in function with an unusable result does not get that far.
    return std::nullopt;
}

} // namespace

Ref<Number> SDMFunctionPart::scalarForCoefficientDic(const Dictionary* coefficients, const String* argumentKey)
{
    Ref<Number> value = argument()->scalarForCoefficientDic(coefficients, argumentKey);
    // The argument needs a value even when the result is then taken from the coefficients, where
    // the value itself plays no part.
    if (!value)
        return nullptr;
    if (function_) {
        // A built-in function is settled here: ln of -1 yields no value and is not looked up among
        // the coefficients.
        if (std::optional<float> result = applyFunction(*function_->screenRep(), value->floatValue()))
            return std::isfinite(*result) ? Number::numberWithFloat(*result) : nullptr;
    }
    if (!coefficients)
        return nullptr;
    // functionName() is virtual, so a mapping is looked up under its own form, for example "f(x)".
    return finiteNumber(Ref<Number>(as<Number>(nilForNull(coefficients->objectForKey(*functionName())))));
}

// Mappings.

void SDMMappingPart::initWithName(const String& name, const SDMPartList& argumentParts)
{
    // No table function is set for a mapping, so its value comes from the coefficients and not
    // from the built-in functions.
    init();
    functionNamePart_ = make<SDMTextPart>();
    functionNamePart_->setContents(name);
    functionNamePart_->setKind(MappingIdentifierKind);
    initializeWithArgumentParts(argumentParts);
    setLevel(level_);
}

void SDMMappingPart::initWithSubPart(Ref<SDMSubPart> subPart, const SDMPartList& argumentParts)
{
    init();
    subPart_ = std::move(subPart);
    // Named by a subscript, the mapping is of the class its name writes, as it reads back: the
    // operators around it are chosen for that class while it is typed too.
    if (subPart_) {
        subPart_->setKind(MappingIdentifierKind);
        setIdentifierClass(subPart_->identifierClass());
    }
    initializeWithArgumentParts(argumentParts);
    setLevel(level_);
}

namespace {

SDMPartList argumentIdentifiers(const std::vector<Ref<String>>& arguments, const std::vector<Ref<String>>& vectorArguments)
{
    SDMPartList parts;
    for (const Ref<String>& argumentName : arguments) {
        auto identifier = make<SDMTextPart>();
        identifier->setContents(*argumentName);
        identifier->setKind(SDMPart::IdentifierKind);
        // Arguments x and v with the vector name v give a plain x and a vector v. A vector name
        // that matches no argument has no effect.
        identifier->setVector(std::any_of(vectorArguments.begin(), vectorArguments.end(),
            [&](const Ref<String>& vectorName) { return vectorName->isEqualToString(argumentName.get()); }));
        parts.push_back(identifier);
    }
    return parts;
}

} // namespace

void SDMMappingPart::initWithName(const String& name, const std::vector<Ref<String>>& arguments, const std::vector<Ref<String>>& vectorArguments)
{
    initWithName(name, argumentIdentifiers(arguments, vectorArguments));
}

void SDMMappingPart::initWithSubPart(Ref<SDMSubPart> subPart, const std::vector<Ref<String>>& arguments, const std::vector<Ref<String>>& vectorArguments)
{
    initWithSubPart(std::move(subPart), argumentIdentifiers(arguments, vectorArguments));
}

void SDMMappingPart::initializeWithArgumentParts(const SDMPartList& argumentParts)
{
    // The arguments are kept twice: bare in this list, which names, LaTeX and MathML are built
    // from, and with separators in the row, which is laid out and evaluated. For x and y the list
    // has two parts and the row three, sharing the same x and y, so both have to be set together.
    argumentParts_ = argumentParts;
    SDMPartList row;
    for (const Ref<SDMPart>& part : argumentParts) {
        if (!row.empty()) {
            auto separator = make<SDMTextPart>();
            separator->setContents(*","_s);
            separator->setKind(ArgumentSeparatorKind);
            row.push_back(separator);
        }
        row.push_back(part);
    }
    argument()->setParts(row);
}

Ref<Array> SDMMappingPart::arguments()
{
    auto names = MutableArray::array();
    for (const Ref<SDMPart>& part : argumentParts_)
        names->addObject(underscoreFormOfParts({part}).get());
    return names;
}

SDMTextPart* SDMMappingPart::nameText() const
{
    if (functionNamePart_)
        return functionNamePart_.get();
    // For a subscripted name this is the first part of its base, or null when that is not a text
    // part.
    return subPart_ ? as<SDMTextPart>(subPart_->basePart()->firstPart()) : nullptr;
}

void SDMMappingPart::setVector(bool flag)
{
    // The flag is kept even when there is no text part to show the mark, so isVector() still
    // reports it.
    vector_ = flag;
    if (SDMTextPart* name = nameText())
        name->setVector(flag);
}

void SDMMappingPart::setAccent(int32_t accent)
{
    if (SDMTextPart* name = nameText())
        name->setAccent(accent);
}

Ref<String> SDMMappingPart::functionName()
{
    std::u16string joined;
    for (const Ref<SDMPart>& part : argumentParts_) {
        if (!joined.empty())
            joined += u",";
        joined += underscoreFormOfParts({part})->characters();
    }
    SDMPart* name = namePart();
    Ref<String> nameForm = name ? name->identifierNameUnderscoreRepresentation() : nullptr;
    return String::format("%@(%@)", nameForm ? nameForm : String::string(), String::withCharacters(std::move(joined)));
}

Ref<String> SDMMappingPart::identifierClassName()
{
    if (identifierClass_) {
        // A class without a name, or with one that is not a string, falls through to the scalar
        // name.
        if (auto name = as<String>(nilForNull(identifierClass_->valueForKey("name"_key))))
            return name;
    }
    return standardScalarName();
}

Ref<String> SDMMappingPart::latexRepresentation()
{
    std::u16string joined;
    for (const Ref<SDMPart>& part : argumentParts_) {
        if (!joined.empty())
            joined += u",";
        joined += part->latexRepresentation()->characters();
    }
    SDMPart* name = namePart();
    // The parentheses are written here directly, in keeping with shouldHaveFencer(), which is true
    // for every mapping.
    return String::format("%@\\left(%@\\right)", name ? name->latexRepresentation() : String::string(), String::withCharacters(std::move(joined)));
}

Ref<String> SDMMappingPart::mathmlWithSuppressApplyForOperator(OVObject*)
{
    std::u16string text = u"<apply>";
    // A subscripted name writes its own MathML, while a plain one becomes an identifier element
    // carrying the mapping's class and accent.
    if (subPart_)
        text += subPart_->mathml()->characters();
    else if (functionNamePart_)
        text += SDMTextPart::identifierElement(*SDMTextPart::mathmlText(*functionNamePart_->contents()), identifierClass_.get(), functionNamePart_->accent())
                    ->characters();
    // No separators are written, as the arguments come from the bare list and each brings its own
    // MathML.
    for (const Ref<SDMPart>& part : argumentParts_)
        text += part->mathml()->characters();
    return String::withCharacters(text + u"</apply>");
}
