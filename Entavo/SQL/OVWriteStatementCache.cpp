#include "Entavo/SQL/OVWriteStatementCache.h"

#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModelGeneration.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierSupport.h"
#include "Entavo/SQL/OVSQLExpression.h"
#include "Entavo/SQL/OVSQLValues.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace {

// More shapes than a model's saves write: beyond it the kept texts start anew.
constexpr size_t KeptShapeLimit = 1024;

bool isNullValue(const Object* value) { return !value || Null::isNull(value); }

void appendPointer(std::u16string& key, const void* pointer)
{
    char16_t units[sizeof(pointer) / sizeof(char16_t)];
    std::memcpy(units, &pointer, sizeof(pointer));
    key.append(units, std::size(units));
}

// Each name goes in with its length first, so that no two shapes share a key.
void appendName(std::u16string& key, const String& name)
{
    const auto& characters = name.characters();
    key += static_cast<char16_t>(characters.size());
    key += characters;
}

// A row's key as a text: mostly an interned key or a plain text, told by its class before a cast
// through the class hierarchy (which costs more than the rest of the shape).
const String* rowKeyText(const Object& name)
{
    const Class& nameClass = name.objectClass();
    if (&nameClass == &Key::staticClass() || &nameClass == &String::staticClass())
        return static_cast<const String*>(&name);
    return as<const String>(&name);
}

// The statement shape of a row: kind, expression class, entity, then each key with a mark for a
// null value; empty for a row with a key that is not a text.
std::u16string shapeKey(char16_t kind, const Class& expressionClass, const OVEntity& entity, std::span<const Dictionary::Entry> row)
{
    std::u16string key;
    // Room for the usual names at once, instead of growing name by name.
    key.reserve(16 + 16 * row.size());
    key += kind;
    appendPointer(key, &expressionClass);
    appendPointer(key, &entity);
    for (const auto& [name, value] : row) {
        const String* text = rowKeyText(*name);
        if (!text || text->length() > 0xFFFF)
            return {};
        appendName(key, *text);
        key += isNullValue(value.get()) ? u'0' : u'1';
    }
    return key;
}

// The row condition a kept UPDATE may take: "key = value" on one key, case-sensitive, with a
// value; nil for any other.
const OVKeyValueQualifier* keptCondition(const OVQualifier& qualifier)
{
    if (typeid(qualifier) != typeid(OVKeyValueQualifier))
        return nullptr;
    const auto& condition = static_cast<const OVKeyValueQualifier&>(qualifier);
    if (!condition.hasSelector(qualifier_detail::isEqualToSelector()) || !condition.isCasesensitive() || condition.invert()
        || !condition.key() || condition.key()->length() > 0xFFFF || isNullValue(condition.value().get()))
        return nullptr;
    return &condition;
}

// One column of a kept statement: its attribute (nil for a key the statement leaves out), the
// format its text was written with, and whether its value is bound.
struct WrittenColumn {
    Ref<OVAttribute> attribute;
    Ref<String> format;
    bool bound = false;
    // The row's key and whether its value was null: what another row must have to take the text.
    Ref<String> name;
    bool null = false;
};

struct KeptStatement {
    uint64_t generation = 0;
    Ref<OVEntity> entity;
    Ref<String> tableName;
    std::vector<WrittenColumn> columns;
    // UPDATE only.
    Ref<OVAttribute> conditionAttribute;
    Ref<String> conditionFormat;
    Ref<String> statement;
    Ref<String> whereClause;

    bool standsFor(const OVEntity& current) const
    {
        if (generation != OVModelGeneration::current() || current.externalName().get() != tableName.get())
            return false;
        for (const auto& column : columns)
            if (column.attribute && column.attribute->writeFormat().get() != column.format.get())
                return false;
        return !conditionAttribute || conditionAttribute->readFormat().get() == conditionFormat.get();
    }
};

// The columns a full build of the row wrote, in row order.
std::vector<WrittenColumn> writtenColumnsOfRow(std::span<const Dictionary::Entry> row, const OVEntity& entity)
{
    std::vector<WrittenColumn> columns;
    columns.reserve(row.size());
    for (const auto& [name, value] : row) {
        const auto* text = static_cast<const String*>(name.get());
        const bool null = isNullValue(value.get());
        auto attribute = entity.findAttributeNamed(*text);
        if (!attribute || !attribute->columnName()) {
            columns.push_back({nullptr, nullptr, false, Ref<String>(const_cast<String*>(text)), null});
            continue;
        }
        Ref<String> format = attribute->writeFormat();
        columns.push_back({std::move(attribute), std::move(format), !null, Ref<String>(const_cast<String*>(text)), null});
    }
    return columns;
}

// Whether the row has the shape of the rows the kept statement was built for: the same keys in
// order, null where theirs were.
bool rowFitsColumns(std::span<const Dictionary::Entry> row, const std::vector<WrittenColumn>& columns)
{
    if (row.size() != columns.size())
        return false;
    for (size_t index = 0; index < row.size(); ++index) {
        const WrittenColumn& column = columns[index];
        const String* text = rowKeyText(*row[index].first);
        if (!text || (text != column.name.get() && !text->isEqualToString(column.name.get())) || isNullValue(row[index].second.get()) != column.null)
            return false;
    }
    return true;
}

// Whether the expression bound exactly the row's values, in order, and then the condition value.
bool boundAsKept(const OVSQLExpression& expression, std::span<const Dictionary::Entry> row, const std::vector<WrittenColumn>& columns,
    const Object* conditionValue, const OVAttribute* conditionAttribute)
{
    size_t index = 0;
    size_t column = 0;
    for (const auto& [name, value] : row) {
        const WrittenColumn& written = columns[column++];
        if (!written.bound)
            continue;
        const auto [boundValue, boundAttribute] = expression.boundValue(index++);
        if (boundValue != value.get() || boundAttribute != written.attribute.get())
            return false;
    }
    if (conditionAttribute) {
        const auto [boundValue, boundAttribute] = expression.boundValue(index++);
        if (!::isEqual(boundValue, conditionValue) || boundAttribute != conditionAttribute)
            return false;
    }
    return expression.boundValueCount() == index;
}

} // namespace

struct OVWriteStatementCache::Shapes {
    std::unordered_map<std::u16string, KeptStatement> byKey;
    // The same statements by their texts (each kept statement holds its own text object).
    std::unordered_map<const String*, const KeptStatement*> byText;
    // Cleared for good by the first statement whose values were not all bound.
    bool bindsEveryValue = true;

    void keep(std::u16string key, KeptStatement kept)
    {
        if (byKey.size() >= KeptShapeLimit) {
            byKey.clear();
            byText.clear();
        }
        auto [found, added] = byKey.try_emplace(std::move(key));
        if (!added)
            byText.erase(found->second.statement.get());
        found->second = std::move(kept);
        byText[found->second.statement.get()] = &found->second;
    }

    const KeptStatement* kept(const std::u16string& key, const OVEntity& entity) const
    {
        const auto found = byKey.find(key);
        return found != byKey.end() && found->second.standsFor(entity) ? &found->second : nullptr;
    }

    const KeptStatement* keptOfText(const String* text, const OVEntity& entity) const
    {
        const auto found = byText.find(text);
        return found != byText.end() && found->second->entity.get() == &entity && found->second->standsFor(entity) ? found->second : nullptr;
    }
};

OVWriteStatementCache::OVWriteStatementCache() : shapes_(std::make_unique<Shapes>()) { }

OVWriteStatementCache::~OVWriteStatementCache() = default;

namespace {

// The row's values, bound as the full build binds them.
void addKeptRowValues(OVSQLExpression& expression, const KeptStatement& kept, std::span<const Dictionary::Entry> row)
{
    size_t column = 0;
    for (const auto& [name, value] : row) {
        const WrittenColumn& written = kept.columns[column++];
        if (written.bound)
            expression.addBoundValue(value.get(), written.attribute.get());
    }
}

// A new expression with the row's values; the caller gives it the kept text itself, not a copy:
// the text never changes, and the channel knows it again by it.
Ref<OVSQLExpression> expressionFromKept(const KeptStatement& kept, std::span<const Dictionary::Entry> row, const Class& expressionClass)
{
    auto expression = OVSQLExpression::expressionOfClass(expressionClass, kept.entity.get());
    addKeptRowValues(*expression, kept, row);
    return expression;
}

} // namespace

Ref<OVSQLExpression> OVWriteStatementCache::insertStatementForRow(const Dictionary* row, OVEntity* entity, const Class& expressionClass)
{
    if (!row || !entity || !shapes_->bindsEveryValue)
        return OVSQLExpression::insertStatementForRow(row, entity, expressionClass);
    return insertStatementForEntries(row->entries(), entity, expressionClass);
}

Ref<OVSQLExpression> OVWriteStatementCache::insertStatementForEntries(std::span<const Dictionary::Entry> row, OVEntity* entity, const Class& expressionClass)
{
    const auto fullBuild = [&] {
        return OVSQLExpression::insertStatementForRow(Dictionary::withEntries(std::vector(row.begin(), row.end())).get(), entity, expressionClass);
    };
    if (!entity || !shapes_->bindsEveryValue)
        return fullBuild();
    std::u16string key = shapeKey(u'I', expressionClass, *entity, row);
    if (key.empty())
        return fullBuild();
    if (const KeptStatement* kept = shapes_->kept(key, *entity)) {
        auto expression = expressionFromKept(*kept, row, expressionClass);
        expression->statement_ = kept->statement;
        return expression;
    }

    const uint64_t generation = OVModelGeneration::current();
    auto expression = fullBuild();
    auto columns = writtenColumnsOfRow(row, *entity);
    if (!boundAsKept(*expression, row, columns, nullptr, nullptr)) {
        shapes_->bindsEveryValue = false;
        return expression;
    }
    shapes_->keep(std::move(key), {generation, entity, entity->externalName(), std::move(columns), nullptr, nullptr, expression->statement(), nullptr});
    return expression;
}

bool OVWriteStatementCache::addInsertRowTo(OVSQLExpression& statement, std::span<const Dictionary::Entry> row, OVEntity* entity,
    const Class& expressionClass)
{
    if (!entity || !shapes_->bindsEveryValue || &statement.objectClass() != &expressionClass)
        return false;
    // The statement's kept INSERT, found by its text, which the row's own would be.
    const KeptStatement* kept = shapes_->keptOfText(statement.statement().get(), *entity);
    if (!kept || kept->conditionAttribute || !rowFitsColumns(row, kept->columns))
        return false;
    const auto bound = std::count_if(kept->columns.begin(), kept->columns.end(), [](const WrittenColumn& column) { return column.bound; });
    if (!statement.startBoundRow(static_cast<size_t>(bound)))
        return false;
    addKeptRowValues(statement, *kept, row);
    return true;
}

bool OVWriteStatementCache::addUpdateRowTo(OVSQLExpression& statement, std::span<const Dictionary::Entry> row, const String& conditionKey,
    Object* conditionValue, OVEntity* entity, const Class& expressionClass)
{
    if (!entity || !shapes_->bindsEveryValue || &statement.objectClass() != &expressionClass || isNullValue(conditionValue))
        return false;
    // The statement's kept UPDATE, found by its text, which the row's own would be.
    const KeptStatement* kept = shapes_->keptOfText(statement.statement().get(), *entity);
    if (!kept || !kept->conditionAttribute || !kept->conditionAttribute->name()->isEqualToString(&conditionKey) || !rowFitsColumns(row, kept->columns))
        return false;
    // The condition's value in the class of its attribute, as the full build compares it.
    Ref<Object> value = valueInClassOfAttribute(conditionValue, *kept->conditionAttribute);
    if (isNullValue(value.get()))
        return false;
    const auto bound = std::count_if(kept->columns.begin(), kept->columns.end(), [](const WrittenColumn& column) { return column.bound; });
    if (!statement.startBoundRow(static_cast<size_t>(bound) + 1))
        return false;
    addKeptRowValues(statement, *kept, row);
    statement.addBoundValue(value.get(), kept->conditionAttribute.get());
    return true;
}

Ref<OVSQLExpression> OVWriteStatementCache::updateStatementForRow(const Dictionary* row, OVQualifier* qualifier, OVEntity* entity,
    const Class& expressionClass)
{
    const OVKeyValueQualifier* condition = qualifier ? keptCondition(*qualifier) : nullptr;
    if (!row || !entity || !condition || !shapes_->bindsEveryValue)
        return OVSQLExpression::updateStatementForRow(row, qualifier, entity, expressionClass);
    std::u16string key = shapeKey(u'U', expressionClass, *entity, row->entries());
    if (key.empty())
        return OVSQLExpression::updateStatementForRow(row, qualifier, entity, expressionClass);
    appendName(key, *condition->key());
    if (const KeptStatement* kept = shapes_->kept(key, *entity)) {
        // The condition's value in the class of its attribute, as the full build compares it.
        Ref<Object> value = valueInClassOfAttribute(condition->value().get(), *kept->conditionAttribute);
        if (!isNullValue(value.get())) {
            auto expression = expressionFromKept(*kept, row->entries(), expressionClass);
            expression->statement_ = kept->statement;
            expression->whereClauseString_ = kept->whereClause;
            expression->addBoundValue(value.get(), kept->conditionAttribute.get());
            return expression;
        }
    }

    const uint64_t generation = OVModelGeneration::current();
    auto expression = OVSQLExpression::updateStatementForRow(row, qualifier, entity, expressionClass);
    auto conditionAttribute = entity->findAttributeNamed(*condition->key(), true);
    if (!conditionAttribute)
        return expression;
    Ref<Object> conditionValue = valueInClassOfAttribute(condition->value().get(), *conditionAttribute);
    auto columns = writtenColumnsOfRow(row->entries(), *entity);
    if (!boundAsKept(*expression, row->entries(), columns, conditionValue.get(), conditionAttribute.get())) {
        shapes_->bindsEveryValue = false;
        return expression;
    }
    Ref<String> conditionFormat = conditionAttribute->readFormat();
    shapes_->keep(std::move(key), {generation, entity, entity->externalName(), std::move(columns), std::move(conditionAttribute),
                                      std::move(conditionFormat), expression->statement(), expression->whereClauseString()});
    return expression;
}
