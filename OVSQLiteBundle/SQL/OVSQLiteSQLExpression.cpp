#include "OVSQLiteBundle/SQL/OVSQLiteSQLExpression.h"

#include "Entavo/SQL/OVSQLNames.h"
#include "OVSQLiteBundle/Channel/OVSQLiteDatabaseChannel.h"
#include "OVSQLiteBundle/SQL/OVSQLiteNames.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <sqlite3.h>

#include <climits>

DEFINE_CLASS(OVSQLiteSQLExpression, OVSQLExpression, );

namespace {

// The name without double quotes, cut at the first ".": its parts.
std::vector<std::u16string> unquotedNameParts(const String& name)
{
    std::vector<std::u16string> parts(1);
    for (char16_t character : name.characters()) {
        if (character == u'"')
            continue;
        if (character == u'.' && parts.size() == 1)
            parts.emplace_back();
        else
            parts.back() += character;
    }
    return parts;
}

int bindValue(sqlite3_stmt* statement, int index, Object* value)
{
    if (!value || Null::isNull(value))
        return sqlite3_bind_null(statement, index);
    if (auto* number = as<Number>(value); number && !as<DecimalNumber>(value)) {
        if (number->isFloatingPoint())
            return sqlite3_bind_double(statement, index, number->doubleValue());
        if (number->objCType() != TypeCode::UnsignedLongLong || number->unsignedLongLongValue() <= LLONG_MAX)
            return sqlite3_bind_int64(statement, index, number->longLongValue());
    }
    if (auto* data = as<Data>(value))
        return sqlite3_bind_blob64(statement, index, data->bytes(), data->length(), SQLITE_TRANSIENT);
    std::string text = descriptionOf(value)->utf8();
    return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

} // namespace

Ref<Array> OVSQLiteSQLExpression::params() const
{
    Array::Elements values;
    for (const auto& [value, attribute] : parameters_)
        values.push_back(value);
    return Array::withElements(std::move(values));
}

Ref<String> OVSQLiteSQLExpression::paramNameAtIndex(size_t index) { return String::format("@p%d", static_cast<unsigned long>(index)); }

Ref<String> OVSQLiteSQLExpression::sqlStringForValue(Object* value, OVAttribute* attribute)
{
    if (!value || Null::isNull(value))
        return nullptr;
    auto name = paramNameAtIndex(parameters_.size());
    parameters_.emplace_back(Ref<Object>(value), Ref<OVAttribute>(attribute));
    return name;
}

// Every value goes in its stored form, qualifier values included, so that a condition on a text
// with an apostrophe finds the row that stores it escaped. The stored form of a stored form is
// itself, so row values converted before are bound unchanged.
bool OVSQLiteSQLExpression::bindParametersOnStatement(sqlite3_stmt* prepared, Ref<String>* errorMessage) const
{
    for (size_t index = 0; index < parameters_.size(); ++index) {
        auto name = paramNameAtIndex(index);
        int position = sqlite3_bind_parameter_index(prepared, name->utf8().c_str());
        // A write format without "%P" leaves its value out of the statement.
        if (position == 0)
            continue;
        const auto& [value, attribute] = parameters_[index];
        auto stored = attribute ? OVSQLiteDatabaseChannel::storedValue(value.get(), *attribute) : value;
        if (bindValue(prepared, position, stored.get()) != SQLITE_OK) {
            if (errorMessage)
                *errorMessage = String::format("%@ of %@ could not be bound: %@", name, statement(),
                    String::withUTF8(sqlite3_errmsg(sqlite3_db_handle(prepared))));
            return false;
        }
    }
    return true;
}

Ref<OVSQLExpression> OVSQLiteSQLExpression::selectStatementForPrimaryKey(const OVEntity& entity)
{
    OVEntity* root = entity.rootEntity();
    auto expression = expressionOfClass(staticClass(), root);
    expression->setStatement(String::format("SELECT max(ROWID)+1 FROM %@;", tableNameForEntity(*root)).get());
    return expression;
}

Ref<String> OVSQLiteSQLExpression::fullyQualifiedNameForTable(const String& name, const String* schema)
{
    return quotedSQLiteName(*tableNameForExternalName(name, schema), OVSQLiteNameKind::Table);
}

Ref<String> OVSQLiteSQLExpression::tableNameForExternalName(const String& name, const String* schema)
{
    auto parts = unquotedNameParts(name);
    if (parts.size() == 2)
        return String::withCharacters(parts[0] + u"_" + parts[1]);
    if (schema)
        return String::withCharacters(stringAfterRemovingAllOccurancesOf(*schema, *"\""_s)->characters() + u"_" + parts[0]);
    return String::withCharacters(parts[0]);
}
