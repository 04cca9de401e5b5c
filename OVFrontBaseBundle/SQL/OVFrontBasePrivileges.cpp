// Row privileges, owners and groups of FrontBase rows.

#include "OVFrontBaseBundle/SQL/OVFrontBaseSQLExpression.h"

#include "Entavo/Qualifiers/OVQualifier.h"
#include "OVFrontBaseBundle/SQL/OVFrontBaseNames.h"
#include "Platform/Core/Runtime/Exception.h"

#include <string>
#include <vector>

namespace {

// "USER = SELECT+UPDATE": the privileges of one mask triple (SELECT, UPDATE, DELETE); "*" for all three.
void addPrivilegeItem(std::vector<std::u16string>& items, const char16_t* who, bool select, bool update, bool remove)
{
    std::u16string names;
    // The order here is the order in the statement; the privileges are joined with "+".
    for (auto [granted, name] : {std::pair {select, u"SELECT"}, std::pair {update, u"UPDATE"}, std::pair {remove, u"DELETE"}}) {
        if (!granted)
            continue;
        if (!names.empty())
            names += u"+";
        names += name;
    }
    // Someone without any privilege gets no item at all, not an empty one, which would leave
    // "GROUP = " without a value.
    if (names.empty())
        return;
    items.push_back(std::u16string(who) + u" = " + (select && update && remove ? u"*" : names));
}

// Shared by the privilege and group statements, which always carry a WHERE clause and so need a
// qualifier. The owner statement may do without one and checks its entity itself.
void requireRowPrivilegeArguments(const OVQualifier* qualifier, const OVEntity* entity)
{
    if (!qualifier)
        throw InvalidArgumentException("qualifier must not be nil!");
    if (!entity)
        throw InvalidArgumentException("entity must not be nil!");
}

} // namespace

Ref<OVSQLExpression> OVFrontBaseSQLExpression::privilegesStatementWithQualifier(OVQualifier* qualifier, OVEntity* entity, int32_t mask)
{
    requireRowPrivilegeArguments(qualifier, entity);
    // The expression is made for the entity first, because the prepare method takes its table from
    // entity(); that method then sets the finished statement.
    auto expression = as<OVFrontBaseSQLExpression>(expressionOfClass(staticClass(), entity));
    expression->preparePrivilegesExpressionForQualifier(*qualifier, mask);
    return expression;
}

// A nil qualifier is allowed here and means every row of the table gets the new owner.
Ref<OVSQLExpression> OVFrontBaseSQLExpression::setOwnerStatementWithQualifier(OVQualifier* qualifier, OVEntity* entity, const String& owner)
{
    if (!entity)
        throw InvalidArgumentException("entity must not be nil!");
    auto expression = as<OVFrontBaseSQLExpression>(expressionOfClass(staticClass(), entity));
    expression->prepareSetOwnerExpressionForQualifier(qualifier, owner);
    return expression;
}

Ref<OVSQLExpression> OVFrontBaseSQLExpression::setGroupStatementWithQualifier(OVQualifier* qualifier, OVEntity* entity, const String& group)
{
    requireRowPrivilegeArguments(qualifier, entity);
    auto expression = as<OVFrontBaseSQLExpression>(expressionOfClass(staticClass(), entity));
    expression->prepareSetGroupExpressionForQualifier(*qualifier, group);
    return expression;
}

// The owner always reads its rows: bit 1 is not asked.
void OVFrontBaseSQLExpression::preparePrivilegesExpressionForQualifier(OVQualifier& qualifier, int32_t mask)
{
    // Three bits each for owner, group and everyone else, in the order SELECT, UPDATE, DELETE.
    // Mask 14 (2+4+8) gives the owner all three and the group SELECT: "USER = *,GROUP = SELECT".
    // Since the owner's SELECT is fixed, the list is never empty, even for mask 0.
    std::vector<std::u16string> items;
    addPrivilegeItem(items, u"USER", true, mask & 2, mask & 4);
    addPrivilegeItem(items, u"GROUP", mask & 8, mask & 16, mask & 32);
    addPrivilegeItem(items, u"*", mask & 64, mask & 128, mask & 256);
    std::u16string joined;
    for (const auto& item : items)
        joined += (joined.empty() ? u"" : u",") + item;
    auto where = whereClauseForQualifier(&qualifier);
    setStatement(String::format("UPDATE %@ SET PRIVILEGES (%@) WHERE %@", tableListWithRootEntity(*entity()),
        String::withCharacters(std::move(joined)), where)
                     .get());
}

void OVFrontBaseSQLExpression::prepareSetOwnerExpressionForQualifier(OVQualifier* qualifier, const String& owner)
{
    // Without a qualifier the whole WHERE part is left out, keyword included. The owner's name is
    // upper-cased, checked and quoted, so an unusable name raises before a statement is set.
    auto where = qualifier ? whereClauseForQualifier(qualifier) : nullptr;
    setStatement(String::format("UPDATE %@ SET USER %@%@", tableListWithRootEntity(*entity()), frontBaseUpperName(owner),
        where ? String::format(" WHERE %@", where) : ""_s)
                     .get());
}

void OVFrontBaseSQLExpression::prepareSetGroupExpressionForQualifier(OVQualifier& qualifier, const String& group)
{
    // The group name is treated like an owner's: upper-cased, then checked and quoted.
    setStatement(String::format("UPDATE %@ SET GROUP %@ WHERE %@", tableListWithRootEntity(*entity()), frontBaseUpperName(group),
        whereClauseForQualifier(&qualifier))
                     .get());
}
