// The DELETE statements that the delete rules of an object's relationships demand, worked out on
// the database alone: each path of cascading relationships becomes nested sub-selects keyed by
// the starting object's own key values, so no dependent object is fetched.

#include "Entavo/SQL/OVSQLExpression.h"

#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierGeneration.h"
#include "Entavo/SQL/OVSQLNames.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <optional>

namespace {

// Keys are read as 64-bit values, so rows above 2^31 are found as well.
std::optional<long long> cascadeKeyValue(OVObject& object, const OVRelationship& firstRelationship)
{
    // The key is read from the source attribute of the path's first relationship, on the object
    // being deleted. Without such an attribute, or with a null value in it, there is no key to
    // match dependants by, and the caller skips the relationship.
    auto source = firstRelationship.sourceAttribute();
    if (!source || !source->name())
        return std::nullopt;
    auto value = object.valueForKey(*source->name());
    if (!value || Null::isNull(value.get()))
        return std::nullopt;
    if (auto* number = as<Number>(value.get()))
        return number->longLongValue();
    // A key that is not a Number goes through its text, so the string "42" becomes 42.
    return descriptionOf(value.get())->longLongValue();
}

const String& primaryKeyColumnOfDestination(const OVEntity& destination)
{
    auto primaryKey = destination.primaryKeyAttribute();
    if (!primaryKey || !primaryKey->columnName())
        throw InvalidArgumentException("entity " + (destination.name() ? destination.name()->utf8() : std::string("?"))
            + " at the end of a delete path has no primary-key column");
    return *primaryKey->columnName();
}

OVEntity& destinationOf(const OVRelationshipList& path)
{
    if (path.empty() || !path.back()->destinationEntity())
        throw InvalidArgumentException("a delete path needs relationships with a destination");
    return *path.back()->destinationEntity();
}

// The path condition with the brackets it leaves open closed.
std::u16string closedPathCondition(const OVRelationshipList& path, long long key)
{
    // whereClauseForPath nests sub-selects and reports how many brackets it left open. With two
    // open, "))" is appended; without this the condition could not be placed inside another
    // statement.
    int openBrackets = 0;
    std::u16string condition = whereClauseForPath(path, key, &openBrackets)->characters();
    return condition + std::u16string(static_cast<size_t>(openBrackets), u')');
}

void appendAll(Array::Elements& statements, const Array& more)
{
    statements.insert(statements.end(), more.begin(), more.end());
}

} // namespace

Ref<Array> OVSQLExpression::deleteStatementsForObject(OVObject& object, MutableDictionary& selectStatements, unsigned recursions,
    Ref<OVSQLExpression>* expression, const Class& expressionClass)
{
    return deleteStatementsForObject(object, {}, selectStatements, recursions, expression, expressionClass);
}

// Walks the relationships depth first. An empty path starts at the object's own entity, a longer
// one continues at the destination of its last step. No related object is loaded on the way: the
// path grows by one relationship per level, while the key still comes from the starting object.
Ref<Array> OVSQLExpression::deleteStatementsForObject(OVObject& object, const OVRelationshipList& path,
    MutableDictionary& selectStatements, unsigned recursions, Ref<OVSQLExpression>* expression, const Class& expressionClass)
{
    OVEntity* entity = path.empty() ? object.entity() : &destinationOf(path);
    if (!entity)
        throw InvalidArgumentException("an object without entity has no delete statements");
    if (expression)
        *expression = nullptr;
    Array::Elements statements;
    for (const auto& relationship : entity->allRelationshipsVisitChildren()) {
        if (relationship->isFlattened())
            continue;
        // Counted before the relationship is appended, so this is the number of earlier uses in
        // the path. For a relationship r from an entity to itself and recursions 0, the path r has
        // count 0 and is followed; r, r has count 1 and ends the walk, though its own deletes are
        // still added. Without this limit a cycle of cascading relationships would recurse
        // endlessly.
        auto occurrences = static_cast<unsigned>(std::count(path.begin(), path.end(), relationship));
        OVRelationshipList longerPath = path;
        longerPath.push_back(relationship);
        auto key = cascadeKeyValue(object, *longerPath.front());
        if (!key)
            continue;
        // Denial is decided from the rule and a non-null key alone, without asking the database
        // whether dependent rows exist. It also applies below the first level, and selects
        // gathered up to then remain in the dictionary.
        if (relationship->deleteRule() == OVRelationship::DeleteRuleDeny)
            throw InternalInconsistencyException(String::format("Deletion denied (%@::%@)", entity->name(), relationship->name()));
        if (relationship->deleteRule() != OVRelationship::DeleteRuleCascade)
            continue;
        // Built before the descent but appended after it. Deeper conditions select through the
        // rows of this path, so those rows must still exist when the deeper deletes run. For an
        // object A with cascades to B and on to C, the order is C, B, A.
        auto deletes = deleteStatementsForPath(longerPath, *key, expressionClass);
        auto select = selectStatementForPath(longerPath, *key, expressionClass);
        if (occurrences > recursions) {
            if (expression)
                *expression = select;
        } else {
            appendAll(statements, *deleteStatementsForObject(object, longerPath, selectStatements, recursions, expression, expressionClass));
        }
        appendAll(statements, *deletes);
        const String& destinationName = *destinationOf(longerPath).name();
        // Selects are grouped by destination entity name, so two paths that end at the same entity
        // add to one array.
        auto* selects = as<MutableArray>(selectStatements.objectForKey(destinationName));
        if (!selects) {
            auto created = MutableArray::array();
            selectStatements.setObjectForKey(created.get(), destinationName);
            selects = created.get();
        }
        selects->addObject(select.get());
    }
    // The object's own rows: those of its table entity and of its root entity's table, so that
    // no row of the object stays behind in the table of its class.
    if (path.empty()) {
        // Reached in the outermost call alone, once the dependants' statements are in the list.
        // Nested calls have a non-empty path and must not repeat the object's own delete.
        OVEntity* root = entity->rootEntity();
        appendAll(statements, *deleteStatementsWithQualifier(qualifierForObject(*root, &object).get(), entity, expressionClass));
    }
    return Array::withElements(std::move(statements));
}

Ref<Array> OVSQLExpression::deleteStatementsForPath(const OVRelationshipList& path, long long key, const Class& expressionClass)
{
    OVEntity& destination = destinationOf(path);
    OVEntity* root = destination.rootEntity();
    Array::Elements statements;
    // The rest of the entity hierarchy, from the root down, comes before the destination's own
    // delete. Those statements find their rows by a sub-select on the destination's table, so
    // emptying that table first would leave them nothing to match.
    appendAll(statements, *deleteStatementsForPath(path, destination, *root, key, expressionClass));
    auto own = expressionOfClass(expressionClass, &destination);
    own->prepareDeleteExpressionForPath(path, key);
    statements.push_back(own);
    return Array::withElements(std::move(statements));
}

Ref<Array> OVSQLExpression::deleteStatementsForPath(const OVRelationshipList& path, OVEntity& anchor, OVEntity& entity, long long key,
    const Class& expressionClass)
{
    Array::Elements statements;
    // Sub-entities come before their parent, and the anchor is passed over because the caller
    // appends its delete last. With root R and sub-entities D and S, and D as the destination, the
    // result is S, R and then D.
    for (const auto& sub : entity.subEntities())
        appendAll(statements, *deleteStatementsForPath(path, anchor, *sub, key, expressionClass));
    if (&entity != &anchor) {
        auto expression = expressionOfClass(expressionClass, &entity);
        expression->prepareDeleteExpressionForPath(path, key);
        statements.push_back(expression);
    }
    return Array::withElements(std::move(statements));
}

Ref<OVSQLExpression> OVSQLExpression::selectStatementForPath(const OVRelationshipList& path, long long key, const Class& expressionClass)
{
    auto expression = expressionOfClass(expressionClass, &destinationOf(path));
    expression->prepareSelectExpressionForPath(path, key);
    return expression;
}

void OVSQLExpression::prepareDeleteExpressionForPath(const OVRelationshipList& path, long long key)
{
    OVEntity& destination = destinationOf(path);
    auto condition = String::withCharacters(closedPathCondition(path, key));
    // An expression for the destination itself can apply the path condition to its table directly.
    // One for another entity of the hierarchy cannot, and matches by primary key instead.
    if (entity_.get() == &destination) {
        statement_ = String::format("DELETE FROM %@ WHERE %@", tableNameForEntity(destination), condition);
        return;
    }
    // The destination's primary-key column name serves on both sides of the comparison, so the
    // other table has to use the same name for its key.
    const String& primaryKeyColumn = primaryKeyColumnOfDestination(destination);
    auto subSelect = String::format("SELECT %@ FROM %@ WHERE %@", String::withCharacters(quotedSQLName(primaryKeyColumn)),
        tableNameForEntity(destination), condition);
    statement_ = String::format("DELETE FROM %@ WHERE %@ in (%@)", tableListWithRootEntity(*entity_), &primaryKeyColumn, subSelect);
}

void OVSQLExpression::prepareSelectExpressionForPath(const OVRelationshipList& path, long long key)
{
    OVEntity& destination = destinationOf(path);
    // Uses the same condition as the delete for this path, and so has to run before the deletes to
    // find the keys of the rows they remove.
    statement_ = String::format("SELECT %@ FROM %@ WHERE %@",
        String::withCharacters(quotedSQLName(primaryKeyColumnOfDestination(destination))), tableListWithRootEntity(*entity_),
        String::withCharacters(closedPathCondition(path, key)));
}
