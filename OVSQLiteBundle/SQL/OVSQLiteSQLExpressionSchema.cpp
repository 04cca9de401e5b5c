// The statements that create the tables and explicit indexes an SQLite database lacks for a model.

#include "OVSQLiteBundle/SQL/OVSQLiteSQLExpression.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/MetaModel/TXBaseTypes.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/SQL/OVSQLNames.h"
#include "OVSQLiteBundle/Channel/OVSQLiteDatabaseChannel.h"
#include "Platform/Core/Runtime/Exception.h"

#include <set>

namespace {

Ref<String> quoted(const String& name) { return String::withCharacters(quotedSQLName(name)); }

Ref<OVSQLiteSQLExpression> expressionWithStatement(OVEntity* entity, Ref<String> statement)
{
    auto expression = as<OVSQLiteSQLExpression>(OVSQLExpression::expressionOfClass(OVSQLiteSQLExpression::staticClass(), entity));
    expression->setStatement(statement.get());
    return expression;
}

OVSQLiteDatabaseChannel& sqliteChannel(OVDatabaseChannel* channel)
{
    auto* sqlite = dynamic_cast<OVSQLiteDatabaseChannel*>(channel);
    if (!sqlite)
        throw InvalidArgumentException("the SQLite schema is read through an SQLite channel");
    return *sqlite;
}

bool ownsSchemaTable(const OVEntity& entity)
{
    return (entity.isMetaEntity() || entity.isTableEntity() || entity.isHelpEntity()) && entity.externalName();
}

} // namespace

Ref<String> OVSQLiteSQLExpression::columnTypeStringForAttribute(const OVAttribute& attribute)
{
    auto& typed = const_cast<OVAttribute&>(attribute);
    switch (typed.baseType()) {
    case TXBaseTypes::MoneyType:
    case TXBaseTypes::StringType:
    case TXBaseTypes::ShortStringType:
    case TXBaseTypes::TextType:
        return "TEXT"_s;
    case TXBaseTypes::DateType:
    case TXBaseTypes::TimeType:
    case TXBaseTypes::DateTimeType:
    case TXBaseTypes::IntegerType:
    case TXBaseTypes::TinyIntegerType:
        return "INTEGER"_s;
    case TXBaseTypes::FloatType:
        return "REAL"_s;
    case TXBaseTypes::DataType:
    case TXBaseTypes::BlobType:
        return "BLOB"_s;
    default:
        break;
    }
    SRLog("columnTypeStringForAttribute %@ externalType %@", attribute.name(), attribute.externalType());
    const Array& names = TXBaseTypes::baseTypeNames();
    int baseType = typed.baseType();
    auto name = baseType >= 0 && static_cast<size_t>(baseType) < names.count() ? descriptionOf(names.objectAtIndex(baseType)) : "?"_s;
    SRLog("Warning: baseType %d not yet supported (%@)!", baseType, name);
    return nullptr;
}

Ref<String> OVSQLiteSQLExpression::allowsNullClauseForConstraint(bool allowsNull) { return allowsNull ? ""_s : "NOT NULL"_s; }

void OVSQLiteSQLExpression::addCreateClauseForAttribute(const OVAttribute& attribute)
{
    auto clause = createClauseForAttribute(attribute);
    if (attribute.isPrimaryKey())
        clause = clause->stringByAppendingString(*" PRIMARY KEY"_s);
    appendItemToListString(*clause);
}

Ref<OVSQLiteSQLExpression> OVSQLiteSQLExpression::createTableStatementForEntity(OVEntity& entity)
{
    auto expression = expressionWithStatement(&entity, nullptr);
    for (const auto& attribute : entity.createTableAttributes())
        expression->addCreateClauseForAttribute(*attribute);
    for (const auto& relationship : entity.relationships()) {
        OVEntity* destination = relationship->destinationEntity();
        if (relationship->isDerived() || relationship->isToMany() || !destination || destination->isViewEntity()
            || relationship->isProtocolRelationship() || !destination->externalName())
            continue;
        auto source = relationship->sourceAttribute();
        auto target = relationship->destinationAttribute();
        if (!source || !source->columnName() || !target || !target->columnName()) {
            SRLog("Warning: %@::%@ shoould have sourceColumnName and destColumnName!", entity.name(), relationship->name());
            continue;
        }
        expression->appendItemToListString(*String::format("FOREIGN KEY (%@) REFERENCES %@ (%@)", quoted(*source->columnName()),
            expression->fullyQualifiedNameForTable(*destination->externalName(), nullptr), quoted(*target->columnName())));
    }
    expression->setStatement(String::format("CREATE TABLE %@ (%@)",
        expression->fullyQualifiedNameForTable(*entity.externalName(), nullptr), expression->listString()).get());
    return expression;
}

Ref<Array> OVSQLiteSQLExpression::statementsToUpdateSchema(const String* schema, const OVModel& model, OVDatabaseChannel* channel,
    bool, bool)
{
    SRLog("statementsToUpdateSchema %@", schema);
    auto existing = sqliteChannel(channel).existingTablesAndViews();
    if (!existing)
        return nullptr;
    std::set<std::u16string> created;
    Array::Elements statements;
    for (const auto& entity : model.entities()) {
        if (!ownsSchemaTable(*entity))
            continue;
        auto tableName = tableNameForExternalName(*entity->externalName(), nullptr);
        // Entities sharing a table create it once.
        if (existing->objectForKey(*tableName) || !created.insert(tableName->characters()).second)
            continue;
        statements.push_back(createTableStatementForEntity(*entity));
    }
    return Array::withElements(std::move(statements));
}

Ref<String> OVSQLiteSQLExpression::indexNameForEntity(const OVEntity& entity, const Array& keys)
{
    if (!entity.externalName() || keys.isEmpty()) {
        SRLog("Cannot create indexName for %@::(%@)", entity.name(), keys.componentsJoinedByString(*", "_s));
        return nullptr;
    }
    return String::format("%@_%@", entity.externalName(), keys.componentsJoinedByString(*"_"_s));
}

Ref<OVSQLiteSQLExpression> OVSQLiteSQLExpression::explicitCreateIndexStatementForKeys(const Array& keys, OVEntity& entity, bool unique)
{
    auto indexName = indexNameForEntity(entity, keys);
    if (!indexName)
        return nullptr;
    auto expression = expressionWithStatement(&entity, nullptr);
    std::u16string columns;
    auto columnNames = entity.columnNamesForKeys(keys);
    for (const auto& column : *columnNames) {
        if (!columns.empty())
            columns += u",";
        columns += quotedSQLName(*descriptionOf(column.get())->uppercaseString());
    }
    expression->setStatement(String::format("CREATE %@INDEX %@ ON %@ (%@);", unique ? "UNIQUE "_s : ""_s, quoted(*indexName),
        expression->fullyQualifiedNameForTable(*entity.externalName(), nullptr), String::withCharacters(std::move(columns))).get());
    return expression;
}

Ref<Array> OVSQLiteSQLExpression::statementsToUpdateConstraintsForModel(const OVModel& model, OVDatabaseChannel* channel)
{
    auto& sqlite = sqliteChannel(channel);
    std::set<std::u16string> seen;
    Array::Elements statements;
    for (const auto& entity : model.entities()) {
        if ((!entity->hasExplicitIndexes() && !entity->hasUniqueConstraints()) || !entity->externalName())
            continue;
        auto existing = sqlite.indexNamesForTableNamed(*tableNameForExternalName(*entity->externalName(), nullptr));
        auto addIndexes = [&](const MutableArray* groups, bool unique) {
            for (const auto& keys : groups ? groups->elements() : Array::Elements {}) {
                auto* keyList = as<Array>(keys.get());
                auto name = keyList ? indexNameForEntity(*entity, *keyList) : nullptr;
                if (!name || existing->containsObject(name.get()))
                    continue;
                auto statement = explicitCreateIndexStatementForKeys(*keyList, *entity, unique);
                if (statement && seen.insert(statement->statement()->characters()).second)
                    statements.push_back(statement);
            }
        };
        // Unique constraints are unique indexes here: SQLite adds no constraint to an existing table.
        addIndexes(entity->uniqueConstraints().get(), true);
        addIndexes(entity->explicitIndexes().get(), false);
    }
    return Array::withElements(std::move(statements));
}
