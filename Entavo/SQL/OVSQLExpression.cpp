/*
 * Gathers the parts of one SQL statement in string buffers and keeps the table aliases those parts
 * share. Registering a table draws an alias from a common counter and stores it in the current
 * branch; the FROM list and the join conditions are later written from the branches. Registration
 * therefore comes first, and tableListWithRootEntity and joinExpression follow once no more tables
 * will be added, because both read the branches as they stand. Several database-dependent hooks
 * log their own name here and return null, so code that uses their results must expect null.
 */
#include "Entavo/SQL/OVSQLExpression.h"

#include "Baserik/Logging/SRDebugger.h"
#include "Entavo/Model/OVJoin.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/SQL/OVSQLNames.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <cmath>

DEFINE_CLASS(OVSQLExpression, Object, c.keyAccessor("statement", &OVSQLExpression::statement););

namespace {

// The separator depends on the text gathered so far, not on a count: "a" then "b" gives "a, b",
// while an empty first item leaves the list empty and the next item gets no comma.
void appendToList(std::u16string& list, const String& item)
{
    if (!list.empty())
        list += u", ";
    list += item.characters();
}

Ref<Array> aliasArray(const std::vector<std::u16string>& aliases)
{
    Array::Elements elements;
    for (const auto& alias : aliases)
        elements.push_back(String::withCharacters(alias));
    return Array::withElements(std::move(elements));
}

} // namespace

OVSQLExpression::OVSQLExpression(OVEntity* entity) : entity_(entity) {}

Ref<OVSQLExpression> OVSQLExpression::expressionOfClass(const Class& expressionClass, OVEntity* entity)
{
    // Both tests come before createInstance, so a class of another kind or without a factory ends
    // in the exception and the cast result below can be used without a null test.
    if (!expressionClass.isSubclassOf(staticClass()) || !expressionClass.hasFactory())
        throw InvalidArgumentException(expressionClass.name() + " makes no SQL expressions");
    auto expression = as<OVSQLExpression>(expressionClass.createInstance());
    // The factory takes no arguments, so the entity has to be set after creation.
    expression->entity_ = entity;
    return expression;
}

Ref<String> OVSQLExpression::valueTextOrNull(Ref<String> text)
{
    return text ? text : "NULL"_s;
}

Ref<OVSQLExpression> OVSQLExpression::expressionForString(const String& statement)
{
    auto expression = make<OVSQLExpression>();
    expression->setStatement(&statement);
    return expression;
}

// Null clears the statement. Otherwise the string is rebuilt from its characters, which matters to
// addBoundRowOf: that method compares the string objects, not their text.
void OVSQLExpression::setStatement(const String* statement)
{
    statement_ = statement ? String::withCharacters(statement->characters()) : nullptr;
}

Ref<String> OVSQLExpression::listString() const { return String::withCharacters(listString_); }
Ref<String> OVSQLExpression::joinClauseString() const { return String::withCharacters(joinClauseString_); }

bool OVSQLExpression::addBoundRowOf(const OVSQLExpression& row)
{
    const size_t count = row.boundValueCount();
    // startBoundRow stands last because it changes this expression; when an earlier test fails,
    // nothing has been started. The test of statement_ is needed as two expressions without a
    // statement would otherwise compare as sharing one.
    if (&row.objectClass() != &objectClass() || !statement_ || row.statement_.get() != statement_.get() || !startBoundRow(count))
        return false;
    // The count was read before the new row was started and must equal the number of values added
    // here, since startBoundRow was promised exactly that many.
    for (size_t index = 0; index < count; ++index) {
        const auto [value, attribute] = row.boundValue(index);
        addBoundValue(const_cast<Object*>(value), const_cast<OVAttribute*>(attribute));
    }
    return true;
}

// Equality rests on the statement alone; the entity, the branches and values bound by an adaptor
// play no part. Two expressions that differ just in bound values are therefore equal.
bool OVSQLExpression::isEqual(const Object* other) const
{
    auto* expression = dynamic_cast<const OVSQLExpression*>(other);
    return expression && ::isEqual(statement_, expression->statement_);
}

// Uses the same field as isEqual, so the two agree. The hash changes with setStatement, so an
// expression that serves as a key in a hashed collection must keep its statement.
size_t OVSQLExpression::hash() const { return statement_ ? statement_->hash() : 0; }

Ref<String> OVSQLExpression::description() const { return statement_ ? statement_ : "<no statement>"_s; }

void OVSQLExpression::appendItemToListString(const String& item) { appendToList(listString_, item); }

void OVSQLExpression::appendItem(const String& item, MutableString& list) { appendToList(list.mutableCharacters(), item); }

Ref<String> OVSQLExpression::formatSQLString(const String* sqlString, const String* format)
{
    // Without a format the caller gets the very object it passed in, not a copy.
    if (!format)
        return sqlString ? Ref<String>(const_cast<String*>(sqlString)) : nullptr;
    const auto& characters = format->characters();
    size_t position = characters.find(u"%P");
    // With a null text the format comes back with its "%P" still in place.
    if (position == std::u16string::npos || !sqlString)
        return String::withCharacters(characters);
    std::u16string result = characters;
    // Replaces the two characters of "%P": the text "t0.name" in the format "UPPER(%P)" gives
    // "UPPER(t0.name)". A second "%P" stays as it is.
    result.replace(position, 2, sqlString->characters());
    return String::withCharacters(std::move(result));
}

// Logs instead of raising, so a hook that an adaptor leaves out does not stop the caller. The null
// return lets hooks that answer a string return this call directly.
Ref<String> OVSQLExpression::hookNotOverwritten(const char* selector) const
{
    SRDebugger::shared().log(*String::format("%@: %@ should be overwritten in subclasses!", String::withUTF8(className()),
        String::withUTF8(selector)));
    return nullptr;
}

// Turns O'Brien into 'O''Brien'. Characters other than the single quote are copied unchanged. The
// reserved length covers the two outer quotes; doubled quotes inside may make the string grow
// further.
Ref<String> OVSQLExpression::sqlLiteralForString(const String& text)
{
    std::u16string literal;
    literal.reserve(text.length() + 2);
    literal += u'\'';
    for (char16_t character : text.characters()) {
        if (character == u'\'')
            literal += u'\'';
        literal += character;
    }
    literal += u'\'';
    return String::withCharacters(std::move(literal));
}

Ref<String> OVSQLExpression::formatValue(Object* value, OVAttribute*)
{
    // Null is returned rather than the word NULL so that the caller can choose: valueTextOrNull
    // makes it NULL, whereas a condition needs a test for NULL instead.
    if (!value || Null::isNull(value))
        return nullptr;
    if (auto* text = as<String>(value))
        return sqlLiteralForString(*text);
    if (auto* number = as<Number>(value)) {
        // The test must precede description(), whose text for infinity or NaN would otherwise go
        // into the statement as if it were a number.
        if (!std::isfinite(number->doubleValue()))
            throw InvalidArgumentException("no SQL literal for the number " + number->description()->utf8());
        return number->description();
    }
    return hookNotOverwritten("formatValue:forAttribute:");
}

Ref<String> OVSQLExpression::columnTypeStringForAttribute(const OVAttribute&)
{
    return hookNotOverwritten("columnTypeStringForAttribute:");
}

Ref<String> OVSQLExpression::allowsNullClauseForConstraint(bool) { return hookNotOverwritten("allowsNullClauseForConstraint:"); }

Ref<OVSQLExpression> OVSQLExpression::selectStatementForPrimaryKey(const OVEntity&)
{
    hookNotOverwritten("selectStatementForPrimaryKey:");
    return nullptr;
}

Ref<OVSQLExpression> OVSQLExpression::fixStatementForPrimaryKeyCounter(const OVEntity&)
{
    hookNotOverwritten("fixStatementForPrimaryKeyCounter:");
    return nullptr;
}

Ref<Array> OVSQLExpression::statementsToUpdateSchema(const String*, const OVModel&, OVDatabaseChannel*, bool, bool)
{
    hookNotOverwritten("statementsToUpdateSchema:forModel:databaseChannel:allowDestruction:setMetaPrivileges:");
    return nullptr;
}

// Works on the default schema and passes setMetaPrivileges as true; the caller decides just about
// destruction.
Ref<Array> OVSQLExpression::statementsToUpdateSchemaForModel(const OVModel& model, OVDatabaseChannel* channel, bool allowDestruction)
{
    return statementsToUpdateSchema(nullptr, model, channel, allowDestruction, true);
}

// Passes allowDestruction as true, which the name does not tell. A caller that must keep existing
// structures has to use statementsToUpdateSchema with its own flag.
Ref<Array> OVSQLExpression::statementsToUpdateSchemaForModelDatabaseChannelSetMetaPrivileges(const String* schema,
    const OVModel& model, OVDatabaseChannel* channel, bool setMetaPrivileges)
{
    return statementsToUpdateSchema(schema, model, channel, true, setMetaPrivileges);
}

Ref<Array> OVSQLExpression::statementsToDestroyConstraintsForModel(const OVModel&, OVDatabaseChannel*)
{
    hookNotOverwritten("statementsToDestroyConstraintsForModel:databaseChannel:");
    return nullptr;
}

Ref<Array> OVSQLExpression::statementsToUpdateConstraintsForModel(const OVModel&, OVDatabaseChannel*)
{
    hookNotOverwritten("statementsToUpdateConstraintsForModel:databaseChannel:");
    return nullptr;
}

// An empty array without a log entry: having no views to create is a valid answer, unlike a hook
// that was left out.
Ref<Array> OVSQLExpression::createViewStatementsForEntity(const OVEntity&) { return Array::array(); }

// With the type "INTEGER" and the null clause "NOT NULL" the result is the quoted column followed
// by " INTEGER NOT NULL". A null type, or a null or empty null clause, is left out together with
// its leading space.
Ref<String> OVSQLExpression::createClauseForAttribute(const OVAttribute& attribute)
{
    if (!attribute.columnName())
        throw InternalInconsistencyException("attribute " + (attribute.name() ? attribute.name()->utf8() : std::string("?")) + " has no column");
    std::u16string clause = quotedSQLName(*attribute.columnName());
    if (auto type = columnTypeStringForAttribute(attribute))
        clause += u" " + type->characters();
    auto nullClause = allowsNullClauseForConstraint(attribute.allowsNull());
    if (nullClause && nullClause->length())
        clause += u" " + nullClause->characters();
    return String::withCharacters(std::move(clause));
}

// Writes into the same buffer as appendItemToListString, so column definitions and other list
// items in one expression end up in one list.
void OVSQLExpression::addCreateClauseForAttribute(const OVAttribute& attribute)
{
    appendToList(listString_, *createClauseForAttribute(attribute));
}

Ref<String> OVSQLExpression::fullyQualifiedNameForTable(const String& name, const String* schema)
{
    // The leading :: selects the free function; without it the method would call itself without
    // end.
    return ::fullyQualifiedNameForTable(name, schema);
}

Ref<String> OVSQLExpression::joinClauseForBranchIndex(int) { return nullptr; }

// The join semantic is ignored here, so joins of different semantics get the same equality, such
// as "t0.owner_id = t1.id". An adaptor that overrides this receives the relationship's semantic,
// or 0 for a join between child and parent tables.
Ref<String> OVSQLExpression::assembleJoinClause(const String& leftName, const String& rightName, int)
{
    return String::format("%@ = %@", &leftName, &rightName);
}

Ref<String> OVSQLExpression::tableNameForEntity(const OVEntity& entity)
{
    const auto& externalName = entity.externalName();
    // Raises instead of returning null because the callers dereference the table name without a
    // test.
    if (!externalName)
        throw InternalInconsistencyException("entity " + (entity.name() ? entity.name()->utf8() : std::string("?")) + " has no table name");
    return fullyQualifiedNameForTable(*externalName, nullptr);
}

// Branches and aliases.

void OVSQLExpression::newBranch() { branches_.emplace_back(); }

// Picks the branch set by setBranchIndex when that index exists, otherwise the newest; the initial
// -1 thus means the newest. The reference points into a vector, so it must not be used after
// newBranch, which may move the branches.
OVSQLExpression::Branch& OVSQLExpression::currentBranch()
{
    if (branches_.empty())
        newBranch();
    if (branchIndex_ >= 0 && branchIndex_ < static_cast<int>(branches_.size()))
        return branches_[branchIndex_];
    return branches_.back();
}

// The pointer leads into branch.tables and is good until another table is added to that branch.
OVSQLExpression::TableAliases* OVSQLExpression::findTable(Branch& branch, const std::u16string& tableName)
{
    for (auto& table : branch.tables)
        if (table.tableName == tableName)
            return &table;
    return nullptr;
}

// The counter runs on across branches and is not reset by a new one, so an alias stands for one
// table occurrence in the whole statement.
std::u16string OVSQLExpression::nextAlias()
{
    return String::format("t%d", aliasCounter_++)->characters();
}

// Looks in the current branch alone: a table known as t0 in the first branch gets a fresh alias,
// say t3, in a second one. A table already present keeps its alias, uses up no number and yields
// false.
bool OVSQLExpression::registerTableName(const String& tableName)
{
    Branch& branch = currentBranch();
    if (findTable(branch, tableName.characters()))
        return false;
    branch.tables.push_back({tableName.characters(), {nextAlias()}});
    return true;
}

// If a table holds t0, an unforced call returns t0 again, while a forced one adds, say, t1 and
// returns that; later unforced calls still return t0. Forcing has no effect on a table new to the
// branch, which gets its first alias either way.
Ref<String> OVSQLExpression::registerEntity(const OVEntity& entity, bool forceNewAlias)
{
    auto tableName = tableNameForEntity(entity);
    TableAliases* table = forceNewAlias ? findTable(currentBranch(), tableName->characters()) : nullptr;
    if (!table) {
        registerTableName(*tableName);
        return aliasForTableName(*tableName);
    }
    table->aliases.push_back(nextAlias());
    return String::withCharacters(table->aliases.back());
}

// A table with several aliases answers its first: the entity's own rows. The further aliases
// belong to relationship paths and are looked up by path.
Ref<String> OVSQLExpression::aliasForTableName(const String& tableName)
{
    if (branchIndex_ >= 0 && branchIndex_ < static_cast<int>(branches_.size()))
        if (auto* table = findTable(branches_[branchIndex_], tableName.characters()))
            return String::withCharacters(table->aliases.front());
    // Falls back to the branches from newest to oldest, so a table registered in an earlier branch
    // is still found. Null means that no branch has it.
    for (auto branch = branches_.rbegin(); branch != branches_.rend(); ++branch)
        if (auto* table = findTable(*branch, tableName.characters()))
            return String::withCharacters(table->aliases.front());
    return nullptr;
}

Ref<String> OVSQLExpression::aliasForEntity(const OVEntity& entity) { return aliasForTableName(*tableNameForEntity(entity)); }

// Has no fallback to other branches, and with the aliases t0 and t2 it answers t2 where the
// overload without an index answers t0.
Ref<String> OVSQLExpression::aliasForTableName(const String& tableName, int branchIndex)
{
    if (branchIndex < 0 || branchIndex >= static_cast<int>(branches_.size()))
        return nullptr;
    auto* table = findTable(branches_[branchIndex], tableName.characters());
    if (!table)
        return nullptr;
    if (table->aliases.size() > 1)
        SRDebugger::shared().log(*String::format("### Warning: multiple aliases for %@ --> (%@)", &tableName,
            aliasArray(table->aliases)->componentsJoinedByString(*", "_s)));
    return String::withCharacters(table->aliases.back());
}

Ref<String> OVSQLExpression::aliasForEntity(const OVEntity& entity, int branchIndex)
{
    return aliasForTableName(*tableNameForEntity(entity), branchIndex);
}

Ref<Dictionary> OVSQLExpression::aliasToTableNameDic() const
{
    auto dictionary = MutableDictionary::dictionary();
    // Aliases are unique over the branches, so no entry overwrites another, even when one table
    // occurs in several branches.
    for (const auto& branch : branches_)
        for (const auto& table : branch.tables)
            for (const auto& alias : table.aliases)
                dictionary->setObjectForKey(String::withCharacters(table.tableName).get(), *String::withCharacters(alias));
    return dictionary;
}

// Cannot be const, because currentBranch opens a first branch when there is none.
Ref<Dictionary> OVSQLExpression::aliasesByTableNameDic()
{
    auto dictionary = MutableDictionary::dictionary();
    for (const auto& table : currentBranch().tables) {
        Ref<Object> aliases = table.aliases.size() == 1 ? Ref<Object>(String::withCharacters(table.aliases.front())) : Ref<Object>(aliasArray(table.aliases));
        dictionary->setObjectForKey(aliases.get(), *String::withCharacters(table.tableName));
    }
    return dictionary;
}

Ref<Dictionary> OVSQLExpression::aliasesByRelationshipPath()
{
    auto dictionary = MutableDictionary::dictionary();
    for (const auto& [path, alias] : currentBranch().aliasesByRelationshipPath)
        dictionary->setObjectForKey(String::withCharacters(alias).get(), *String::withCharacters(path));
    return dictionary;
}

std::vector<OVEntity*> OVSQLExpression::inheritanceSet() const
{
    return branches_.empty() ? std::vector<OVEntity*>{} : branches_.back().inheritanceEntities;
}

// The numbers come from startIndex alone and nothing is registered: a start of 2 for an entity
// with one parent gives "child as t2" and "parent as t3", and the alias counter stays where it
// was.
Ref<Array> OVSQLExpression::joinEntriesForEntity(const OVEntity& entity, int startIndex)
{
    Array::Elements entries;
    int index = startIndex;
    for (const OVEntity* current = &entity; current; current = current->parentEntity())
        entries.push_back(String::format("%@ as t%d", tableNameForEntity(*current), index++));
    return Array::withElements(std::move(entries));
}

// Needs the exact path and answers the first branch that recorded it. Passing the -1 for an
// unknown path to setBranchIndex selects the newest branch.
int OVSQLExpression::indexForRelationshipPath(const String& path) const
{
    for (size_t index = 0; index < branches_.size(); ++index)
        for (const auto& [recordedPath, alias] : branches_[index].aliasesByRelationshipPath)
            if (recordedPath == path.characters())
                return static_cast<int>(index);
    return -1;
}

void OVSQLExpression::addToInheritanceSet(OVEntity* entity)
{
    if (branches_.empty())
        newBranch();
    auto& entities = branches_.back().inheritanceEntities;
    // A repeated entity would make joinExpression write the same parent join twice. The pointers
    // are not owned, so the entities must outlive their use here.
    if (std::find(entities.begin(), entities.end(), entity) == entities.end())
        entities.push_back(entity);
}

void OVSQLExpression::registerEntityWithSuper(OVEntity& entity, bool suppressTXObject)
{
    for (OVEntity* current = &entity; current; current = current->parentEntity()) {
        // Stops before registering this entity, so its ancestors are left out too. The child below
        // it is already in the inheritance set by then; joinExpression skips that join when it
        // finds no table for the parent.
        if (suppressTXObject && current->isTXObjectEntity())
            return;
        registerEntity(*current);
        // A root entity has no parent table to join, so it is registered but not added to the set.
        if (current->parentEntity())
            addToInheritanceSet(current);
    }
}

// Without aliases the list is just the entity's own table. With them the entity is not consulted
// and the list reads like "person as t0,person as t2,address as t1", one entry per alias, so a
// table reached twice is listed twice.
Ref<String> OVSQLExpression::tableListWithRootEntity(const OVEntity& entity)
{
    if (!useAliases())
        return tableNameForEntity(entity);
    std::u16string list;
    for (const auto& branch : branches_)
        for (const auto& table : branch.tables)
            for (const auto& alias : table.aliases) {
                if (!list.empty())
                    list += u",";
                list += table.tableName + u" as " + alias;
            }
    return String::withCharacters(std::move(list));
}

void OVSQLExpression::addJoinClause(const String& leftName, const String& rightName, int joinSemantic)
{
    if (!joinClauseString_.empty())
        joinClauseString_ += u" AND ";
    joinClauseString_ += assembleJoinClause(leftName, rightName, joinSemantic)->characters();
}

// Writes the conditions of each branch: first those of its relationship paths, then those between
// child and parent tables. It appends to joinClauseString_ without clearing it, so a second call
// would repeat the conditions.
void OVSQLExpression::joinExpression()
{
    const int preferredBranch = branchIndex_;
    for (size_t index = 0; index < branches_.size(); ++index) {
        // Follows the loop so that a hook called from addJoinClause looks up aliases in the branch
        // being written. That hook must not open a branch, as the reference taken next could then
        // dangle.
        branchIndex_ = static_cast<int>(index);
        Branch& branch = branches_[index];
        for (const auto& [path, destinationAlias] : branch.aliasesByRelationshipPath) {
            auto names = String::withCharacters(path)->componentsSeparatedByString(*"."_s);
            const OVEntity* current = entity_.get();
            Ref<OVRelationship> relationship;
            // Walks the path from the statement's entity, so that relationship ends as the last
            // step: for "orders.customer" it is customer, found on the destination of orders. A
            // step that is not found leaves it null, and the path is logged and skipped.
            for (const auto& name : *names) {
                relationship = current ? current->findRelationshipNamed(*as<String>(name.get()), false, true, nullptr) : nullptr;
                if (!relationship)
                    break;
                current = relationship->destinationEntity();
            }
            if (!relationship) {
                SRDebugger::shared().log(*"Warning: Did not find relationship leading to dest!"_s);
                continue;
            }
            Ref<String> sourceAlias;
            size_t lastPoint = path.rfind(u'.');
            if (lastPoint == std::u16string::npos) {
                // The root side of a relationship is the table's first alias: further aliases of
                // the same table belong to relationships that lead back to it.
                auto tableName = tableNameForEntity(*relationship->entity());
                auto* table = findTable(branch, tableName->characters());
                // A branch opened for a second path may lack the root's table, so the other
                // branches are searched from the oldest on; the new path then joins back to the
                // root's existing alias.
                for (size_t other = 0; !table && other < branches_.size(); ++other)
                    table = findTable(branches_[other], tableName->characters());
                if (table)
                    sourceAlias = String::withCharacters(table->aliases.front());
            } else {
                // The source of a longer path is the alias of the path without its last step,
                // looked up in this branch. With "orders" as t1 and "orders.customer" as t2, the
                // condition runs from t1 to t2.
                for (const auto& [otherPath, alias] : branch.aliasesByRelationshipPath)
                    if (otherPath == path.substr(0, lastPoint))
                        sourceAlias = String::withCharacters(alias);
            }
            if (!sourceAlias)
                continue;
            // A relationship over several columns gives one condition per column pair, linked by
            // AND.
            for (const auto& join : relationship->joins())
                addJoinClause(*String::format("%@.%@", sourceAlias, join->sourceAttribute()->columnName()),
                    *String::format("%@.%@", String::withCharacters(destinationAlias), join->destinationAttribute()->columnName()),
                    relationship->joinSemantic());
        }
        for (OVEntity* child : branch.inheritanceEntities) {
            OVEntity* parent = child->parentEntity();
            // A child without a txclass qualifies at once; one with a txclass must be a table
            // entity for which entity_->isKindOfEntity(child) holds. That second case needs
            // entity_ to be set.
            bool joinsParent = !child->txclass() || (child->isTableEntity() && entity_->isKindOfEntity(child));
            if (!parent || !joinsParent)
                continue;
            auto* childTable = findTable(branch, tableNameForEntity(*child)->characters());
            auto* parentTable = findTable(branch, tableNameForEntity(*parent)->characters());
            // Happens when registerEntityWithSuper stopped below the parent: the child is in the
            // set but its parent has no table in this branch.
            if (!childTable || !parentTable)
                continue;
            // Ties the two rows of one object by primary key, as in "t0.id = t1.id". First aliases
            // are used because later ones belong to relationship paths.
            addJoinClause(*String::format("%@.%@", String::withCharacters(childTable->aliases.front()), child->primaryKeyAttribute()->columnName()),
                *String::format("%@.%@", String::withCharacters(parentTable->aliases.front()), parent->primaryKeyAttribute()->columnName()), 0);
        }
    }
    // Restores the caller's choice; otherwise later registrations and lookups would go to the last
    // branch visited.
    branchIndex_ = preferredBranch;
}
