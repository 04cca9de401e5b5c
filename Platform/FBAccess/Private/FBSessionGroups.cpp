/*
 * Carries out the dialect's statements on groups, group members and default row privileges by
 * turning them into changes of the library's own catalogue tables. runGroupStatement recognises a
 * statement by its words and answers null for others, so that the caller can try its next handler.
 * Privilege statements go on to setDefaultPrivileges, which works from the tokens and has
 * privilegesMask encode the list as bits. Changes go through runOnServer and so join the session's
 * open transaction; checks that need the server are made in that same transaction.
 */
#include "Platform/FBAccess/Private/FBServerSession.h"

#include "Platform/FBAccess/FBMetaData.h"

#include <libpq-fe.h>

#include <optional>
#include <string>
#include <vector>

// The server's groups, their members and the default row privileges of tables, kept by the library
// in the database's schema "_FBACCESS" and shown in its INFORMATION_SCHEMA. Only a session of the
// system user changes groups and members (whichever user it works as now); a user may set its own
// default privileges.

namespace fbaccess {
namespace {

bool isSymbol(const fbstatement::Token& token, const char* symbol) { return token.kind == fbstatement::Token::Kind::Symbol && token.text == symbol; }

// The bits of a privileges list ("USER=SELECT+UPDATE, GROUP=SELECT, *=SELECT"): SELECT, UPDATE and
// DELETE are bits 0 to 2 of the owner (USER), 3 to 5 of the group, 6 to 8 of all others (*). The
// tokens are those between the parentheses; nothing when the list is not of that form.
std::optional<int> privilegesMask(const std::vector<fbstatement::Token>& tokens)
{
    // The list USER=SELECT+UPDATE, GROUP=SELECT, *=SELECT sets bits 0, 1, 3 and 6, which is 1 + 2
    // + 8 + 64 = 75.
    int mask = 0;
    // The first bit of the party being read, or -1 before the first one. The check at the end uses
    // this to tell an empty list from one that ends in a comma.
    int shift = -1;
    // The two flags are the state of the parser: a party is due, a privilege is due, or, with both
    // false, a "=", "+" or "," may follow.
    bool expectsWho = true;
    bool expectsPrivilege = false;
    for (const auto& token : tokens) {
        if (token.kind == fbstatement::Token::Kind::Space)
            continue;
        std::string word = fbstatement::nameOf(token);
        if (expectsWho) {
            shift = word == "USER" ? 0 : word == "GROUP" ? 3 : isSymbol(token, "*") ? 6 : -1;
            if (shift < 0)
                return std::nullopt;
            expectsWho = false;
        } else if (isSymbol(token, "=") || isSymbol(token, "+")) {
            if (expectsPrivilege)
                return std::nullopt;
            expectsPrivilege = true;
        } else if (expectsPrivilege) {
            int bit = word == "SELECT" ? 0 : word == "UPDATE" ? 1 : word == "DELETE" ? 2 : -1;
            if (bit < 0)
                return std::nullopt;
            mask |= 1 << (shift + bit);
            expectsPrivilege = false;
        } else if (isSymbol(token, ",")) {
            expectsWho = true;
        } else {
            return std::nullopt;
        }
    }
    // A list that breaks off after "=", "+" or "," is refused. An empty list passes and gives the
    // mask 0, which grants nothing.
    if (expectsPrivilege || (expectsWho && shift >= 0))
        return std::nullopt;
    return mask;
}

} // namespace

// The user the session was opened with counts as well, so a system session keeps its rights after
// switching to another user.
bool ServerSession::administers() const { return sessionUser_ == SystemUser || user_ == SystemUser; }

Ref<FBMetaData> ServerSession::runGroupStatement(const std::vector<fbstatement::Token>& tokens, const std::vector<std::string>& words)
{
    using fbstatement::quotedLiteral;
    using fbstatement::startsWith;
    // The table name may consist of several words, so the three key words are searched for and not
    // expected at a fixed place. Any other ALTER TABLE is left to the handlers that follow.
    if (startsWith(words, {"ALTER", "TABLE"}) && words.size() > 5) {
        for (size_t index = 2; index + 2 < words.size(); ++index)
            if (words[index] == "SET" && words[index + 1] == "DEFAULT" && words[index + 2] == "PRIVILEGES")
                return setDefaultPrivileges(tokens);
        return nullptr;
    }
    // The word counts are exact, so a statement with extra words is not taken for a group
    // statement and falls through to the null answer.
    const bool createsGroup = startsWith(words, {"CREATE", "GROUP"}) && words.size() == 3;
    const bool dropsGroup = startsWith(words, {"DROP", "GROUP"}) && (words.size() == 3 || (words.size() == 4 && (words[3] == "CASCADE" || words[3] == "RESTRICT")));
    const bool changesMembers = startsWith(words, {"ALTER", "GROUP"}) && words.size() == 6 && (words[3] == "ADD" || words[3] == "DROP") && words[4] == "USER";
    if (!createsGroup && !dropsGroup && !changesMembers)
        return nullptr;
    // Comes after the statement has been recognised; checked earlier, it would refuse ordinary
    // statements of other users, which also pass through here.
    if (!administers())
        return failure("Only " + std::string(SystemUser) + " may change groups");
    const std::string& group = words[2];
    if (!isValidUserName(group))
        return failure("Invalid group name: " + group);
    if (createsGroup)
        return runOnServer("INSERT INTO \"_FBACCESS\".\"GROUPS\" (\"GROUP_NAME\") VALUES (" + quotedLiteral(group) + ")", true);
    // RESTRICT adds the group's member rows to the users who have it as default group, so two
    // members and one such user give "3" and the drop is refused. The count runs in the same
    // transaction as the DELETE below.
    if (dropsGroup && words.size() == 4 && words[3] == "RESTRICT") {
        std::string error;
        if (!beginIfNeeded(&error))
            return failure(error);
        Result used = runSingle(connection_.get(),
            "SELECT (SELECT count(*) FROM \"_FBACCESS\".\"GROUP_USERS\" WHERE \"GROUP_NAME\" = " + quotedLiteral(group)
                + ") + (SELECT count(*) FROM \"_FBACCESS\".\"USERS\" WHERE \"DEFAULT_GROUP\" = " + quotedLiteral(group) + ")",
            &error);
        if (!error.empty())
            return serverFailure(used.get(), error);
        if (std::string(PQgetvalue(used.get(), 0, 0)) != "0")
            return failure("The group " + group + " still has members: RESTRICT drops only a group nobody belongs to");
    }
    if (dropsGroup) {
        auto record = runOnServer("DELETE FROM \"_FBACCESS\".\"GROUPS\" WHERE \"GROUP_NAME\" = " + quotedLiteral(group), true);
        // A DELETE that matches no row is a success for the server, so the row count is what
        // reveals an unknown group.
        return !record->errorsFound() && record->rowCount() == 0 ? failure("No such group: " + group) : record;
    }
    const std::string& member = words[5];
    if (words[3] == "ADD")
        return runOnServer("INSERT INTO \"_FBACCESS\".\"GROUP_USERS\" (\"GROUP_NAME\", \"USER_NAME\") VALUES (" + quotedLiteral(group) + ", "
                + quotedLiteral(member) + ")",
            true);
    // Leaving a group takes two steps in one transaction: the membership row goes first, and its
    // row count shows whether the user was a member at all; then the default group is cleared if
    // it was this one.
    auto record = runOnServer("DELETE FROM \"_FBACCESS\".\"GROUP_USERS\" WHERE \"GROUP_NAME\" = " + quotedLiteral(group) + " AND \"USER_NAME\" = "
            + quotedLiteral(member),
        true);
    if (record->errorsFound())
        return record;
    if (record->rowCount() == 0)
        return failure("The user " + member + " is no member of " + group);
    // A default group is one of the user's groups.
    auto cleared = runOnServer("UPDATE \"_FBACCESS\".\"USERS\" SET \"DEFAULT_GROUP\" = NULL WHERE \"USER_NAME\" = " + quotedLiteral(member)
            + " AND \"DEFAULT_GROUP\" = " + quotedLiteral(group),
        true);
    // The second step often changes no row, which is fine. The caller gets the record of the
    // first, whose count tells of the membership removed.
    return cleared->errorsFound() ? cleared : record;
}

// ALTER TABLE <table> SET DEFAULT PRIVILEGES (<list>) [USER <user>]: the mask of the user (the
// session's user without one) on the table, replacing the one before.
Ref<FBMetaData> ServerSession::setDefaultPrivileges(const std::vector<fbstatement::Token>& tokens)
{
    // Holds positions in tokens and not the tokens themselves, hence the double indexing below.
    const auto solid = fbstatement::solidTokens(tokens);
    // ALTER TABLE <name parts> SET DEFAULT PRIVILEGES ( <list> ) [USER <user>]
    size_t set = 2;
    while (set < solid.size() && fbstatement::nameOf(tokens[solid[set]]) != "SET")
        ++set;
    // In ALTER TABLE T SET DEFAULT PRIVILEGES (USER=SELECT) the solid tokens put SET at 3, the
    // opening parenthesis at 6 and the closing one at 10.
    size_t open = set + 3;
    size_t close = open + 1;
    while (close < solid.size() && !isSymbol(tokens[solid[close]], ")"))
        ++close;
    // set still at 2 means that no table name came before SET. Without any SET, the search ran to
    // the end, so open lies beyond the list; that test has to stand before the token at open is
    // read.
    if (set == 2 || open >= solid.size() || !isSymbol(tokens[solid[open]], "(") || close >= solid.size())
        return failure("SET DEFAULT PRIVILEGES needs a table and a parenthesised list");
    std::string table;
    // Joins the parts without the spaces between them, so S . T is looked up as S.T.
    for (size_t index = 2; index < set; ++index)
        table += tokens[solid[index]].text;
    // Cut from the full tokens between the parentheses, spaces included; privilegesMask skips
    // those.
    std::vector<fbstatement::Token> list(tokens.begin() + long(solid[open]) + 1, tokens.begin() + long(solid[close]));
    auto mask = privilegesMask(list);
    if (!mask)
        return failure("Invalid privileges list in: SET DEFAULT PRIVILEGES");
    std::string user = user_;
    size_t rest = close + 1;
    if (rest < solid.size()) {
        // What follows the list must be exactly two tokens, USER and a name.
        if (rest + 2 != solid.size() || fbstatement::nameOf(tokens[solid[rest]]) != "USER")
            return failure("SET DEFAULT PRIVILEGES ends with USER and a user name");
        user = fbstatement::nameOf(tokens[solid[rest + 1]]);
    }
    // Besides an administrator, a session may set the defaults of the user it works as now or of
    // the user it was opened with.
    if (!administers() && user_ != user && sessionUser_ != user)
        return otherUserRefused("set the default privileges");
    std::string serverTable = fbstatement::rewrite(table, [](std::string_view) { return std::string(); });
    std::string error;
    // The lookup below depends on the search path set with the transaction, so an unqualified
    // table name is resolved in the session's schema.
    if (!beginIfNeeded(&error))
        return failure(error);
    // to_regclass answers NULL for an unknown table where a cast would raise an error, and an
    // error would spoil the whole transaction.
    Result found = runSingle(connection_.get(), "SELECT to_regclass(" + fbstatement::quotedLiteral(serverTable) + ")::oid", &error);
    if (!error.empty())
        return serverFailure(found.get(), error);
    if (PQntuples(found.get()) != 1 || PQgetisnull(found.get(), 0, 0))
        return failure("No such table: " + table);
    // The row is keyed by table number and user, so setting privileges again replaces the mask and
    // does not add to it: 75 followed by 1 leaves 1.
    return runOnServer("INSERT INTO \"_FBACCESS\".\"ROW_PRIVILEGES_DEFAULTS\" (\"TABLE_OID\", \"USER_NAME\", \"MASK\") VALUES ("
            + std::string(PQgetvalue(found.get(), 0, 0)) + ", " + fbstatement::quotedLiteral(user) + ", " + std::to_string(*mask)
            + ") ON CONFLICT (\"TABLE_OID\", \"USER_NAME\") DO UPDATE SET \"MASK\" = EXCLUDED.\"MASK\"",
        true);
}

} // namespace fbaccess
