#pragma once

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Object.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/String.h"

#include <optional>

class OVEntity;
class OVSQLExpression;

// A condition on the objects of one entity: a tree built by code, by the text parser or by the
// framework, evaluated in memory against objects and rendered into WHERE clauses. Keys are texts
// and may be dotted key paths; operators are the selectors of the comparison operations
// ("isEqualTo:", "isLessThan:", "doesContain:", "containedIn:", "isLike:", ...).
class OVQualifier : public Object {
    OBJECT_CLASS(OVQualifier)
public:
    virtual bool isComplexKeyQualifier() const { return false; }
    virtual bool isNoResultQualifier() const { return false; }
    virtual bool evaluateWithObject(Object* object) const;
    // Whether the condition refers to the meta-object columns that every meta-derived row carries.
    virtual bool doesReferenceTXObject() const { return false; }
    // No qualifier has a form that depends on the schema: nil.
    virtual Ref<OVQualifier> schemaBasedQualifierWithRootEntity(const OVEntity&) const { return nullptr; }
    // The condition of a WHERE clause: each kind calls back the expression's builder for its kind,
    // so an adaptor's expression decides the text. The plain qualifier has no condition (nil); a
    // kind without an SQL form raises rather than having its condition dropped.
    virtual Ref<String> sqlStringForSQLExpression(OVSQLExpression& expression) const;

    // The meta-object attributes ("classId", "creation", "groupId", "ownerId", "privileges") and
    // relationships ("class", "owner", "group").
    static const Ref<Array>& txobjectAttributeNames();
    static const Ref<Array>& txobjectRelationshipNames();

    // The text parser. A syntax error raises InternalInconsistencyException ("Syntax Error ...");
    // a key the entity does not have is reported to the error manager and gives nil.
    static Ref<OVQualifier> qualifierWithQualifierString(
        const String& text, const OVEntity& entity, bool allowInMemoryKeys, bool* containsDerivedPart);
    static Ref<OVQualifier> qualifierWithQualifierString(const String& text, const OVEntity& entity);
    // Splits the text at every " AND " and answers the database qualifiers; those whose key goes
    // through a derived relationship are added to memoryQualifiers instead.
    static Ref<Array> qualifiersWithQualifierString(const String& text, const OVEntity& entity, MutableArray& memoryQualifiers);
    static std::optional<Selector> operatorSelectorForString(const String& text);
    // "=", "!=", "<", ">", "<=", ">=", "contains", "like"; nil for any other selector.
    static Ref<String> stringForOperatorSelector(const Selector& selector);
};

// A condition on the value of one key (a key path is a complex key).
class OVSingleKeyQualifier : public OVQualifier {
    OBJECT_CLASS(OVSingleKeyQualifier)
public:
    const Ref<String>& key() const noexcept { return key_; }
    void setKey(Ref<String> key) { key_ = std::move(key); }

    bool isComplexKeyQualifier() const override;
    // A meta-object attribute, or a key through "class".
    bool doesReferenceTXObject() const override;

protected:
    explicit OVSingleKeyQualifier(Ref<String> key) : key_(std::move(key)) {}

private:
    Ref<String> key_;
};

// key <operator> value.
class OVKeyValueQualifier : public OVSingleKeyQualifier {
    OBJECT_CLASS(OVKeyValueQualifier)
public:
    OVKeyValueQualifier(Ref<String> key, Selector selector, Ref<Object> value, bool casesensitive = true, bool invert = false);

    // A nil value with "isEqualTo:" gives OVKeyIsNullQualifier on the key.
    static Ref<OVQualifier> qualifierWithKey(const String& key, const Selector& selector, Ref<Object> value,
        bool casesensitive = true, bool invert = false);

    const Selector& selector() const noexcept { return selector_; }
    bool hasSelector(const Selector& selector) const { return selector_ == selector; }
    const Ref<Object>& value() const noexcept { return value_; }
    bool isCasesensitive() const noexcept { return casesensitive_; }
    bool invert() const noexcept { return invert_; }

    // Unlike the other key qualifiers, also through the "owner" and "group" relationships.
    bool doesReferenceTXObject() const override;
    bool evaluateWithObject(Object* object) const override;
    Ref<String> sqlStringForSQLExpression(OVSQLExpression& expression) const override;
    Ref<String> description() const override;

private:
    Selector selector_;
    Ref<Object> value_;
    bool casesensitive_;
    bool invert_;
};

// leftKey <operator> rightKey, both read from the same object.
class OVKeyComparisonQualifier : public OVQualifier {
    OBJECT_CLASS(OVKeyComparisonQualifier)
public:
    OVKeyComparisonQualifier(Ref<String> leftKey, Selector selector, Ref<String> rightKey);
    static Ref<OVKeyComparisonQualifier> qualifierWithLeftKey(const String& leftKey, const Selector& selector, const String& rightKey);

    const Ref<String>& leftKey() const noexcept { return leftKey_; }
    const Ref<String>& rightKey() const noexcept { return rightKey_; }
    const Selector& selector() const noexcept { return selector_; }
    bool hasSelector(const Selector& selector) const { return selector_ == selector; }

    bool isComplexKeyQualifier() const override;
    // key <> key: a condition that never holds.
    bool isNoResultQualifier() const override;
    bool doesReferenceTXObject() const override;
    bool evaluateWithObject(Object* object) const override;
    Ref<String> sqlStringForSQLExpression(OVSQLExpression& expression) const override;
    Ref<String> description() const override;

private:
    Ref<String> leftKey_;
    Selector selector_;
    Ref<String> rightKey_;
};

// The to-many value of key holds all (or at least one) of the array's objects, compared by
// their "objectID".
class OVKeyArrayQualifier : public OVSingleKeyQualifier {
    OBJECT_CLASS(OVKeyArrayQualifier)
public:
    OVKeyArrayQualifier(Ref<String> key, bool all, Ref<Array> array);
    // nil for a missing or empty array.
    static Ref<OVKeyArrayQualifier> qualifierWithKey(const String& key, bool all, Ref<Array> array);

    bool all() const noexcept { return all_; }
    const Ref<Array>& array() const noexcept { return array_; }

    bool doesReferenceTXObject() const override { return false; }
    bool evaluateWithObject(Object* object) const override;
    Ref<String> sqlStringForSQLExpression(OVSQLExpression& expression) const override;
    Ref<String> description() const override;

private:
    bool all_;
    Ref<Array> array_;
};

// key IN (values).
class OVInQualifier : public OVSingleKeyQualifier {
    OBJECT_CLASS(OVInQualifier)
public:
    OVInQualifier(Ref<String> key, Ref<Array> array);
    // Normalised: one null value gives key IS NULL, one value key = value, no value the
    // never-true comparison key <> key.
    static Ref<OVQualifier> qualifierWithKey(const String& key, Ref<Array> array);

    const Ref<Array>& array() const noexcept { return array_; }
    virtual bool allowKeyValueReplacement() const { return true; }

    bool evaluateWithObject(Object* object) const override;
    Ref<String> sqlStringForSQLExpression(OVSQLExpression& expression) const override;
    Ref<String> description() const override;

    // Above this many values the creation is reported (and done all the same).
    static constexpr size_t maximumValueCount = 33200;

protected:
    static Ref<OVQualifier> normalised(const String& key, Ref<Array> array, bool negated);

private:
    Ref<Array> array_;
};

// key NOT IN (values).
class OVNotInQualifier : public OVInQualifier {
    OBJECT_CLASS(OVNotInQualifier)
public:
    OVNotInQualifier(Ref<String> key, Ref<Array> array);
    // nil for no values; one null value gives key IS NULL, one value key <> value.
    static Ref<OVQualifier> qualifierWithKey(const String& key, Ref<Array> array);

    bool allowKeyValueReplacement() const override { return false; }
    bool evaluateWithObject(Object* object) const override;
    Ref<String> sqlStringForSQLExpression(OVSQLExpression& expression) const override;
    Ref<String> description() const override;
};

class OVNotQualifier : public OVQualifier {
    OBJECT_CLASS(OVNotQualifier)
public:
    explicit OVNotQualifier(Ref<OVQualifier> qualifier);
    static Ref<OVNotQualifier> qualifierWithQualifier(Ref<OVQualifier> qualifier);

    const Ref<OVQualifier>& qualifier() const noexcept { return qualifier_; }

    bool isComplexKeyQualifier() const override;
    bool evaluateWithObject(Object* object) const override;
    Ref<String> sqlStringForSQLExpression(OVSQLExpression& expression) const override;
    Ref<String> description() const override;

private:
    Ref<OVQualifier> qualifier_;
};

// key IS NULL. The null object counts as a value.
class OVKeyIsNullQualifier : public OVSingleKeyQualifier {
    OBJECT_CLASS(OVKeyIsNullQualifier)
public:
    explicit OVKeyIsNullQualifier(Ref<String> key);
    static Ref<OVKeyIsNullQualifier> qualifierWithKey(const String& key);

    bool evaluateWithObject(Object* object) const override;
    Ref<String> sqlStringForSQLExpression(OVSQLExpression& expression) const override;
    Ref<String> description() const override;
};

// The entity's primary key IS NULL: matches no stored object.
class OVFalseQualifier : public OVKeyIsNullQualifier {
    OBJECT_CLASS(OVFalseQualifier)
public:
    explicit OVFalseQualifier(Ref<String> key);
    // nil when the entity has no primary-key attribute.
    static Ref<OVFalseQualifier> qualifierForEntity(const OVEntity& entity);
};

class OVKeyIsNotNullQualifier : public OVSingleKeyQualifier {
    OBJECT_CLASS(OVKeyIsNotNullQualifier)
public:
    explicit OVKeyIsNotNullQualifier(Ref<String> key);
    static Ref<OVKeyIsNotNullQualifier> qualifierWithKey(const String& key);

    bool evaluateWithObject(Object* object) const override;
    Ref<String> sqlStringForSQLExpression(OVSQLExpression& expression) const override;
    Ref<String> description() const override;
};

// An and- or or-qualifier: members of the same kind contribute their members when it is made (an
// and inside an and is flattened).
class OVCompoundQualifier : public OVQualifier {
    OBJECT_CLASS(OVCompoundQualifier)
public:
    const Ref<MutableArray>& qualifiers() const noexcept { return qualifiers_; }

    bool isComplexKeyQualifier() const override;
    // Whether any member does.
    bool doesReferenceTXObject() const override;

protected:
    OVCompoundQualifier() = default;

    Ref<MutableArray> qualifiers_ = MutableArray::array();
};

class OVAndQualifier : public OVCompoundQualifier {
    OBJECT_CLASS(OVAndQualifier)
public:
    OVAndQualifier() = default;
    // nil for no members, the member itself for one, else the flattened and-qualifier.
    static Ref<OVQualifier> qualifierWithQualifierArray(const Array& qualifiers);

    bool isNoResultQualifier() const override;
    bool evaluateWithObject(Object* object) const override;
    Ref<String> sqlStringForSQLExpression(OVSQLExpression& expression) const override;
    Ref<String> description() const override;
};

class OVOrQualifier : public OVCompoundQualifier {
    OBJECT_CLASS(OVOrQualifier)
public:
    OVOrQualifier() = default;
    static Ref<OVQualifier> qualifierWithQualifierArray(const Array& qualifiers);

    bool evaluateWithObject(Object* object) const override;
    Ref<String> sqlStringForSQLExpression(OVSQLExpression& expression) const override;
    Ref<String> description() const override;
};

// key IS NULL OR key = 0.
class OVKeyIsNullOrZeroQualifier : public OVOrQualifier {
    OBJECT_CLASS(OVKeyIsNullOrZeroQualifier)
public:
    OVKeyIsNullOrZeroQualifier() = default;
    static Ref<OVKeyIsNullOrZeroQualifier> qualifierWithKey(const String& key);
};

// A raw SQL condition. Built only by code, never from user text; false in memory.
class OVSQLQualifier : public OVQualifier {
    OBJECT_CLASS(OVSQLQualifier)
public:
    explicit OVSQLQualifier(Ref<String> sql);
    static Ref<OVSQLQualifier> qualifierWithSQL(const String& sql);

    const Ref<String>& sql() const noexcept { return sql_; }

    Ref<String> sqlStringForSQLExpression(OVSQLExpression& expression) const override;
    Ref<String> description() const override { return sql_; }

private:
    Ref<String> sql_;
};

// Elements of the list for which the qualifier answers YES, in order; no qualifier answers the
// list itself.
Ref<Array> filteredArrayUsingQualifier(const Ref<Array>& array, const OVQualifier* qualifier);
