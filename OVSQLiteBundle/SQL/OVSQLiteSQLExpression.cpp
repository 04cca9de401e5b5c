#include "OVSQLiteBundle/SQL/OVSQLiteSQLExpression.h"

#include "Entavo/SQL/OVSQLNames.h"
#include "OVSQLiteBundle/Channel/OVSQLiteDatabaseChannel.h"
#include "OVSQLiteBundle/SQL/OVSQLiteNames.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/StringEncoding.h"

#include <sqlite3.h>

#include <charconv>
#include <climits>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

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

// A blob that outlives the statement's run (`kept`) is bound in place, a text through the buffer
// `text` when there is one (it outlives the run as well); anything else SQLite copies.
int bindValue(sqlite3_stmt* statement, int index, Object* value, bool kept, std::vector<uint8_t>* text)
{
    if (!value || Null::isNull(value))
        return sqlite3_bind_null(statement, index);
    // Plain numbers and texts, most of what is bound, are told by their class alone.
    const Class& valueClass = value->objectClass();
    const bool plainText = &valueClass == &String::staticClass() || &valueClass == &MutableString::staticClass();
    auto* number = plainText ? nullptr : &valueClass == &Number::staticClass() ? static_cast<Number*>(value) : as<Number>(value);
    if (number && (&valueClass == &Number::staticClass() || !as<DecimalNumber>(value))) {
        if (number->isFloatingPoint())
            return sqlite3_bind_double(statement, index, number->doubleValue());
        if (number->objCType() != TypeCode::UnsignedLongLong || number->unsignedLongLongValue() <= LLONG_MAX)
            return sqlite3_bind_int64(statement, index, number->longLongValue());
    }
    if (auto* data = plainText ? nullptr : as<Data>(value))
        return sqlite3_bind_blob64(statement, index, data->bytes(), data->length(), kept ? SQLITE_STATIC : SQLITE_TRANSIENT);
    const Ref<String> string = plainText ? Ref<String>(static_cast<String*>(value)) : descriptionOf(value);
    if (!text) {
        const std::string utf8 = string->utf8();
        return sqlite3_bind_text64(statement, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    text->clear();
    encodeUTF8Replacing(string->characters(), *text);
    // An empty buffer may have no address, which SQLite would bind as NULL.
    const char* bytes = text->empty() ? "" : reinterpret_cast<const char*>(text->data());
    return sqlite3_bind_text64(statement, index, bytes, text->size(), SQLITE_STATIC, SQLITE_UTF8);
}

// The rows one statement takes: their values are bound while they are still in the processor's
// cache from being gathered, and no list of values grows with the size of a save.
constexpr size_t RowsPerStatement = 64;

std::string_view parameterName(sqlite3_stmt* statement, int position)
{
    const char* name = sqlite3_bind_parameter_name(statement, position);
    return name ? std::string_view(name) : std::string_view();
}

} // namespace

Ref<Array> OVSQLiteSQLExpression::params() const
{
    Array::Elements values;
    for (const auto& [value, attribute] : parameters_)
        values.push_back(value);
    return Array::withElements(std::move(values));
}

// Made for every bound value of every statement: written out directly, without a format.
Ref<String> OVSQLiteSQLExpression::paramNameAtIndex(size_t index)
{
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), index).ptr;
    std::u16string name = u"@p";
    name.append(digits, end);
    return String::withCharacters(std::move(name));
}

Ref<String> OVSQLiteSQLExpression::sqlStringForValue(Object* value, OVAttribute* attribute)
{
    if (!value || Null::isNull(value))
        return nullptr;
    auto name = paramNameAtIndex(parameters_.size());
    addBoundValue(value, attribute);
    return name;
}

void OVSQLiteSQLExpression::addBoundValue(Object* value, OVAttribute* attribute)
{
    if (value && !Null::isNull(value))
        parameters_.emplace_back(Ref<Object>(value), Ref<OVAttribute>(attribute));
}

std::pair<const Object*, const OVAttribute*> OVSQLiteSQLExpression::boundValue(size_t index) const
{
    if (index >= parameters_.size())
        return {nullptr, nullptr};
    return {parameters_[index].first.get(), parameters_[index].second.get()};
}

bool OVSQLiteSQLExpression::replaceBoundValue(size_t index, Object* value)
{
    if (index >= parameters_.size() || !value || Null::isNull(value))
        return false;
    parameters_[index].first = Ref<Object>(value);
    return true;
}

// Every value goes in its stored form, qualifier values included, so that a condition on a text
// with an apostrophe finds the row that stores it escaped. The stored form of a stored form is
// itself, so row values converted before are bound unchanged.
std::vector<int> OVSQLiteSQLExpression::parameterPositions(sqlite3_stmt* prepared)
{
    std::vector<int> positions;
    const int count = sqlite3_bind_parameter_count(prepared);
    for (int position = 1; position <= count; ++position) {
        const std::string_view name = parameterName(prepared, position);
        // Only the names paramNameAtIndex makes: no sign, no leading zero.
        if (name.size() < 3 || !name.starts_with("@p") || (name[2] == '0' && name.size() > 3))
            continue;
        size_t index = 0;
        const auto [end, failure] = std::from_chars(name.data() + 2, name.data() + name.size(), index);
        if (failure != std::errc() || end != name.data() + name.size() || index > static_cast<size_t>(count))
            continue;
        if (positions.size() <= index)
            positions.resize(index + 1, 0);
        positions[index] = position;
    }
    return positions;
}

bool OVSQLiteSQLExpression::bindParametersOnStatement(sqlite3_stmt* prepared, const std::vector<int>& positions, size_t row,
    TextBuffers* runNow, Ref<String>* errorMessage) const
{
    const size_t perRow = parameters_.size() / rowCount_;
    if (runNow && runNow->size() < perRow)
        runNow->resize(perRow);
    for (size_t index = 0; index < perRow; ++index) {
        // A write format without "%P" leaves its value out of the statement.
        const int position = index < positions.size() ? positions[index] : 0;
        if (position == 0)
            continue;
        const auto& [value, attribute] = parameters_[row * perRow + index];
        auto stored = attribute ? OVSQLiteDatabaseChannel::storedValue(value.get(), *attribute) : value;
        // A value stored as it is stays held by this expression while the statement runs.
        if (bindValue(prepared, position, stored.get(), runNow && stored.get() == value.get(), runNow ? &(*runNow)[index] : nullptr) != SQLITE_OK) {
            if (errorMessage)
                *errorMessage = String::format("%@ of %@ could not be bound: %@", paramNameAtIndex(index), statement(),
                    String::withUTF8(sqlite3_errmsg(sqlite3_db_handle(prepared))));
            return false;
        }
    }
    return true;
}

bool OVSQLiteSQLExpression::startBoundRow(size_t valueCount)
{
    if (rowCount_ >= RowsPerStatement || valueCount * rowCount_ != parameters_.size())
        return false;
    ++rowCount_;
    return true;
}

Ref<String> OVSQLiteSQLExpression::sqlStringForClassIdCondition(Ref<String> condition)
{
    return String::format("likely(%@)", condition);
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
