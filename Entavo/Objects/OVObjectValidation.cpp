// Validation before save and delete, and the optimistic-locking comparison of snapshot values
// with the values the store holds now.

#include "Entavo/Objects/OVObject.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVCustomClassProtocol.h"
#include "Entavo/Objects/OVRuleConditions.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <cmath>

namespace {

// Relative difference below which two floating-point values read as the same.
constexpr double LockingTolerance = 0.00001;

// The refusal is returned rather than thrown, and null means no objection. A missing text still
// refuses, with an empty message.
std::shared_ptr<Exception> validationRefusal(const String* text)
{
    return std::make_shared<InternalInconsistencyException>(text ? text->utf8() : std::string());
}

std::shared_ptr<Exception> entavoMessageRefusal(int code)
{
    return validationRefusal(SRErrorManager::messageForErrorCode(code, *"Entavo"_s).get());
}

// The first rule of the list that decides ends the walk; its message, when there is one, refuses.
std::shared_ptr<Exception> refusalOfStateRules(const Array* rules, OVObject& object)
{
    for (const auto& element : rules ? rules->elements() : Array::Elements {}) {
        auto* rule = as<OVObjectStateRule>(element.get());
        Ref<String> message;
        if (!rule || !rule->leaveWithObject(object, &message))
            continue;
        SRLog("%@ message %@", &object, message);
        // A deciding rule without a message lets the object pass, and later rules are not asked:
        // if the first rule leaves silently, a second one that would refuse is never reached.
        return message ? validationRefusal(message.get()) : nullptr;
    }
    return nullptr;
}

// Either sign is enough: the object's own flag or its registration in the context.
bool isInsertedInContext(const OVObject& object)
{
    const OVEditingContext* context = object.editingContext();
    return object.isInsertedObject() || (context && context->isInsertedObject(object));
}

// The custom logic of the object unless its context is filling real objects from a form
// context's copies (those were validated there).
OVCustomClassProtocol* validatingCustomInstance(const OVObject& object)
{
    const OVEditingContext* context = object.editingContext();
    if (context && context->populatingChangesToRealObject())
        return nullptr;
    return object.customInstance();
}

// The null value is one shared object, so comparing pointers is enough.
Object* nilForNullValue(Object* value) { return value == Null::null() ? nullptr : value; }

bool isIntegralNumber(const Number& number)
{
    if (!number.isFloatingPoint())
        return true;
    const double value = number.doubleValue();
    constexpr double int64Bound = 9223372036854775808.0; // 2^63
    // The upper bound is exclusive because 2^63 itself does not fit a signed 64-bit integer, while
    // -2^63 does. So 3.0 passes, and 3.5, NaN and the infinities do not.
    return std::isfinite(value) && std::trunc(value) == value && value >= -int64Bound && value < int64Bound;
}

Ref<DecimalNumber> decimalOf(const Number& number)
{
    if (auto* decimal = as<DecimalNumber>(const_cast<Number*>(&number)))
        return Ref<DecimalNumber>(decimal);
    return DecimalNumber::decimalWithDouble(number.doubleValue());
}

// A missing attribute or class name answers false, which leaves the choice of comparison to the
// types of the two values.
bool isDecimalAttribute(const OVAttribute* attribute)
{
    return attribute && attribute->valueClassName() && attribute->valueClassName()->isEqualToASCII("NSDecimalNumber");
}

// Decimals compare exactly, at the attribute's scale when it has one; integral numbers as 64-bit
// integers; everything else as doubles within the relative tolerance.
bool numbersIdentical(const Number& left, const Number& right, const OVAttribute* attribute)
{
    // One decimal on either side is enough to compare both as decimals.
    if (isDecimalAttribute(attribute) || as<DecimalNumber>(const_cast<Number*>(&left)) || as<DecimalNumber>(const_cast<Number*>(&right))) {
        auto leftDecimal = decimalOf(left);
        auto rightDecimal = decimalOf(right);
        // Not-a-number matches nothing, not even itself, and so counts as a difference.
        if (leftDecimal->isNotANumber() || rightDecimal->isNotANumber())
            return false;
        // At scale 2, 1.005 rounds to 1.01 and matches a stored 1.01. With scale 0 the values are
        // compared unrounded, and the same pair differs.
        if (attribute && attribute->scale() > 0) {
            leftDecimal = leftDecimal->decimalNumberByRoundingToScale(attribute->scale(), RoundingMode::HalfUp);
            rightDecimal = rightDecimal->decimalNumberByRoundingToScale(attribute->scale(), RoundingMode::HalfUp);
        }
        return leftDecimal->compare(*rightDecimal) == ComparisonResult::Same;
    }
    // Integers must not reach the tolerance below: 1000000 and 1000001 differ by only a millionth
    // and would read as the same.
    if (isIntegralNumber(left) && isIntegralNumber(right))
        return left.longLongValue() == right.longLongValue();
    const double leftValue = left.doubleValue();
    const double rightValue = right.doubleValue();
    // The added tolerance keeps the divisor above zero when the left value is 0. For 100.0 and
    // 100.0005 the quotient is about 0.000005, so they match; for 100.0 and 100.002 it is about
    // 0.00002, so they differ. A NaN makes the comparison false.
    return std::fabs(leftValue - rightValue) / (std::fabs(leftValue) + LockingTolerance) < LockingTolerance;
}

// Stores keep dates to the second.
bool datesIdentical(const Date& left, const Date& right)
{
    // 10.2 and 10.9 match, 10.9 and 11.0 do not. Rounding down also keeps seconds before 1970
    // apart: -0.5 becomes -1 and does not fall together with 0.5.
    return std::floor(left.timeIntervalSince1970()) == std::floor(right.timeIntervalSince1970());
}

} // namespace

// Returns null when nothing objects. The context's rights come first, then the custom logic, then
// the state rules, and the first refusal ends the check.
std::shared_ptr<Exception> OVObject::validateForSave()
{
    OVEditingContext* context = editingContext();
    // Either right alone lets the check go on; only a context with both switched off refuses here.
    if (context && !context->isUpdateEnabled() && !context->isInsertEnabled())
        return entavoMessageRefusal(18);
    if (OVCustomClassProtocol* instance = validatingCustomInstance(*this)) {
        if (auto refusal = instance->validateForSave(*this))
            return refusal;
    }
    return refusalOfStateRules(saveObjectRules().get(), *this);
}

std::shared_ptr<Exception> OVObject::validateForDelete()
{
    OVEditingContext* context = editingContext();
    // An object that is only inserted may be dropped even where deleting is switched off.
    if (context && !context->isDeleteEnabled() && !isInsertedInContext(*this)) {
        SRLog("validateForDelete");
        return entavoMessageRefusal(17);
    }
    if (OVCustomClassProtocol* instance = validatingCustomInstance(*this)) {
        if (auto refusal = instance->validateForDelete(*this))
            return refusal;
    }
    return refusalOfStateRules(deleteObjectRules().get(), *this);
}

// Answers from the context's rights alone; custom logic and delete rules are asked in
// validateForDelete.
bool OVObject::shouldDelete()
{
    OVEditingContext* context = editingContext();
    if (!context || isInsertedInContext(*this))
        return true;
    if (!context->isDeleteEnabled())
        return false;
    return context->deleteAccessGranted(*this, context->currentUser().get());
}

bool OVObject::leftValueIdenticaltoRightValue(Object* left, Object* right, const OVAttribute* attribute)
{
    left = nilForNullValue(left);
    right = nilForNullValue(right);
    // Nil and the null value are the same by now: two missing values match, a missing one against
    // a present one does not.
    if (!left || !right)
        return !left && !right;
    auto* leftNumber = as<Number>(left);
    auto* rightNumber = as<Number>(right);
    if (leftNumber && rightNumber)
        return numbersIdentical(*leftNumber, *rightNumber, attribute);
    auto* leftDate = as<Date>(left);
    auto* rightDate = as<Date>(right);
    if (leftDate && rightDate)
        return datesIdentical(*leftDate, *rightDate);
    // Reached by mixed pairs too, such as a number and a string. Both directions are asked because
    // two classes may answer isEqual differently, and one yes is enough.
    return left->isEqual(right) || right->isEqual(left);
}

// Reads the current values of just the snapshot's keys and leaves the comparison to the overload
// below. Without a snapshot nothing is read and no failure is reported.
bool OVObject::causesLockingFailureWithMessage(Ref<String>* message)
{
    if (message)
        *message = nullptr;
    auto snapshot = snapshotDic();
    if (!snapshot || !editingContext_)
        return false;
    auto keys = snapshot->allKeys();
    auto databaseValues = editingContext_->valueDicForKeys(*keys, *this);
    return causesLockingFailureWithMessage(message, databaseValues.get());
}

// True means that nothing contradicts the snapshot, so a missing stored value, snapshot or entity
// also answers true.
bool OVObject::snapshotHoldsStoredValue(const String& key, Object* storedValue) const
{
    if (!storedValue || !hasSnapshot_ || !entity_)
        return true;
    // Nil here means the key has no part in the snapshot; an attribute that was empty when the
    // snapshot was taken comes back as the null value and is compared.
    Object* snapshotValue = snapshotValueForKey(key);
    // A stored column found to hold the snapshot comes back as the snapshot's own value.
    if (!snapshotValue || snapshotValue == storedValue || entity_->isOptimisticLockingBlackListProperty(key))
        return true;
    return leftValueIdenticaltoRightValue(snapshotValue, storedValue, entity_->findAttributeNamed(key).get());
}

// Stops at the first difference, so the message names one property even if several changed.
// Columns that only the database values hold are ignored, since the walk follows the snapshot.
bool OVObject::causesLockingFailureWithMessage(Ref<String>* message, const Dictionary* databaseValueDic)
{
    if (message)
        *message = nullptr;
    // Without values read from the store there is nothing to compare with.
    auto snapshot = snapshotDic();
    if (!snapshot || !databaseValueDic)
        return false;
    for (const auto& [key, snapshotValue] : snapshot->entries()) {
        auto* name = as<String>(key.get());
        if (!name || (entity_ && entity_->isOptimisticLockingBlackListProperty(*name)))
            continue;
        // Keys the row does not hold are not compared (the null value stands for NULL).
        Object* databaseValue = databaseValueDic->objectForKey(*name);
        if (!databaseValue)
            continue;
        Ref<OVAttribute> attribute = entity_ ? entity_->findAttributeNamed(*name) : nullptr;
        // A null value on both sides matches; a null value in the snapshot against a stored "A" is
        // a locking failure.
        if (leftValueIdenticaltoRightValue(snapshotValue.get(), databaseValue, attribute.get()))
            continue;
        SRLog("%@ snapValue %@ databaseValue %@", name, snapshotValue.get(), databaseValue);
        SRLog("snapshot %@", snapshot.get());
        SRLog("databaseValues %@", databaseValueDic);
        if (message) {
            // Only a difference leads here, hence the fixed 0 for "identical".
            const Ref<String>& session = editingContext_ ? editingContext_->sessionIdent() : Ref<String>();
            *message = String::format("Session: %@ Object: %@ propertyName %@ snapValue %@ databaseValue %@ identical %d", session.get(),
                this, name, snapshotValue.get(), databaseValue, 0);
        }
        return true;
    }
    return false;
}
