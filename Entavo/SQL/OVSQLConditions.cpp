/*
 * Turns a tree of qualifiers into the text of a WHERE clause. whereClauseForQualifier asks a
 * qualifier for its text, the qualifier calls back the builder for its kind here, and compound
 * kinds recurse the same way. Most builders resolve their columns first, which may register tables
 * and open a new branch in the expression, and only then ask for the current branch's join clause.
 * A nil text means no condition, and compounds leave it out.
 */
#include "Entavo/SQL/OVSQLExpression.h"

#include "Baserik/Logging/SRDebugger.h"
#include "Entavo/Model/OVJoin.h"
#include "Entavo/Qualifiers/OVIntermediateQualifier.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/SQL/OVSQLValues.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Null.h"

#include <utility>

namespace {

// Used both inside the pattern and in the ESCAPE clause that sqlStringForKeyValueQualifier
// appends; the two must name the same character.
constexpr char16_t LikeEscapeCharacter = u'\\';

struct SQLLikePattern {
    Ref<String> text;
    // Whether the pattern needs an ESCAPE clause.
    bool escaped = false;
};

// The qualifier's wildcards "*" and "?" become SQL's "%" and "_"; a "%" or "_" typed as a plain
// character, and the escape character itself, are escaped so that they match only themselves.
SQLLikePattern sqlLikePattern(const String& pattern)
{
    SQLLikePattern result;
    std::u16string text;
    text.reserve(pattern.length());
    // One pass over the input, so a "%" made from "*" is not escaped in turn. For example 50%*
    // becomes 50\%% with escaped set: the typed "%" gets the escape character, the "*" turns into
    // a bare "%".
    for (char16_t character : pattern.characters()) {
        if (character == u'%' || character == u'_' || character == LikeEscapeCharacter) {
            text += LikeEscapeCharacter;
            result.escaped = true;
        }
        text += character == u'*' ? u'%' : character == u'?' ? u'_' : character;
    }
    result.text = String::withCharacters(std::move(text));
    return result;
}

// Tells operators from pattern matches by selector name. A further pattern selector has to be
// listed here, or its pattern would be converted to the attribute's class like an ordinary value.
bool isComparison(const Selector& selector)
{
    const std::string& name = selector.name();
    return name != "isLike:" && name != "doesContain:" && name != "isCaseInsensitiveLike:";
}

} // namespace

Ref<String> OVSQLExpression::sqlStringForSelector(const Selector& selector)
{
    // Descriptions write "!=" where SQL writes "<>"; the other operators read the same.
    static const Selector isNotEqualTo("isNotEqualTo:");
    if (selector == isNotEqualTo)
        return "<>"_s;
    return OVQualifier::stringForOperatorSelector(selector);
}

// The entry point for a whole tree and for each nested member. No qualifier gives no condition.
Ref<String> OVSQLExpression::whereClauseForQualifier(const OVQualifier* qualifier)
{
    return qualifier ? qualifier->sqlStringForSQLExpression(*this) : nullptr;
}

// Resolves a key to its column text, wrapped in the attribute's read format, and hands the
// attribute back when asked. Call it before joinClauseForBranchIndex: rendering a path can open a
// new branch and so change the current index.
Ref<String> OVSQLExpression::columnTextForKey(const String& key, bool allowPaths, Ref<OVAttribute>* attribute)
{
    Ref<OVAttribute> found = entity_->findAttributeNamed(key, allowPaths);
    auto column = sqlStringForAttributeNamed(key);
    if (attribute)
        *attribute = found;
    return formatSQLString(column.get(), found ? found->readFormat().get() : nullptr);
}

// Ties a condition to the join of the branch that is current now, so the condition's columns must
// have been rendered already. The brackets keep both parts together when the result lands inside
// an OR or a NOT. A nil condition stays nil instead of leaving a bare join.
Ref<String> OVSQLExpression::withBranchJoinClause(Ref<String> condition)
{
    auto joinClause = joinClauseForBranchIndex(currentBranchIndex());
    if (!joinClause || !condition)
        return condition;
    return String::format("(%@ AND %@)", joinClause, condition);
}

Ref<String> OVSQLExpression::sqlStringForKeyValueQualifier(const OVKeyValueQualifier& qualifier)
{
    const String& key = *qualifier.key();
    Ref<OVAttribute> attribute;
    auto column = columnTextForKey(key, true, &attribute);
    if (!attribute)
        SRDebugger::shared().log(*String::format("%@ has no attribute %@", entity_->name(), &key));
    // A Null object counts as no value from here on and leads to the IS NULL forms below.
    Ref<Object> value = nilForNull(qualifier.value());
    bool escapedPattern = false;
    // Patterns are texts; values compared by an operator are of the attribute's class.
    if (attribute && isComparison(qualifier.selector()))
        value = valueInClassOfAttribute(value.get(), *attribute);
    // Escaping comes before the value is quoted as a literal, and the flag is kept because the
    // rewritten text no longer tells whether an ESCAPE clause is due.
    if (value && qualifier.selector().name() == "isLike:") {
        if (auto* pattern = as<String>(value.get())) {
            SQLLikePattern like = sqlLikePattern(*pattern);
            value = like.text;
            escapedPattern = like.escaped;
        }
    }
    // Both sides are put in upper case, since changing one alone would miss rows. Values that are
    // not strings stay as they are.
    if (!qualifier.isCasesensitive()) {
        column = String::format("UPPER(%@)", column);
        if (auto* string = as<String>(value.get()))
            value = string->uppercaseString();
    }
    Ref<String> valueText = value ? sqlStringForValue(value.get(), attribute.get()) : nullptr;
    Ref<String> condition;
    // SQL comparisons with NULL are never true, so a missing value needs its own form:
    // isNotEqualTo: gives IS NOT NULL, any other selector IS NULL.
    if (!valueText) {
        bool negated = qualifier.selector().name() == "isNotEqualTo:";
        condition = String::format(negated ? "%@ IS NOT NULL" : "%@ IS NULL", column);
    } else {
        auto operatorText = sqlStringForSelector(qualifier.selector());
        if (!operatorText)
            throw InvalidArgumentException("no SQL operator for " + qualifier.selector().name() + " on key " + key.utf8());
        condition = String::format("%@ %@ %@", column, operatorText, valueText);
        if (escapedPattern)
            condition = String::format("%@ ESCAPE %@", condition, sqlLiteralForString(*String::withCharacter(LikeEscapeCharacter)));
    }
    // Inverted before the join clause is added. The other order would negate the join as well and
    // pair unrelated rows.
    if (qualifier.invert())
        condition = String::format("NOT (%@)", condition);
    return withBranchJoinClause(condition);
}

Ref<String> OVSQLExpression::sqlStringForKeyComparisonQualifier(const OVKeyComparisonQualifier& qualifier)
{
    Ref<OVAttribute> leftAttribute;
    Ref<OVAttribute> rightAttribute;
    auto left = columnTextForKey(*qualifier.leftKey(), false, &leftAttribute);
    auto right = columnTextForKey(*qualifier.rightKey(), false, &rightAttribute);
    // A timestamp compared with a date would differ by its time of day, so a TIMESTAMP on the left
    // is cut to a DATE when the right side is a DATE.
    if (leftAttribute && rightAttribute && rightAttribute->externalType() && leftAttribute->externalType()
        && rightAttribute->externalType()->isEqualToString("DATE"_s.get())
        && leftAttribute->externalType()->isEqualToString("TIMESTAMP"_s.get()))
        left = String::format("CAST(%@ AS DATE)", left);
    if (!qualifier.isNoResultQualifier())
        return withBranchJoinClause(String::format("%@ %@ %@", left, sqlStringForSelector(qualifier.selector()), right));
    // A qualifier meant to find nothing still needs a valid condition. A primary key is not null
    // in a stored row, so testing it for null matches none.
    auto primaryKey = entity_->primaryKeyAttribute();
    if (!primaryKey)
        throw InternalInconsistencyException("Ups: " + entity_->name()->utf8() + " has no primary key");
    auto column = formatSQLString(sqlStringForAttribute(*primaryKey).get(), primaryKey->readFormat().get());
    return withBranchJoinClause(String::format("%@ is null", column));
}

Ref<String> OVSQLExpression::sqlStringForInQualifier(const OVInQualifier& qualifier) { return inCondition(qualifier, false); }

Ref<String> OVSQLExpression::sqlStringForNotInQualifier(const OVNotInQualifier& qualifier) { return inCondition(qualifier, true); }

// Serves IN and NOT IN. Each element is converted to the attribute's class before it is rendered,
// so that the list matches the column's type.
Ref<String> OVSQLExpression::inCondition(const OVInQualifier& qualifier, bool negated)
{
    Ref<OVAttribute> attribute;
    auto column = columnTextForKey(*qualifier.key(), true, &attribute);
    std::u16string values;
    for (const auto& element : *qualifier.array()) {
        auto value = attribute ? valueInClassOfAttribute(element.get(), *attribute) : element;
        auto valueText = sqlStringForValue(value.get(), attribute.get());
        // Elements without a text are skipped. The comma depends on what has been written, not on
        // the position, so texts 3, none, 5 give 3,5.
        if (!valueText)
            continue;
        if (!values.empty())
            values += u",";
        values += valueText->characters();
    }
    auto list = String::withCharacters(std::move(values));
    // The negation covers just the IN test; the branch's join clause is added outside it and stays
    // positive.
    return withBranchJoinClause(String::format(negated ? "NOT (%@ IN (%@))" : "%@ IN (%@)", column, list));
}

Ref<String> OVSQLExpression::sqlStringForKeyIsNullQualifier(const OVKeyIsNullQualifier& qualifier)
{
    // The column text is an argument and so is complete before withBranchJoinClause reads the
    // current branch.
    return withBranchJoinClause(String::format("%@ IS NULL", columnTextForKey(*qualifier.key(), false, nullptr)));
}

Ref<String> OVSQLExpression::sqlStringForKeyIsNotNullQualifier(const OVKeyIsNotNullQualifier& qualifier)
{
    return withBranchJoinClause(String::format("%@ IS NOT NULL", columnTextForKey(*qualifier.key(), false, nullptr)));
}

// The qualifier's text is passed on unchanged, without column lookup or branch join clause.
Ref<String> OVSQLExpression::sqlStringForSQLQualifier(const OVSQLQualifier& qualifier) { return qualifier.sql(); }

// Tests membership across a flattened relationship of exactly two steps, through the intermediate
// table. Each object gets its own subquery on that table, because with all() set different
// intermediate rows must match different objects, which one subquery on a single row could not
// express.
Ref<String> OVSQLExpression::sqlStringForKeyArrayQualifier(const OVKeyArrayQualifier& qualifier)
{
    // On a key path the flattened relationship belongs to the entity the path's other steps lead
    // to: those steps get aliases, the flattened one none (it has no join, and its table would
    // stand unjoined in the FROM list).
    const String& key = *qualifier.key();
    // Splits at the last point: for a key a.b.c the owner's path is a.b, and c is the flattened
    // relationship.
    Range lastPoint = key.rangeOfString(*"."_s, BackwardsSearch);
    Ref<String> pathToOwner = lastPoint.found() ? key.substringToIndex(lastPoint.location) : nullptr;
    auto relationship = entity_->findRelationshipNamed(key, true);
    auto definition = relationship && relationship->isFlattened() ? relationship->definitionArray() : nullptr;
    Ref<OVRelationship> toIntermediate;
    Ref<OVRelationship> toDestination;
    if (definition && definition->count() == 2 && relationship->entity()) {
        toIntermediate = relationship->entity()->findRelationshipNamed(*as<String>(definition->objectAtIndex(0)));
        if (toIntermediate && toIntermediate->destinationEntity())
            toDestination = toIntermediate->destinationEntity()->findRelationshipNamed(*as<String>(definition->objectAtIndex(1)));
    }
    std::u16string items;
    if (toDestination && toIntermediate->sourceAttribute() && toDestination->sourceAttribute()) {
        const auto& ownerKey = toIntermediate->sourceAttribute();
        auto column = pathToOwner ? sqlStringForAttributeNamed(*String::format("%@.%@", pathToOwner, ownerKey->name()))
                                  : sqlStringForAttribute(*ownerKey);
        // Read after the column above, whose path may have opened a new branch.
        auto joinClause = joinClauseForBranchIndex(currentBranchIndex());
        if (joinClause)
            column = String::format("%@ AND %@", joinClause, column);
        auto destinationKey = toDestination->destinationAttribute();
        for (const auto& object : *qualifier.array()) {
            auto primaryKey = object->valueForKey(*destinationKey->name());
            auto item = String::format("%@ IN (SELECT \"%@\" FROM \"%@\" WHERE \"%@\" = %@)", column,
                toIntermediate->destinationAttribute()->columnName(), toDestination->entity()->externalName(),
                toDestination->sourceAttribute()->columnName(), valueTextOrNull(sqlStringForValue(primaryKey.get(), destinationKey.get())));
            // With a join clause an item is itself an AND, so it gets brackets before items are
            // combined by OR.
            if (joinClause)
                item = String::format("(%@)", item);
            if (!items.empty())
                items += qualifier.all() ? u" AND " : u" OR ";
            items += item->characters();
        }
    }
    return String::withCharacters(u"(" + items + u")");
}

// Walks the flattened path backwards, from the destination to the owner, nesting one subquery per
// step except the last. With two steps from A over M to D the result is D.k IN (SELECT t0.k from D
// as t0, M as t1 WHERE t0.k = t1.d AND t1.a = value), the value coming from valueDic.
Ref<String> OVSQLExpression::sqlStringForIntermediateQualifier(const OVIntermediateQualifier& qualifier)
{
    const auto& flattened = qualifier.relationship();
    auto definition = flattened ? flattened->definitionArray() : nullptr;
    if (!definition || definition->count() < 2 || !flattened->entity())
        throw InvalidArgumentException("intermediate qualifier needs a flattened relationship of two or more steps");
    std::vector<Ref<OVRelationship>> path;
    const OVEntity* current = flattened->entity();
    for (const auto& name : *definition) {
        auto step = current ? current->findRelationshipNamed(*as<String>(name.get())) : nullptr;
        if (!step)
            throw InternalInconsistencyException("Invalid path " + flattened->definition()->utf8() + " of an intermediate qualifier");
        // The loop below reads just the first join of each step, so a step with several would lose
        // conditions.
        if (step->joins().size() != 1)
            throw InternalInconsistencyException("Flattened relationships must not contain multi join relationships");
        path.push_back(step);
        current = step->destinationEntity();
    }
    const int count = static_cast<int>(path.size());
    std::u16string sql;
    for (int step = 0; step < count; ++step) {
        const auto& relationship = path[count - 1 - step];
        const OVJoin& join = *relationship->joins().front();
        const auto& destinationColumn = join.destinationAttribute()->columnName();
        // The owner's end needs no further table: alias t(count-1) was introduced by the previous
        // step, and its column is compared with the owner's key value directly.
        if (step == count - 1) {
            const auto& owner = join.sourceAttribute();
            auto value = valueTextOrNull(sqlStringForValue(qualifier.valueDic()->objectForKey(*owner->name()), owner.get()));
            sql += String::format(" AND t%d.%@ = %@", step, destinationColumn, value)->characters();
            break;
        }
        if (step == 0)
            sql += String::format("%@ IN", sqlStringForAttribute(*join.destinationAttribute()))->characters();
        else
            sql += String::format(" AND t%d.%@ IN", step, destinationColumn)->characters();
        // Alias numbers overlap on purpose: t(step+1) is this step's source table and becomes the
        // destination side of the next step.
        sql += String::format(" (SELECT t%d.%@ from %@ as t%d, %@ as t%d", step, destinationColumn,
            tableNameForEntity(*relationship->destinationEntity()), step, tableNameForEntity(*relationship->entity()), step + 1)->characters();
        sql += String::format(" WHERE t%d.%@ = t%d.%@", step, destinationColumn, step + 1, join.sourceAttribute()->columnName())->characters();
    }
    // Each step but the last left one SELECT open, so three steps close with two brackets.
    return String::withCharacters(sql + std::u16string(count - 1, u')'));
}

// Members that yield no condition are dropped, so they neither restrict an AND nor widen an OR; if
// none is left the answer is nil.
Ref<String> OVSQLExpression::joinedConditions(const Array& qualifiers, const char* separator)
{
    std::vector<Ref<String>> conditions;
    for (const auto& member : qualifiers)
        if (auto condition = whereClauseForQualifier(as<OVQualifier>(member.get())))
            conditions.push_back(condition);
    if (conditions.empty())
        return nullptr;
    // A single condition needs no brackets here, as there is no separator to protect.
    if (conditions.size() == 1)
        return conditions.front();
    // The outer brackets keep an OR whole inside an AND: A and (B OR C) must not become A AND B OR
    // C.
    std::u16string text = u"(";
    for (size_t index = 0; index < conditions.size(); ++index) {
        if (index > 0)
            text += String::withUTF8(separator)->characters();
        text += conditions[index]->characters();
    }
    return String::withCharacters(text + u")");
}

Ref<String> OVSQLExpression::sqlStringForConjoinedQualifiers(const Array& qualifiers) { return joinedConditions(qualifiers, " AND "); }

Ref<String> OVSQLExpression::sqlStringForDisjoinedQualifiers(const Array& qualifiers) { return joinedConditions(qualifiers, " OR "); }
