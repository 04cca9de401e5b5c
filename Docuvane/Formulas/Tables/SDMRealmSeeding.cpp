// The seeding steps of the realm manager: well-known identifier classes, operators and document
// classes.
#include "Docuvane/Formulas/Tables/SDMRealmManager.h"

#include "Docuvane/Formulas/Tables/SDMDefaultDocumentClasses.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <optional>

namespace {

// Fetches through the given context. With the default null qualifier no condition is set, which is
// how the operator step gets its complete list of records.
Ref<Array> recordsOfEntity(OVEditingContext& context, const char* entityName, Ref<OVQualifier> qualifier = nullptr)
{
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(String::withUTF8(entityName).get(), std::move(qualifier), nullptr);
    return context.objectsWithFetchSpecification(*specification);
}

// Matches on the name alone and answers the last record found, or null when there is none. For
// operators a name need not be unique: "ScalarTimesScalar" stands for two records that differ in
// their unicode value, so code that must tell them apart compares both values itself.
Ref<OVObject> lastRecordNamed(OVEditingContext& context, const char* entityName, const String& name)
{
    auto qualifier = OVKeyValueQualifier::qualifierWithKey("name"_key, qualifier_detail::isEqualToSelector(), Ref<Object>(const_cast<String*>(&name)));
    Ref<Array> found = recordsOfEntity(context, entityName, qualifier);
    return found->isEmpty() ? nullptr : Ref<OVObject>(as<OVObject>(found->lastObject()));
}

bool hasEntity(OVEditingContext& context, const char* entityName) { return context.entityNamed(*String::withUTF8(entityName), false) != nullptr; }

// The record is inserted while still empty, and the caller fills in its values afterwards. Callers
// make sure beforehand, with hasEntity, that the entity exists, and still test the answer for
// null.
Ref<OVObject> newRecord(OVEditingContext& context, const char* entityName)
{
    auto record = context.createObjectForEntity(context.entityNamed(*String::withUTF8(entityName), false).get());
    if (record)
        context.insertObject(*record);
    return record;
}

// The value may be null: a missing dimension, operand class or compatible operator is handed on as
// it is.
void setValue(OVObject& record, Object* value, const Key& key) { record.takeValueForKey(value, key); }

// One row of the well-known operators; nullptr where the record has no such value.
struct WellKnownOperator {
    const char* name;
    const char* tag;
    // The operand and result columns hold names of identifier classes, which are resolved to
    // records only when an operator record is created. The minus rows leave the left operand null
    // because they act on one operand.
    const char* left;
    const char* right;
    const char* result;
    int significance;
    // Part of the operator's identity together with the name. It is stored and compared as text,
    // so "0x22C5" means these six characters and would not match a record holding the dot itself.
    const char* unicode;
    // Name of another operator, looked up at the moment this row is ensured. The row it names
    // therefore has to stand earlier in the table: "Vector3PlusVector3" comes before
    // "MinusVector3". The names used here each belong to a single row, so a lookup by name alone
    // is unambiguous.
    const char* compatible;
    int arity;
    bool associative;
    bool commutative;
};

// These names must be spelled exactly as in the list of well-known identifier classes further
// down. The operators find their classes by name, and a name that differs would leave the operand
// or result class null without a message.
constexpr const char* S = "StandardScalar";
constexpr const char* V = "StandardVector";
constexpr const char* V2 = "Standard2Vector";
constexpr const char* V3 = "Standard3Vector";
constexpr const char* V4 = "Standard4Vector";
constexpr const char* M2 = "Standard2x2Matrix";
constexpr const char* M3 = "Standard3x3Matrix";
constexpr const char* M4 = "Standard4x4Matrix";

// In the order they are ensured. Records that differ only in unicode are the invisible and the
// explicit form of one product.
constexpr WellKnownOperator wellKnownOperators[] = {
    {"ScalarTimesScalar", "times", S, S, S, 0, nullptr, nullptr, 2, true, true},
    {"ScalarTimesScalar", "times", S, S, S, 0, "0x22C5", nullptr, 2, true, true},
    {"Vector3TimesVector3", "scalarproduct", V3, V3, S, 2, "0x22C5", nullptr, 1, false, false},
    {"Vector4TimesVector4", "scalarproduct", V4, V4, S, 1, "0x22C5", nullptr, 1, false, false},
    {"Vector3PlusVector3", "plus", V3, V3, V3, 3, "+", nullptr, 2, true, true},
    {"Vector4PlusVector4", "plus", V4, V4, V4, 3, "+", nullptr, 2, true, true},
    {"MinusVector3", "minus", nullptr, V3, V3, 2, "-", "Vector3PlusVector3", 0, false, false},
    {"MinusVector4", "minus", nullptr, V4, V4, 2, "-", "Vector4PlusVector4", 0, false, false},
    {"Matrix2PlusMatrix2", "plus", M2, M2, M2, 3, "+", nullptr, 2, true, true},
    {"MinusMatrix2", "minus", nullptr, M2, M2, 2, "-", "Matrix2PlusMatrix2", 0, false, false},
    {"Matrix3PlusMatrix3", "plus", M3, M3, M3, 3, "+", nullptr, 2, true, true},
    {"MinusMatrix3", "minus", nullptr, M3, M3, 2, "-", "Matrix3PlusMatrix3", 0, false, false},
    {"Matrix4PlusMatrix4", "plus", M4, M4, M4, 3, "+", nullptr, 2, true, true},
    {"MinusMatrix4", "minus", nullptr, M4, M4, 2, "-", "Matrix4PlusMatrix4", 0, false, false},
    {"Matrix2EqualMatrix2", "eq", M2, M2, M2, 4, "=", nullptr, 2, false, false},
    {"Matrix4TimesMatrix4", "times", M4, M4, M4, 1, "0x22C5", nullptr, 1, false, false},
    {"Matrix4TimesVector4", "times", M4, V4, V4, 1, nullptr, nullptr, 1, false, false},
    {"Matrix4TimesVector4", "times", M4, V4, V4, 1, "0x22C5", nullptr, 1, false, false},
    {"ScalarTimesVector3", "times", S, V3, V3, 0, nullptr, nullptr, 1, false, false},
    {"ScalarEqualScalar", "eq", S, S, S, 4, "=", nullptr, 2, false, false},
    {"ScalarGreaterScalar", "gt", S, S, S, 4, ">", nullptr, 2, false, false},
    {"ScalarLessScalar", "lt", S, S, S, 4, "<", nullptr, 2, false, false},
    {"ScalarApproximatelyScalar", "approx", S, S, S, 4, "\u2248", "ScalarEqualScalar", 2, false, false},
    {"ScalarEquivalentScalar", "equivalent", S, S, S, 4, "\u2261", "ScalarEqualScalar", 2, false, false},
    {"ScalarNotEqualScalar", "neq", S, S, S, 4, "\u2260", "ScalarEqualScalar", 2, false, false},
    {"ScalarLessThanOrEqualScalar", "leq", S, S, S, 4, "\u2264", "ScalarEqualScalar", 2, false, false},
    {"ScalarGreaterThanOrEqualScalar", "geq", S, S, S, 4, "\u2265", "ScalarEqualScalar", 2, false, false},
    {"Matrix3TimesMatrix3", "times", M3, M3, M3, 1, "0x22C5", nullptr, 1, false, false},
    {"Matrix3EqualMatrix3", "eq", M3, M3, M3, 4, "=", nullptr, 2, false, false},
    {"ScalarPlusScalar", "plus", S, S, S, 3, "+", nullptr, 2, true, true},
    {"ScalarPlusMinusScalar", "plusminus", S, S, S, 3, "\u00B1", nullptr, 2, true, true},
    {"MinusScalar", "minus", nullptr, S, S, 2, "-", "ScalarPlusScalar", 0, false, false},
    {"Vector3EqualVector3", "eq", V3, V3, V3, 4, "=", nullptr, 2, false, false},
    {"Vector2EqualVector2", "eq", V2, V2, V2, 4, "=", nullptr, 2, false, false},
    {"Vector2PlusVector2", "plus", V2, V2, V2, 3, "+", nullptr, 2, true, true},
    {"Vector2TimesVector2", "scalarproduct", V2, V2, S, 1, "0x22C5", nullptr, 1, false, false},
    {"Vector3CrossVector3", "vectorproduct", V3, V3, V3, 1, "0x00D7", nullptr, 1, false, false},
    {"VectorCrossVector", "vectorproduct", V, V, V, 1, "0x00D7", nullptr, 1, false, false},
    {"VectorWedgeVector", "outerproduct", V, V, V, 1, "0x2227", nullptr, 2, true, false},
    {"VectorGeoVector", "geometricproduct", V, V, V, 1, "0x25CB", nullptr, 2, true, false},
    {"Matrix3TimesVector3", "times", M3, V3, V3, 1, nullptr, nullptr, 1, false, false},
    {"Matrix3TimesVector3", "times", M3, V3, V3, 1, "0x22C5", nullptr, 1, false, false},
    {"Matrix4EqualMatrix4", "eq", M4, M4, M4, 4, "=", nullptr, 2, false, false},
    {"Vector4EqualVector4", "eq", V4, V4, V4, 4, "=", nullptr, 2, false, false},
    {"Matrix2TimesVector2", "times", M2, V2, V2, 1, nullptr, nullptr, 1, false, false},
    {"Matrix2TimesVector2", "times", M2, V2, V2, 1, "0x22C5", nullptr, 1, false, false},
    {"ScalarTimesVector", "times", S, V, V, 0, nullptr, nullptr, 1, false, false},
    {"VectorPlusVector", "plus", V, V, V, 3, "+", nullptr, 2, true, true},
    {"MinusVector", "minus", nullptr, V, V, 2, "-", "VectorPlusVector", 0, false, false},
    {"VectorScalarProductVector", "scalarproduct", V, V, S, 1, "0x22C5", nullptr, 1, false, false},
    {"VectorTimesVector", "times", V, V, V, 1, nullptr, nullptr, 1, false, false},
    {"VectorEqualVector", "eq", V, V, V, 4, "=", nullptr, 2, false, false},
};

// Keeps null apart from an empty text, so a column without a value stays without one all the way
// to the record.
Ref<String> optionalText(const char* text) { return text ? String::withUTF8(text) : nullptr; }

// Compares a stored value with an expected text, where null means that no value is expected. A row
// with null unicode thus matches only a record whose unicode is absent, and not the record of the
// same name that holds "0x22C5".
bool sameText(Object* value, const String* text)
{
    // A stored Null, a missing value and a value that is not a string all end up as null here and
    // count as no text.
    auto stored = as<String>(nilForNull(value));
    if (!text)
        return !stored;
    return stored && stored->isEqualToString(text);
}

} // namespace

// Has to run before the operators are ensured, because a new operator record is linked to the
// class records found by name at that time. Nothing is saved here; the caller saves once the
// seeding steps are done.
void SDMRealmManager::ensureExistenceOfWellKnownIdentifierClassesWithEditingContext(OVEditingContext& context)
{
    struct IdentifierClass {
        const char* name;
        int geometricKind;
        const char* dimension;
    };
    // The kind is 0 for the scalar, 1 for the vectors and 3 for the matrices. The dimension is
    // text, "3" for a vector or "3x3" for a matrix, and is null for the scalar and for the vector
    // of no particular size.
    static constexpr IdentifierClass classes[] = {{"StandardScalar", 0, nullptr}, {"StandardVector", 1, nullptr}, {"Standard2Vector", 1, "2"},
        {"Standard3Vector", 1, "3"}, {"Standard4Vector", 1, "4"}, {"Standard2x2Matrix", 3, "2x2"}, {"Standard3x3Matrix", 3, "3x3"},
        {"Standard4x4Matrix", 3, "4x4"}};
    for (const IdentifierClass& entry : classes)
        ensureExistenceOfWellKnownIdentifierClassNamed(*String::withUTF8(entry.name), entry.geometricKind, optionalText(entry.dimension).get(), context);
}

// Only adds what is missing. An existing record of this name keeps its geometric kind and
// dimension even when they differ from the arguments, so changing the list above does not alter
// records already stored.
void SDMRealmManager::ensureExistenceOfWellKnownIdentifierClassNamed(const String& name, int geometricType, const String* dimension, OVEditingContext& context)
{
    if (!hasEntity(context, "SDM_IdentifierClass") || lastRecordNamed(context, "SDM_IdentifierClass", name))
        return;
    auto record = newRecord(context, "SDM_IdentifierClass");
    if (!record)
        return;
    SRLog("Creating identifierClass %@ ...", &name);
    setValue(*record, const_cast<String*>(&name), "name"_key);
    setValue(*record, Number::numberWithInt(geometricType).get(), "geometricKind"_key);
    setValue(*record, const_cast<String*>(dimension), "dimension"_key);
}

// Makes the stored operators equal to the table in three moves: fetch all records, ensure each row
// while crossing its record off a deletion list, then delete whatever is left on that list. An
// operator that is not in the table, including one added by hand, does not survive this step.
void SDMRealmManager::ensureExistenceOfWellKnownOperatorsWithEditingContext(OVEditingContext& context)
{
    SRLog("ensureExistenceOfWellKnownOperatorsWithEditingContext");
    if (!hasEntity(context, "SDM_Operator"))
        return;
    Ref<Array> fetched = recordsOfEntity(context, "SDM_Operator");
    // A list of its own, so that crossing records off does not disturb the fetched array, which is
    // still searched for each row.
    auto deletions = MutableArray::withArray(*fetched);
    Ref<Array> lookup = fetched;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    static const Ref<String> forceKey = "forceOperatorRecreation"_s;
    // A non-zero default forces a rebuild. With an empty lookup list no row finds its old record,
    // so each row creates a new one, and the old records all stay on the deletion list. The
    // default is removed at once, so the rebuild happens a single time and not at each log-on.
    if (defaults.integerForKey(*forceKey) != 0) {
        lookup = Array::array();
        defaults.removeObjectForKey(*forceKey);
    }
    for (const WellKnownOperator& entry : wellKnownOperators) {
        // The temporary strings live until the end of this full expression, so the raw pointers
        // taken from them stay valid during the call but must not be kept beyond it.
        Ref<OVObject> record = ensureExistenceOfWellKnownOperatorNamed(*String::withUTF8(entry.name), *String::withUTF8(entry.tag),
            optionalText(entry.left).get(), optionalText(entry.right).get(), optionalText(entry.result).get(), entry.significance,
            optionalText(entry.unicode).get(), optionalText(entry.compatible).get(), entry.arity, entry.associative, entry.commutative, context, *lookup);
        // Crosses off just the record that was answered. If several stored records share a name
        // and unicode value, the others remain on the list and are deleted as duplicates.
        if (record)
            deletions->removeObject(record.get());
    }
    if (!deletions->isEmpty()) {
        SRLog("deletionArray has %d entries! We delete unknown operators ..", static_cast<int>(deletions->count()));
        for (const Ref<Object>& record : deletions->elements()) {
            // Name and unicode are read before the deletion, while the record still has its
            // values.
            SRLog("Deleting operator %@ (%@)", record->valueForKey("name"_key), record->valueForKey("unicode"_key));
            context.deleteObject(*static_cast<OVObject*>(record.get()));
        }
        // Saves only when something was deleted. Otherwise new and changed operators wait for the
        // save that initializeWithEditingContext makes after the seeding steps.
        context.saveChanges();
    }
    SRLog("%d operators after ensuring the well-known ones", static_cast<int>(recordsOfEntity(context, "SDM_Operator")->count()));
}

// Looks for the record in the given list instead of fetching it, which lets the caller force a new
// record by passing an empty list. A match is brought up to date and answered; without one a new
// record is created and filled. The answer is null when the entity is missing or no record could
// be created.
Ref<OVObject> SDMRealmManager::ensureExistenceOfWellKnownOperatorNamed(const String& name, const String& tag, const String* leftOperand,
    const String* rightOperand, const String* result, int significance, const String* unicode, const String* compatibility, int arity, bool associative,
    bool commutative, OVEditingContext& context, const Array& operators)
{
    if (!hasEntity(context, "SDM_Operator"))
        return nullptr;
    Ref<OVObject> record;
    for (const Ref<Object>& candidate : operators.elements()) {
        // Name and unicode must both match, which keeps the two forms of "Matrix4TimesVector4"
        // apart: one has no unicode, the other "0x22C5". The search does not stop at the first
        // hit, so among duplicates the last one wins. The cast relies on the list holding operator
        // records only.
        if (sameText(candidate->valueForKey("name"_key).get(), &name) && sameText(candidate->valueForKey("unicode"_key).get(), unicode))
            record = static_cast<OVObject*>(candidate.get());
    }
    // Resolved before the branch because both an existing and a new record receive it.
    Ref<OVObject> compatible = compatibility ? lastRecordNamed(context, "SDM_Operator", *compatibility) : nullptr;
    if (record) {
        // An existing record gets its compatible operator, arity, significance and tag from the
        // table again, but not its operand and result classes. Those are set only on creation, so
        // a changed class in a row reaches the store only through a forced rebuild.
        setValue(*record, compatible.get(), "compatibleOperator"_key);
        setValue(*record, Number::numberWithInt(arity).get(), "arity"_key);
        setValue(*record, Number::numberWithInt(significance).get(), "significance"_key);
        // The flags are written only when true. A false leaves the record's value as it is, here
        // and for new records below.
        if (associative)
            setValue(*record, Number::numberWithInt(1).get(), "associative"_key);
        if (commutative)
            setValue(*record, Number::numberWithInt(1).get(), "commutative"_key);
        if (unicode)
            setValue(*record, const_cast<String*>(unicode), "unicode"_key);
        setValue(*record, const_cast<String*>(&tag), "tag"_key);
        return record;
    }
    // A null class name gives a null class without a fetch, as for the left operand of the minus
    // rows.
    auto classNamed = [&](const String* className) { return className ? lastRecordNamed(context, "SDM_IdentifierClass", *className) : nullptr; };
    Ref<OVObject> left = classNamed(leftOperand);
    Ref<OVObject> right = classNamed(rightOperand);
    Ref<OVObject> resulting = classNamed(result);
    record = newRecord(context, "SDM_Operator");
    if (!record)
        return nullptr;
    setValue(*record, const_cast<String*>(&name), "name"_key);
    setValue(*record, const_cast<String*>(&tag), "tag"_key);
    setValue(*record, left.get(), "leftOperandClass"_key);
    setValue(*record, right.get(), "rightOperandClass"_key);
    setValue(*record, resulting.get(), "resultingClass"_key);
    setValue(*record, compatible.get(), "compatibleOperator"_key);
    setValue(*record, Number::numberWithInt(significance).get(), "significance"_key);
    // Without a unicode text the value stays unset, which is what sameText expects when the same
    // row looks for its record at the next log-on.
    if (unicode)
        setValue(*record, const_cast<String*>(unicode), "unicode"_key);
    setValue(*record, Number::numberWithInt(arity).get(), "arity"_key);
    if (associative)
        setValue(*record, Number::numberWithInt(1).get(), "associative"_key);
    if (commutative)
        setValue(*record, Number::numberWithInt(1).get(), "commutative"_key);
    return record;
}

// Walks the default document classes and hands each one on with a line break added to its
// preamble. Stored classes that are not among the defaults are left alone, unlike operators.
void SDMRealmManager::ensureExistenceOfWellKnownDocumentClassesWithEditingContext(OVEditingContext& context)
{
    if (!hasEntity(context, "SDM_DocumentClass"))
        return;
    for (const SDMDocumentClassText& each : defaultDocumentClasses())
        ensureExistenceOfWellKnownDocumentClassNamed(*String::withUTF8(each.name), *String::withUTF8(each.preamble + "\n"), context);
}

// Creates the record if needed and writes the preamble in either case. A changed preamble of a
// well-known class is therefore overwritten at the next log-on, whereas a class under another name
// keeps its own.
void SDMRealmManager::ensureExistenceOfWellKnownDocumentClassNamed(const String& name, const String& preamble, OVEditingContext& context)
{
    if (!hasEntity(context, "SDM_DocumentClass"))
        return;
    Ref<OVObject> record = lastRecordNamed(context, "SDM_DocumentClass", name);
    if (!record) {
        record = newRecord(context, "SDM_DocumentClass");
        if (!record)
            return;
        // The name is needed only on a new record; an existing one was found by it.
        setValue(*record, const_cast<String*>(&name), "name"_key);
    }
    setValue(*record, const_cast<String*>(&preamble), "preamble"_key);
}
