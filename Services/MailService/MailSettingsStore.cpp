/*
 * Keeps one row of mail settings per user in an SQLite table. The constructor prepares the file
 * and the table, so the other methods can rely on both. Each setter inserts the user's row or
 * updates its own columns in it, and settingsOfUser reads the whole row back. User names are used
 * as given; the caller has to bring them into one spelling.
 */
#include "Services/MailService/MailSettingsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file exists with mode 0600 before SQLite opens it (its journals take the file's mode).
const std::string& privateFile(const std::string& path)
{
    // The mode given to open applies only to a file it creates; the chmod below also narrows a
    // file that was already there.
    int descriptor = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (descriptor >= 0)
        ::close(descriptor);
    ::chmod(path.c_str(), 0600);
    return path;
}

} // namespace

MailSettingsStore::MailSettingsStore(const std::string& path) : database_(privateFile(path))
{
    database_.execute("CREATE TABLE IF NOT EXISTS MailSettings (user TEXT PRIMARY KEY, forwardAddress TEXT NOT NULL DEFAULT '', "
                      "preserveCopy INTEGER NOT NULL DEFAULT 0, autorespond INTEGER NOT NULL DEFAULT 0, "
                      "autoresponseMessage TEXT NOT NULL DEFAULT '')");
}

MailSettings MailSettingsStore::settingsOfUser(const std::string& user)
{
    ServiceDatabase::Statement query(database_,
        "SELECT forwardAddress, preserveCopy, autorespond, autoresponseMessage FROM MailSettings WHERE user = ?");
    query.bind(1, user);
    MailSettings settings;
    // Without a row the default-constructed settings are returned.
    if (query.step())
        settings = {query.text(0), query.integer(1) != 0, query.integer(2) != 0, query.text(3)};
    return settings;
}

// The update names just the forwarding columns, so a stored autoresponse text survives; "excluded"
// is the row the insert tried to add.
void MailSettingsStore::setForward(const std::string& user, const std::string& forwardAddress, bool preserveCopy, bool autorespond)
{
    ServiceDatabase::Statement update(database_,
        "INSERT INTO MailSettings (user, forwardAddress, preserveCopy, autorespond) VALUES (?, ?, ?, ?) ON CONFLICT(user) DO UPDATE "
        "SET forwardAddress = excluded.forwardAddress, preserveCopy = excluded.preserveCopy, autorespond = excluded.autorespond");
    update.bind(1, user).bind(2, forwardAddress).bind(3, int64_t(preserveCopy)).bind(4, int64_t(autorespond));
    update.step();
}

// For a new user the columns left out take the table's defaults: no forwarding, both flags 0.
void MailSettingsStore::setAutoresponseMessage(const std::string& user, const std::string& message)
{
    ServiceDatabase::Statement update(database_, "INSERT INTO MailSettings (user, autoresponseMessage) VALUES (?, ?) ON CONFLICT(user) "
                                                 "DO UPDATE SET autoresponseMessage = excluded.autoresponseMessage");
    update.bind(1, user).bind(2, message);
    update.step();
}
