/*
 * Builds the SELECT, aggregate, INSERT, UPDATE and DELETE statements of an expression from fetch
 * specifications, rows and qualifiers. The prepare methods collect their pieces in shared members
 * (list string, value string, where clause, order by text, select records) and put the finished
 * text into statement_. Those members are appended to, so a prepare method expects a fresh
 * expression, which the static functions obtain from expressionOfClass for each statement. Selects
 * over several tables raise useAliases_ while they render names and lower it afterwards; plain
 * selects and row changes leave it alone. Joins and the FROM list come after the select list, sort
 * keys and condition.
 */
#include "Entavo/SQL/OVSQLExpression.h"

#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/SRSortOrderingEntavoExtension.h"
#include "Platform/Core/Runtime/Exception.h"

namespace {

// The keyword depends on whether the text is still empty, so the text must hold conditions and
// nothing else: J and then W give " WHERE J AND W". Null or empty conditions leave it untouched,
// and conditions go in as they are, without added brackets.
void appendCondition(std::u16string& text, const String* condition)
{
    if (!condition || condition->length() == 0)
        return;
    text += text.empty() ? u" WHERE " : u" AND ";
    text += condition->characters();
}

} // namespace

Ref<String> OVSQLExpression::whereClauseWithClassIdCondition(const OVFetchSpecification& fetchSpecification)
{
    auto qualifier = fetchSpecification.qualifier();
    const auto& classIdQualifier = fetchSpecification.classIdQualifier();
    auto classIdCondition = classIdQualifier ? whereClauseForQualifier(classIdQualifier.get()) : nullptr;
    // Without a class id qualifier, or when it renders to nothing, the fetch qualifier stands
    // alone; it may be null.
    if (!classIdCondition)
        return whereClauseForQualifier(qualifier.get());
    // Alone, the class id condition keeps its index: a class of few rows in a large shared table.
    Array::Elements parts{OVSQLQualifier::qualifierWithSQL(qualifier ? *sqlStringForClassIdCondition(classIdCondition) : *classIdCondition)};
    // The parts of an AND are taken over one by one, so a AND b becomes class id, a, b in one flat
    // conjunction instead of a nested one. Another kind of qualifier, such as an OR, stays one
    // part.
    if (auto* conjunction = dynamic_cast<const OVAndQualifier*>(qualifier.get()))
        parts.insert(parts.end(), conjunction->qualifiers()->begin(), conjunction->qualifiers()->end());
    else if (qualifier)
        parts.push_back(qualifier);
    // The class id condition was already rendered to SQL and is wrapped as a SQL qualifier, so it
    // can pass through the same rendering as the rest. Without a fetch qualifier the conjunction
    // has this single part.
    return whereClauseForQualifier(OVAndQualifier::qualifierWithQualifierArray(*Array::withElements(std::move(parts))).get());
}

// The join condition comes before the where clause, and the order by clause must bring its own
// keyword. Columns A, table T, join J, condition W and "ORDER BY A ASC" give "SELECT A FROM T
// WHERE J AND W ORDER BY A ASC;".
Ref<String> OVSQLExpression::assembleSelectStatement(bool, const String& columnList, const String& tableList,
    const String* whereClause, const String* joinClause, const String* orderByClause)
{
    std::u16string conditions;
    appendCondition(conditions, joinClause);
    appendCondition(conditions, whereClause);
    std::u16string text = u"SELECT " + columnList.characters() + u" FROM " + tableList.characters() + conditions;
    if (orderByClause && orderByClause->length())
        text += u" " + orderByClause->characters();
    return String::withCharacters(text + u";");
}

// Sort columns are also appended to the select list. Call this after the attributes have been
// added, so that the sort columns follow them and the attributes keep their positions.
void OVSQLExpression::addSortOrderings(const Array& sortOrderings, bool skipUnselectable)
{
    std::u16string orderItems;
    for (const auto& element : sortOrderings) {
        auto* ordering = as<SRSortOrdering>(element.get());
        if (!ordering)
            continue;
        const String& key = *ordering->key();
        // With the flag set, an ordering that cannot be expressed as a column is dropped silently:
        // one that refers to a TX object, names no known attribute or names an attribute without
        // column. Without it the key goes straight on to rendering.
        if (skipUnselectable) {
            auto attribute = entity_->findAttributeNamed(key, true);
            if (doesReferenceTXObject(*ordering) || !attribute || !attribute->columnName())
                continue;
        }
        // The last dot separates the relationship path from the attribute: for "a.b.name" the path
        // is "a.b". Its branch is set before the column is rendered.
        Range lastPoint = key.rangeOfString(*"."_s, BackwardsSearch);
        if (lastPoint.location != NotFound)
            branchIndex_ = indexForRelationshipPath(*key.substringToIndex(lastPoint.location));
        auto column = sqlStringForAttributeNamed(key);
        if (!orderItems.empty())
            orderItems += u", ";
        orderItems += column->characters() + (ordering->ascending() ? u" ASC" : u" DESC");
        appendItemToListString(*column);
    }
    // Back to -1, so the branch of the last dotted key does not carry over into the where clause,
    // which the callers render next.
    branchIndex_ = -1;
    // Without a usable ordering the member is left as it was; an empty one makes
    // assembleSelectStatement leave out the clause.
    if (!orderItems.empty())
        orderByString_ = u"ORDER BY " + orderItems;
}

// Selects the given attributes instead of those of the entity. It takes the fetch qualifier
// without the class id condition and does not filter the sort orderings, unlike
// prepareSelectCommon.
void OVSQLExpression::prepareSelectExpressionWithAttributes(const OVAttributeList& attributes, bool lock,
    const OVFetchSpecification& fetchSpecification)
{
    ++useAliases_;
    registerEntityWithSuper(*entity_);
    // The record notes which stretch of the select list belongs to which attributes. Three
    // attributes starting at 0 give length 3; sort columns appended later are not counted.
    OVSelectListRecord record;
    record.attributes = attributes;
    record.entity = entity_.get();
    record.location = startIndexForNextAttributes();
    record.length = attributes.size();
    records_.push_back(std::move(record));
    for (const auto& attribute : attributes)
        addSelectListAttribute(*attribute);
    addSortOrderings(*fetchSpecification.sortOrderings(), false);
    auto qualifier = fetchSpecification.qualifier();
    whereClauseString_ = whereClauseForQualifier(qualifier.get());
    // Dotted sort keys ask for relationship branches while they are rendered, so the joins and the
    // FROM list are built after them. joinExpression also has to run before joinClauseString is
    // read.
    joinExpression();
    auto tableList = tableListWithRootEntity(*entity_);
    statement_ = assembleSelectStatement(lock, *listString(), *tableList, whereClauseString_.get(), joinClauseString().get(),
        String::withCharacters(orderByString_).get());
    --useAliases_;
}

// The flag has to reach both the registration of the entity and its select list, so that the two
// agree on whether the TX object takes part.
void OVSQLExpression::prepareSelectCommon(const OVFetchSpecification& fetchSpecification, bool suppressTXObject)
{
    ++useAliases_;
    registerEntityWithSuper(*entity_, suppressTXObject);
    addSelectListAttributesForEntity(*entity_, nullptr, -1, nullptr, suppressTXObject);

    // Orderings that cannot be selected are skipped here, so a fetch with such a sort key still
    // gives a statement, without that key.
    addSortOrderings(*fetchSpecification.sortOrderings(), true);
    whereClauseString_ = whereClauseWithClassIdCondition(fetchSpecification);
    joinExpression();
    auto tableList = tableListWithRootEntity(*entity_);
    statement_ = assembleSelectStatement(false, *listString(), *tableList, whereClauseString_.get(), joinClauseString().get(),
        String::withCharacters(orderByString_).get());
    --useAliases_;
}

void OVSQLExpression::prepareSelectExpressionWithFetchSpecification(const OVFetchSpecification& fetchSpecification)
{
    prepareSelectCommon(fetchSpecification, false);
}

void OVSQLExpression::prepareSelectExpressionWithoutTXObjectJoinWithFetchSpecification(const OVFetchSpecification& fetchSpecification)
{
    prepareSelectCommon(fetchSpecification, true);
}

// Reads from a single table: no aliases, joins or order by, and no class id condition. The table
// comes from tableOwner, while the record and the black list belong to the expression's own
// entity.
void OVSQLExpression::preparePlainSelect(const OVFetchSpecification& fetchSpecification, const OVEntity& tableOwner,
    const OVAttributeList& attributes)
{
    OVSelectListRecord record;
    const auto& blackList = entity_->selectBlackList();
    // An attribute without a name cannot be looked up in the black list and is kept.
    for (const auto& attribute : attributes)
        if (!blackList || !attribute->name() || !blackList->containsObject(attribute->name().get()))
            record.attributes.push_back(attribute);
    record.entity = entity_.get();
    record.location = startIndexForNextAttributes();
    // The length is taken after filtering, so it matches the columns appended below: five
    // attributes with one on the black list give 4.
    record.length = record.attributes.size();
    for (const auto& attribute : record.attributes)
        appendItemToListString(*sqlStringForAttribute(*attribute));
    // The record is moved from here, so the loop over its attributes has to come first.
    records_.push_back(std::move(record));
    auto qualifier = fetchSpecification.qualifier();
    whereClauseString_ = whereClauseForQualifier(qualifier.get());
    statement_ = assembleSelectStatement(false, *listString(), *tableNameForEntity(tableOwner), whereClauseString_.get(), nullptr, nullptr);
}

// Needs an entity with a root entity: both the table and the attributes are taken from the root.
void OVSQLExpression::prepareSelectExpressionAWithFetchSpecification(const OVFetchSpecification& fetchSpecification)
{
    OVEntity* root = entity_->rootEntity();
    preparePlainSelect(fetchSpecification, *root, root->concreteAttributes());
}

void OVSQLExpression::prepareSelectExpressionBWithFetchSpecification(const OVFetchSpecification& fetchSpecification)
{
    // An entity without a table entity supplies the attributes itself. The table name comes from
    // the expression's entity in both cases.
    OVEntity* tableEntity = entity_->tableEntity() ? entity_->tableEntity() : entity_.get();
    preparePlainSelect(fetchSpecification, *entity_, tableEntity->createTableAttributes());
}

// Takes the function as finished SQL text, so a column inside it must already be rendered with its
// alias. The statement selects this text alone, not the list string, and sort orderings play no
// part.
void OVSQLExpression::prepareAggregate(const OVFetchSpecification& fetchSpecification, const String& function)
{
    ++useAliases_;
    registerEntityWithSuper(*entity_);
    addSelectListAttributesForEntity(*entity_, nullptr, -1, nullptr);
    whereClauseString_ = whereClauseWithClassIdCondition(fetchSpecification);
    joinExpression();
    std::u16string text = u"SELECT " + function.characters() + u" FROM " + tableListWithRootEntity(*entity_)->characters();
    // Conditions are gathered apart from the statement text, because appendCondition writes WHERE
    // only into an empty string.
    std::u16string conditions;
    appendCondition(conditions, joinClauseString().get());
    appendCondition(conditions, whereClauseString_.get());
    statement_ = String::withCharacters(text + conditions + u";");
    --useAliases_;
}

void OVSQLExpression::prepareCountExpressionWithFetchSpecification(const OVFetchSpecification& fetchSpecification)
{
    prepareAggregate(fetchSpecification, *"COUNT(*)"_s);
}

namespace {

// A misspelled key ends here with the entity and key in the message, before any SQL is rendered.
Ref<OVAttribute> aggregateAttribute(const OVEntity& entity, const String& key)
{
    auto attribute = entity.findAttributeNamed(key);
    if (!attribute)
        throw InternalInconsistencyException(String::format("%@ has not attribute %@", entity.name(), &key));
    return attribute;
}

} // namespace

// MIN and MAX both name the aliased column: the FROM list always carries aliases, and a bare
// column would be ambiguous when an inherited table has a column of the same name.
void OVSQLExpression::prepareMinExpressionForKey(const String& key, const OVFetchSpecification& fetchSpecification)
{
    auto attribute = aggregateAttribute(*entity_, key);
    // The entity is registered and aliases are on before the column is rendered. The counter is
    // lowered again at once, since prepareAggregate raises it for itself.
    ++useAliases_;
    registerEntityWithSuper(*entity_);
    auto column = sqlStringForAttribute(*attribute);
    --useAliases_;
    prepareAggregate(fetchSpecification, *String::format("MIN(%@)", column));
}

void OVSQLExpression::prepareMaxExpressionForKey(const String& key, const OVFetchSpecification& fetchSpecification)
{
    auto attribute = aggregateAttribute(*entity_, key);
    ++useAliases_;
    registerEntityWithSuper(*entity_);
    auto column = sqlStringForAttribute(*attribute);
    --useAliases_;
    prepareAggregate(fetchSpecification, *String::format("MAX(%@)", column));
}

// Column names and values are collected in the same pass over the row, so the two lists match
// position by position whatever order the dictionary yields. A key that is no string, or has no
// attribute or column, is skipped in both lists; an update throws for an unknown key.
void OVSQLExpression::prepareInsertExpressionWithRow(const Dictionary& row)
{
    for (const auto& [key, value] : row) {
        auto* name = as<String>(key.get());
        auto attribute = name ? entity_->findAttributeNamed(*name) : nullptr;
        if (!attribute || !attribute->columnName())
            continue;
        appendItemToListString(*sqlStringForAttribute(*attribute));
        auto valueText = valueTextOrNull(sqlStringForValue(value.get(), attribute.get()));
        auto& values = valueString_;
        if (!values.empty())
            values += u", ";
        // The write format of the attribute is applied to the finished value text, not to the
        // value itself.
        values += formatSQLString(valueText.get(), attribute->writeFormat().get())->characters();
    }
    auto tableName = tableNameForEntity(*entity_);
    if (listString_.empty())
        statement_ = String::format("INSERT INTO %@ VALUES (%@);", tableName, String::withCharacters(valueString_));
    else
        statement_ = String::format("INSERT INTO %@ (%@) VALUES (%@);", tableName, listString(), String::withCharacters(valueString_));
}

// UPDATE and DELETE refuse a qualifier without condition: the statement would touch every row.
Ref<String> OVSQLExpression::singleTableCondition(OVQualifier& qualifier)
{
    // The condition is rendered for one table without raising useAliases_, as UPDATE and DELETE
    // name their table plainly. It is also stored in whereClauseString_, so the member and the
    // statement hold the same text.
    auto condition = whereClauseForQualifier(&qualifier);
    if (!condition || condition->length() == 0)
        throw InvalidArgumentException("qualifier " + descriptionOf(&qualifier)->utf8() + " gives no SQL condition for "
            + entity_->name()->utf8());
    whereClauseString_ = condition;
    return condition;
}

void OVSQLExpression::prepareUpdateExpressionWithRow(const Dictionary& row, OVQualifier& qualifier)
{
    for (const auto& [key, value] : row) {
        auto* name = as<String>(key.get());
        auto attribute = name ? entity_->findAttributeNamed(*name) : nullptr;
        // An unknown key, or one that is no string, stops the update before a statement is set; an
        // attribute without column is merely passed over.
        if (!attribute)
            throw InternalInconsistencyException(String::format("%@ has not attribute %@", entity_->name(), key));
        if (!attribute->columnName())
            continue;
        auto valueText = valueTextOrNull(sqlStringForValue(value.get(), attribute.get()));
        appendItemToListString(*String::format("%@ = %@", sqlStringForAttribute(*attribute),
            formatSQLString(valueText.get(), attribute->writeFormat().get())));
    }
    // Assignments are rendered before the condition, the order in which both stand in the
    // statement. A qualifier without condition throws here, and statement_ is not assigned.
    auto condition = singleTableCondition(qualifier);
    statement_ = String::format("UPDATE %@ SET %@ WHERE %@;", tableNameForEntity(*entity_), listString(), condition);
}

void OVSQLExpression::prepareDeleteExpressionForQualifier(OVQualifier& qualifier)
{
    auto condition = singleTableCondition(qualifier);
    statement_ = String::format("DELETE FROM %@ WHERE %@", tableNameForEntity(*entity_), condition);
}

Ref<OVSQLExpression> OVSQLExpression::insertStatementForRow(const Dictionary* row, OVEntity* entity, const Class& expressionClass)
{
    if (!entity)
        throw InvalidArgumentException("entity must not be nil!");
    auto expression = expressionOfClass(expressionClass, entity);
    // A null row counts as an empty one, while updateStatementForRow refuses it.
    expression->prepareInsertExpressionWithRow(row ? *row : *Dictionary::dictionary());
    return expression;
}

Ref<OVSQLExpression> OVSQLExpression::updateStatementForRow(const Dictionary* row, OVQualifier* qualifier, OVEntity* entity,
    const Class& expressionClass)
{
    if (!row || !qualifier)
        throw InvalidArgumentException("row and qualifier must not be nil!");
    if (!entity)
        throw InvalidArgumentException("entity must not be nil!");
    auto expression = expressionOfClass(expressionClass, entity);
    expression->prepareUpdateExpressionWithRow(*row, *qualifier);
    return expression;
}

Ref<OVSQLExpression> OVSQLExpression::deleteStatementWithQualifier(OVQualifier* qualifier, OVEntity* entity,
    const Class& expressionClass)
{
    if (!qualifier)
        throw InvalidArgumentException("qualifier must not be nil!");
    if (!entity)
        throw InvalidArgumentException("entity must not be nil!");
    auto expression = expressionOfClass(expressionClass, entity);
    expression->prepareDeleteExpressionForQualifier(*qualifier);
    return expression;
}

// An entity whose rows are spread over its own table and that of its root needs a delete for each.
// The same qualifier is rendered against both entities, so it has to give a condition in both;
// otherwise an exception leaves the caller without any statement.
Ref<Array> OVSQLExpression::deleteStatementsWithQualifier(OVQualifier* qualifier, OVEntity* entity, const Class& expressionClass)
{
    if (!entity)
        throw InvalidArgumentException("entity must not be nil!");
    OVEntity* tableEntity = entity->tableEntity();
    // Without a table entity the given entity is the one table to delete from. A null qualifier is
    // caught in deleteStatementWithQualifier.
    if (!tableEntity)
        return Array::withObjects({deleteStatementWithQualifier(qualifier, entity, expressionClass)});
    Array::Elements statements{deleteStatementWithQualifier(qualifier, tableEntity, expressionClass)};
    OVEntity* root = tableEntity->rootEntity();
    // The table entity's statement comes first and the root's second. When the table entity is its
    // own root, one statement is enough and a duplicate delete is avoided.
    if (root && root != tableEntity)
        statements.push_back(deleteStatementWithQualifier(qualifier, root, expressionClass));
    return Array::withElements(std::move(statements));
}
