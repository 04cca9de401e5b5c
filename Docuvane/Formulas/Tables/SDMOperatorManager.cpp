/*
 * Picks one operator record for a text or tag and the classes of its operands. A choice first
 * makes sure that the display group exists, then asks remembered() for a stored answer; on a miss
 * it takes the matching group from the index, filters it with a qualifier and reduces the result
 * to one record or none. Index and answers live in one object, so dropping it on a change of the
 * records also forgets every choice made from them. initializeWithEditingContext must run first,
 * since index() reads the display group without a test.
 */
#include "Docuvane/Formulas/Tables/SDMOperatorManager.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Formulas/Tables/SDMOperator.h"
#include "Docuvane/Formulas/Tables/SDMOperatorIndex.h"
#include "Docuvane/Formulas/Text/SDMTextPart.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <string>

DEFINE_CLASS(SDMOperatorManager, Object);

namespace {

// Qualifier pieces of the operator choices.
Ref<OVQualifier> keyEqualsText(const char* key, const String* text)
{
    // The cast is needed because the reference holds a non-const object; the text is not changed
    // here. A missing text is not passed in: callers turn to keyIsNull for that case.
    return OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), qualifier_detail::isEqualToSelector(), Ref<Object>(const_cast<String*>(text)));
}

Ref<OVQualifier> keyEqualsNumber(const char* key, int value)
{
    return OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), qualifier_detail::isEqualToSelector(), Number::numberWithInt(value));
}

Ref<OVQualifier> keyIsNull(const char* key) { return OVKeyIsNullQualifier::qualifierWithKey(*String::withUTF8(key)); }

Ref<OVQualifier> keyAtLeast(const char* key, int value)
{
    static const Selector atLeast("isGreaterThanOrEqualTo:");
    return OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), atLeast, Number::numberWithInt(value));
}

// Members that are none are left out, so a caller can pass an optional condition without testing
// it first.
Ref<OVQualifier> allOf(std::initializer_list<Ref<OVQualifier>> members)
{
    auto list = MutableArray::array();
    for (const Ref<OVQualifier>& member : members)
        if (member)
            list->addObject(member.get());
    return OVAndQualifier::qualifierWithQualifierArray(*list);
}

// "screen" equals the text; without a text, the record has no unicode (the invisible product).
Ref<OVQualifier> screenIs(const String* text) { return text ? keyEqualsText("screen", text) : keyIsNull("unicode"); }

// The operand class is the one named, or, without a name, there is none.
Ref<OVQualifier> operandClassIs(const char* relationship, const char* namePath, const String* className)
{
    // The two keys serve different cases: the name path is compared when a class is named, and the
    // relationship is tested for null when none is.
    return className ? keyEqualsText(namePath, className) : keyIsNull(relationship);
}

bool containsVector(const String* name)
{
    static const Ref<String> vector = "Vector"_s;
    return name && name->rangeOfString(*vector).found();
}

Ref<Array> keepByUnicode(const Array& records, bool explicitForm)
{
    // Keeps the order of the records, which matters because a caller may then take the last one.
    auto kept = MutableArray::array();
    for (const Ref<Object>& element : records.elements()) {
        const bool hasUnicode = nilForNull(element->valueForKey("unicode"_key)) != nullptr;
        if (hasUnicode == explicitForm)
            kept->addObject(element.get());
    }
    return kept;
}

Ref<OVObject> lastRecord(const Array& records) { return records.isEmpty() ? nullptr : Ref<OVObject>(as<OVObject>(records.lastObject())); }

// None stands for no match as well as for several, so an ambiguous choice is never settled by
// chance.
Ref<OVObject> onlyRecord(const Array& records) { return records.count() == 1 ? lastRecord(records) : nullptr; }

int integerOf(Object* record, const Key& key)
{
    // A missing, null or non-numeric value counts as 0, so a record without arity is treated like
    // a prefix operator.
    auto number = as<Number>(nilForNull(record->valueForKey(key)));
    return number ? number->intValue() : 0;
}

} // namespace

SDMOperatorManager::SDMOperatorManager() = default;

SDMOperatorManager::~SDMOperatorManager()
{
    // The observer center was given this object, so it has to be told before the object goes away.
    if (operatorDisplayGroup_)
        OVObserverCenter::removeObserver(this, operatorDisplayGroup_.get());
}

SDMOperatorManager& SDMOperatorManager::sharedManager()
{
    // Created on the first call and kept by the static reference for the rest of the program.
    static const Ref<SDMOperatorManager> shared = make<SDMOperatorManager>();
    return *shared;
}

void SDMOperatorManager::initializeWithEditingContext(OVEditingContext* context)
{
    // Can be called again for another context: the old group is released from observation while it
    // is still known, and the index goes because it holds the old group's records.
    if (operatorDisplayGroup_)
        OVObserverCenter::removeObserver(this, operatorDisplayGroup_.get());
    dropIndex();
    // Without a context, or when no group can be made, the manager is left uninitialised and its
    // choices answer none.
    operatorDisplayGroup_ = context ? OVDisplayGroup::createDisplayGroupForEntityNamed("SDM_Operator"_key, context) : nullptr;
    if (!operatorDisplayGroup_) {
        SRLog("SDMOperatorManager: no operator records without an editing context that knows SDM_Operator");
        return;
    }
    // The group watches its records, so that a change of their values drops the index too.
    operatorDisplayGroup_->setObserveObjects(true);
    // Registered before the fetch, so that changes announced during the fetch already reach this
    // object.
    OVObserverCenter::addObserver(this, operatorDisplayGroup_.get());
    operatorDisplayGroup_->setFetchOnLoad(true);
    operatorDisplayGroup_->fetch();
}

// Both the notice before and the one after a change drop the index: a choice made between the two
// could build a new index from the old values, which the second notice then discards. Dropping an
// absent index does nothing.
void SDMOperatorManager::objectWillChange(Object*) { dropIndex(); }
void SDMOperatorManager::objectWillChange(Object*, uint32_t) { dropIndex(); }
void SDMOperatorManager::objectWillChange(Object*, uint32_t, Dictionary*) { dropIndex(); }
void SDMOperatorManager::objectDidChange(Object*) { dropIndex(); }
void SDMOperatorManager::objectDidChange(Object*, uint32_t) { dropIndex(); }
void SDMOperatorManager::objectDidChange(Object*, uint32_t, Dictionary*) { dropIndex(); }

void SDMOperatorManager::dropIndex() noexcept { index_.reset(); }

SDMOperatorIndex& SDMOperatorManager::index() const
{
    // The display group must exist here; each caller has tested for it. The member is mutable so
    // that const lookups can build the index on demand.
    if (!index_)
        index_ = std::make_unique<SDMOperatorIndex>(operatorDisplayGroup_->displayedObjects());
    return *index_;
}

// The operation letter keeps apart choices that take the same arguments, such as u's' and u'm'.
// Whatever else influences the result of choose has to be part of the arguments, or one case would
// receive the answer of another.
template <typename Choose>
Ref<Object> SDMOperatorManager::remembered(char16_t operation, std::initializer_list<const String*> arguments, Choose choose)
{
    std::u16string question = SDMOperatorIndex::question(operation, arguments);
    // A stored none also counts as an answer: the pointer is set although the reference it leads
    // to is empty, so a failed choice is not repeated until the index is dropped.
    if (const Ref<Object>* answer = index().rememberedAnswer(question))
        return *answer;
    Ref<Object> answer = choose();
    // Choosing reads the records; should that have changed them, the index is a new one by now.
    index().rememberAnswer(std::move(question), answer);
    return answer;
}

// Used by the choices that report a missing initialisation; the others test the group themselves
// and answer quietly.
bool SDMOperatorManager::requireDisplayGroup(const char* operation) const
{
    if (operatorDisplayGroup_)
        return true;
    SRLog("_operatorDisplayGroup should be initialized here! (%s)", operation);
    return false;
}

Ref<Array> SDMOperatorManager::filteredByScreen(const String* text, const OVQualifier* qualifier) const
{
    if (!operatorDisplayGroup_)
        return Array::array();
    // The qualifiers passed in repeat the screen condition, so the group only shortens the list
    // that has to be tested.
    return filteredArrayUsingQualifier(index().recordsWithScreen(text), qualifier);
}

Ref<Array> SDMOperatorManager::filteredByTag(const String& tag, const OVQualifier* qualifier) const
{
    if (!operatorDisplayGroup_)
        return Array::array();
    // As with the screen, the qualifiers name the tag again and the group merely narrows the
    // search.
    return filteredArrayUsingQualifier(index().recordsWithTag(tag), qualifier);
}

// By on-screen text.

Ref<OVQualifier> SDMOperatorManager::operatorQualifierForScreen(const String* text, const String* leftClassName, const String* rightClassName)
{
    // For "-" without a left class and with "StandardScalar" on the right, this asks for screen
    // "-", a null leftOperandClass and a right class of that name, which is the prefix minus.
    return allOf({screenIs(text), operandClassIs("leftOperandClass", "leftOperandClass.name", leftClassName),
        operandClassIs("rightOperandClass", "rightOperandClass.name", rightClassName)});
}

Ref<OVObject> SDMOperatorManager::operatorForScreen(const String* text, const String* leftClassName, const String* rightClassName)
{
    if (!requireDisplayGroup("operatorForScreen:leftIdentifierClassName:rightIdentifierClassName:"))
        return nullptr;
    // Up to three searches, each made only if the one before did not find exactly one record.
    // Several matches therefore lead on to the next search just as no match does.
    return as<OVObject>(remembered(u's', {text, leftClassName, rightClassName}, [&]() -> Ref<Object> {
        Ref<Array> found = filteredByScreen(text, operatorQualifierForScreen(text, leftClassName, rightClassName).get());
        if (found->count() != 1 && containsVector(leftClassName) && containsVector(rightClassName)) {
            const String* standardVector = SDMPart::standardVectorName().get();
            found = filteredByScreen(text, operatorQualifierForScreen(text, standardVector, standardVector).get());
        }
        // Ignores the given left class but keeps the original right one, even after the vector
        // attempt. If there was no left class to begin with, this repeats the first search with
        // the same result.
        if (found->count() != 1)
            found = filteredByScreen(text, operatorQualifierForScreen(text, nullptr, rightClassName).get());
        return onlyRecord(*found);
    }));
}

void SDMOperatorManager::determineOperatorForTextPart(SDMTextPart& part, const String* leftClassName, const String* rightClassName)
{
    Ref<String> contents = part.contents();
    // The later attempts ignore the operand classes: an "=" between classes that no record names
    // still gets the last "=" record. Without contents only this first choice can answer, because
    // the others need a text.
    Ref<OVObject> chosen = operatorForScreen(contents.get(), leftClassName, rightClassName);
    if (!chosen)
        chosen = equalOperatorForScreen(contents.get());
    if (!chosen)
        chosen = minusOperatorForScreen(contents.get());
    if (!chosen)
        chosen = plusOperatorForScreen(contents.get());
    // Also runs when nothing was found, so the part is then given none.
    part.setOperatorRecord(chosen.get());
}

Ref<OVObject> SDMOperatorManager::operatorForScreen(const String* text, const String& className)
{
    if (!requireDisplayGroup("operatorForScreen:identifierClassName:"))
        return nullptr;
    // Has no fallback, unlike the choice by two classes, and its own letter keeps the two sets of
    // answers apart. Without a text it looks among the records that have no unicode.
    return as<OVObject>(remembered(u'c', {text, &className}, [&]() -> Ref<Object> {
        return onlyRecord(*filteredByScreen(text, allOf({screenIs(text), keyEqualsText("leftOperandClass.name", &className),
            keyEqualsText("rightOperandClass.name", &className), keyEqualsNumber("arity", 2)})
                                   .get()));
    }));
}

Ref<OVObject> SDMOperatorManager::anyOperatorForScreen(const String* text)
{
    // A missing text answers none here and does not mean the invisible product, as it does in the
    // choices by class.
    if (!text || !operatorDisplayGroup_)
        return nullptr;
    return as<OVObject>(remembered(u'a', {text}, [&]() -> Ref<Object> { return lastRecord(*filteredByScreen(text, screenIs(text).get())); }));
}

Ref<OVObject> SDMOperatorManager::equalOperatorForScreen(const String* text)
{
    return SDMOperator::isRelationOperatorString(text) ? anyOperatorForScreen(text) : nullptr;
}

Ref<OVObject> SDMOperatorManager::minusOperatorForScreen(const String* text)
{
    // Compares with the ASCII hyphen only; a typographic minus (U+2212) is not accepted.
    return text && text->isEqualToASCII("-") ? anyOperatorForScreen(text) : nullptr;
}

Ref<OVObject> SDMOperatorManager::plusOperatorForScreen(const String* text)
{
    return text && text->isEqualToASCII("+") ? anyOperatorForScreen(text) : nullptr;
}

int SDMOperatorManager::significanceForOperatorWithScreen(const String* text)
{
    if (!operatorDisplayGroup_)
        return -1;
    // The stored answer is a number rather than a record, and it is set even when nothing matches,
    // so the conversion after this block always has a value.
    Ref<Object> significance = remembered(u'g', {text}, [&]() -> Ref<Object> {
        Ref<Array> found = filteredByScreen(text, screenIs(text).get());
        // With one "+" record for scalars and one for vectors on the left, the scalar one decides.
        // If no record has a scalar left operand, the last of the whole list does.
        if (found->count() > 1) {
            Ref<Array> scalarLeft = filteredByScreen(text, allOf({screenIs(text), keyEqualsNumber("leftOperandClass.geometricKind", 0)}).get());
            if (!scalarLeft->isEmpty())
                found = scalarLeft;
        }
        // -1 means that no record matched, while a matching record without significance gives 0.
        return Number::numberWithInt(found->isEmpty() ? -1 : integerOf(found->lastObject(), "significance"_key));
    });
    return as<Number>(significance)->intValue();
}

// False as well when the text is missing or the display group does not exist yet.
bool SDMOperatorManager::operatorWithContentsExists(const String* text) { return anyOperatorForScreen(text) != nullptr; }

// By MathML element name.

Ref<OVObject> SDMOperatorManager::anyOperatorForTag(const String& tag)
{
    if (!operatorDisplayGroup_)
        return nullptr;
    return as<OVObject>(remembered(u't', {&tag}, [&]() -> Ref<Object> {
        Ref<Array> found = filteredByTag(tag, keyEqualsText("tag", &tag).get());
        // Taking the last record after this sort means the lowest screen wins and, among equal
        // screens, the highest name: screens "b" and "a" leave "a", and names "m" and "n" under it
        // leave "n".
        auto orderings = Array::withObjects({SRSortOrdering::sortOrderingWithKey("screen"_key, false), SRSortOrdering::sortOrderingWithKey("name"_key, true)});
        return lastRecord(*sortedArrayUsingSortOrderings(*found, orderings.get()));
    }));
}

Ref<Object> SDMOperatorManager::arityOfOperatorWithTag(const String& tag)
{
    // Answers none both when the tag has no record and when its record has no arity.
    Ref<OVObject> record = anyOperatorForTag(tag);
    return record ? nilForNull(record->valueForKey("arity"_key)) : nullptr;
}

Ref<OVObject> SDMOperatorManager::operatorForTag(const String& tag, const String* className)
{
    // A missing class becomes the scalar class on both sides here, whereas in the overload called
    // below it would mean that the operand has no class.
    const String* name = className ? className : SDMPart::standardScalarName().get();
    return operatorForTag(tag, name, name, false);
}

Ref<OVObject> SDMOperatorManager::operatorForTag(const String& tag, const String* leftClassName, const String* rightClassName, bool preferExplicit)
{
    if (!requireDisplayGroup("operatorForTag:leftIdentifierClassName:rightIdentifierClassName:"))
        return nullptr;
    // Two letters stand for the two values of preferExplicit, which is not a text and so could not
    // be told apart by the arguments.
    return as<OVObject>(remembered(preferExplicit ? u'E' : u'T', {&tag, leftClassName, rightClassName}, [&]() -> Ref<Object> {
        Ref<OVQualifier> qualifier = allOf({keyEqualsText("tag", &tag), keyAtLeast("arity", leftClassName ? 1 : 0),
            operandClassIs("leftoperandclassId", "leftOperandClass.name", leftClassName),
            operandClassIs("rightoperandclassId", "rightOperandClass.name", rightClassName)});
        Ref<Array> found = filteredByTag(tag, qualifier.get());
        // Applies only to several matches: a single "times" record is returned whatever its form.
        // If none of several has the wanted form, the list becomes empty and the answer is none.
        if (found->count() > 1 && tag.isEqualToASCII("times"))
            found = keepByUnicode(*found, preferExplicit);
        if (found->count() > 1)
            SRLog("Multiple operators for %@ found!?", qualifier);
        return lastRecord(*found);
    }));
}

namespace {

// Whether the product of the operands is written with an explicit dot: a number that follows
// another operand (x2), or two or more operands that are no identifiers; juxtaposition otherwise
// (2x, ab).
bool explicitProductForOperands(const Array& operandTags, const Array& sequences)
{
    // Traced by element names: ci, cn (x2) is explicit at once because a number follows; cn, ci
    // (2x) counts one non-identifier and stays implicit; ci, ci (ab) counts none; two operands
    // without any ci count two and are explicit.
    size_t nonIdentifiers = 0;
    const size_t count = operandTags.count();
    for (size_t index = 0; index < count; ++index) {
        auto tag = as<String>(operandTags.objectAtIndex(index));
        // The list of sequences may be shorter than that of the tags; such an operand is judged by
        // its own tag alone.
        auto sequence = index < sequences.count() ? as<String>(sequences.objectAtIndex(index)) : nullptr;
        static const Ref<String> ci = "ci"_s;
        const bool identifier = (tag && tag->isEqualToASCII("ci")) || (sequence && sequence->rangeOfString(*ci).found());
        if (!identifier)
            ++nonIdentifiers;
        // Looks only at followers, so a number in first place does not force the dot, and the last
        // operand has nothing to look at.
        if (index + 1 < count) {
            auto next = as<String>(operandTags.objectAtIndex(index + 1));
            if (next && next->isEqualToASCII("cn"))
                return true;
        }
    }
    return nonIdentifiers >= 2;
}

} // namespace

Ref<OVObject> SDMOperatorManager::operatorForTag(const String& tag, const Array& operandTags, const Array& sequences, const Array& attributeDics,
    const Object*)
{
    if (!requireDisplayGroup("operatorForTag:operandTags:sequences:attributeDics:"))
        return nullptr;
    const size_t dictionaries = attributeDics.count();
    // Arity is one less than the number of operands: three or more need at least 2, two need 1,
    // and one or none accept 0.
    const int minimumArity = dictionaries > 2 ? 2 : dictionaries == 2 ? 1 : 0;
    // An operand without attributes or without a class counts as a scalar, so the class texts
    // compared below are never missing.
    auto classOf = [&](size_t index) -> Ref<String> {
        auto attributes = as<Dictionary>(attributeDics.objectAtIndex(index));
        auto name = attributes ? as<String>(nilForNull(attributes->objectForKey("identifierClass"_key))) : nullptr;
        return name ? name : SDMPart::standardScalarName();
    };
    // A single operand is the right one, since a prefix operator has nothing on its left. From a
    // third operand on, classes are not looked at.
    const Ref<String> leftClass = dictionaries >= 2 ? classOf(0) : nullptr;
    const Ref<String> rightClass = dictionaries >= 2 ? classOf(1) : dictionaries == 1 ? classOf(0) : nullptr;
    // Only a product looks at the operands' element names, and only for whether its dot is written.
    const bool narrowsProduct = tag.isEqualToASCII("times") && operandTags.count() >= 2;
    const bool explicitProduct = narrowsProduct && explicitProductForOperands(operandTags, sequences);
    // Gives "2e" or "2i" for a product of two operands and "1" for a single one. Without it, calls
    // with two and with three operands of the same leading classes would share one answer, as
    // would x2 and 2x.
    const Ref<String> form = String::withUTF8(std::to_string(dictionaries) + (narrowsProduct ? (explicitProduct ? "e" : "i") : ""));
    return as<OVObject>(remembered(u'm', {&tag, form.get(), leftClass.get(), rightClass.get()}, [&]() -> Ref<Object> {
        // Stays none without operands, and then only tag and arity are tested. With one operand
        // the left class is left open, so infix records of the same right class can match too.
        Ref<OVQualifier> classes;
        if (dictionaries >= 2)
            classes = allOf({keyEqualsText("leftOperandClass.name", leftClass.get()), keyEqualsText("rightOperandClass.name", rightClass.get())});
        else if (dictionaries == 1)
            classes = keyEqualsText("rightOperandClass.name", rightClass.get());
        Ref<Array> found = filteredByTag(tag, allOf({keyEqualsText("tag", &tag), keyAtLeast("arity", minimumArity), classes}).get());
        if (found->count() > 1 && narrowsProduct)
            found = keepByUnicode(*found, explicitProduct);
        // Only several matches are compared with the exact operand count: for two operands a
        // record of arity 1 is kept and one of arity 2 goes, while a lone record of arity 2 would
        // have been accepted.
        if (found->count() > 1) {
            auto kept = MutableArray::array();
            for (const Ref<Object>& record : found->elements()) {
                if (static_cast<size_t>(integerOf(record.get(), "arity"_key)) + 1 == dictionaries)
                    kept->addObject(record.get());
            }
            found = kept;
        }
        return onlyRecord(*found);
    }));
}
