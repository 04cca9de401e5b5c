/*
 * Offers a database connection to callers and hands nearly all the work to a server session. The
 * connecting functions open the link first and then attach a session and a message socket to a new
 * object; the other instance methods use these directly, so attach has to come first. A failed
 * connect leaves no object behind, so its reason is kept per thread, while later errors are kept
 * by the session.
 */
#include "Platform/FBAccess/FBDatabaseConnection.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/FBAccess/FBBlobHandle.h"
#include "Platform/FBAccess/FBErrorMetaData.h"
#include "Platform/FBAccess/FBMessageSocket.h"
#include "Platform/FBAccess/FBMetaData.h"
#include "Platform/FBAccess/Private/FBServerSession.h"

#include <string>

DEFINE_CLASS(FBDatabaseConnection, Object);

namespace {

// Written only when connecting fails and not cleared by a later success, so it is meaningful right
// after a nil result.
thread_local std::string lastConnectionFailure;

Ref<FBDatabaseConnection> connectionTo(fbaccess::ServerAddress address, const String& password)
{
    // An empty password is left out of the parameters altogether rather than sent as an empty one.
    if (password.length() > 0)
        address.parameters.emplace_back("password", password.utf8());
    std::string error;
    fbaccess::Connection connection = fbaccess::openConnection(address, &error);
    if (!connection) {
        lastConnectionFailure = error;
        return nullptr;
    }
    auto created = make<FBDatabaseConnection>();
    // The session takes over the address, password included, along with the open connection;
    // reconnect is later called without any parameters.
    created->attach(std::make_unique<fbaccess::ServerSession>(std::move(connection), std::move(address)));
    return created;
}

} // namespace

FBDatabaseConnection::FBDatabaseConnection() = default;
// Defined here because the header only declares the session and socket classes, and destroying the
// unique_ptr members needs their full definitions.
FBDatabaseConnection::~FBDatabaseConnection() = default;

void FBDatabaseConnection::attach(std::unique_ptr<fbaccess::ServerSession> session)
{
    session_ = std::move(session);
    // The socket is built on the session just stored, so the session must be in place first. Being
    // declared later, the socket is also destroyed first.
    socket_ = std::make_unique<FBMessageSocket>(*session_);
}

Ref<FBDatabaseConnection> FBDatabaseConnection::connectToDatabaseNamed(const String& name, const String& host, const String& password)
{
    return connectionTo({{{"host", host.utf8()}, {"dbname", name.utf8()}}}, password);
}

Ref<FBDatabaseConnection> FBDatabaseConnection::connectToDatabaseUsingPort(int32_t port, const String& host, const String& password)
{
    // Names a port and no database, unlike the variant above, which names a database and no port.
    return connectionTo({{{"host", host.utf8()}, {"port", std::to_string(port)}}}, password);
}

Ref<String> FBDatabaseConnection::errorMessage() { return String::withUTF8(lastConnectionFailure); }

void FBDatabaseConnection::setShareDatabaseConnections(bool) { }

// The system user is accepted but not used, and a nil session name is passed on as the empty text.
Ref<FBMetaData> FBDatabaseConnection::createSession(const String* sessionName, const String& user, const String& password, const String*)
{
    return session_->createSession(sessionName ? sessionName->utf8() : std::string(), user.utf8(), password.utf8());
}

Ref<FBMetaData> FBDatabaseConnection::executeDirectSQL(const String& sql) { return session_->execute(sql.utf8()); }

Ref<FBMetaData> FBDatabaseConnection::executeDirectSQL(const String& sql, int32_t count, Ref<Object>* rows)
{
    auto record = session_->execute(sql.utf8());
    // With no place for rows, `count` is ignored and nothing is fetched. After an error the
    // caller's pointer is set to nil, so it keeps no rows from an earlier call.
    if (rows)
        *rows = record->errorsFound() ? nullptr : session_->fetch(count, record->fetchHandle().get());
    return record;
}

Ref<Object> FBDatabaseConnection::fetch(int32_t count, const Object* fetchHandle) { return session_->fetch(count, fetchHandle); }
Ref<Array> FBDatabaseConnection::buildRowsFrom(const Object* rawRows) { return session_->buildRowsFrom(rawRows); }
void FBDatabaseConnection::cancelFetch(const Object* fetchHandle) { session_->cancelFetch(fetchHandle); }
Ref<FBMetaData> FBDatabaseConnection::commit() { return session_->commit(); }
Ref<FBMetaData> FBDatabaseConnection::rollback() { return session_->rollback(); }
Ref<FBMetaData> FBDatabaseConnection::stopDatabase() { return session_->stopDatabase(); }

Ref<FBBlobHandle> FBDatabaseConnection::writeBLOB(const Data& data)
{
    // Data and text share one session call. The const_cast is there only because Ref holds a
    // non-const pointer.
    return session_->writeLargeObject(Ref<Object>(const_cast<Data*>(&data)));
}

Ref<FBBlobHandle> FBDatabaseConnection::writeCLOB(const String& text)
{
    return session_->writeLargeObject(Ref<Object>(const_cast<String*>(&text)));
}

// The session returns either kind as a plain Object; the cast narrows it to the kind asked for.
Ref<Data> FBDatabaseConnection::readBLOB(const FBBlobHandle& handle) { return as<Data>(session_->readLargeObject(handle)); }
Ref<String> FBDatabaseConnection::readCLOB(const FBBlobHandle& handle) { return as<String>(session_->readLargeObject(handle)); }

FBErrorMetaData* FBDatabaseConnection::errorMetaData() const { return session_->lastError(); }
// Replaces the session's last error with a new record holding just this text, with the default
// cause Statement.
void FBDatabaseConnection::setErrorMessage(const String& message) { session_->setLastError(FBErrorMetaData::withMessage(message)); }

bool FBDatabaseConnection::connected() const { return session_->connected(); }
bool FBDatabaseConnection::reconnect() { return session_->reconnect(); }
void FBDatabaseConnection::close() { session_->close(); }
// The socket stays owned by the connection, so the reference must not be kept beyond its life.
FBMessageSocket& FBDatabaseConnection::dbSocket() { return *socket_; }
