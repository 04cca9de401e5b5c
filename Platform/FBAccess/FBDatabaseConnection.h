#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>
#include <memory>

class Array;
class Data;
class FBBlobHandle;
class FBErrorMetaData;
class FBMetaData;
class FBMessageSocket;
namespace fbaccess {
class ServerSession;
}

// A connection to one database of a FrontBase server, with one session on it. Statement texts
// are sent in the FrontBase dialect (several separated by ";"); the connection answers a result
// record per text, the record of its last statement or of the first that failed.
//
// Transactions are opened by the first statement after the last commit or rollback, in the mode
// the last "SET TRANSACTION ...;" chose; "SET COMMIT TRUE;" commits after every statement.
// Queries leave their rows open behind the record's fetch handle until they are fetched or
// cancelled.
//
// One thread at a time; connections are never shared between callers.
class FBDatabaseConnection : public Object {
    OBJECT_CLASS(FBDatabaseConnection)
public:
    FBDatabaseConnection();
    ~FBDatabaseConnection() override;

    // nil on failure, with the reason in `errorMessage`. The database password may be empty.
    static Ref<FBDatabaseConnection> connectToDatabaseNamed(const String& name, const String& host, const String& password);
    static Ref<FBDatabaseConnection> connectToDatabaseUsingPort(int32_t port, const String& host, const String& password);
    // The reason of the calling thread's last failed connection.
    static Ref<String> errorMessage();
    // Connections are never shared; the call is accepted for callers that switch sharing off.
    static void setShareDatabaseConnections(bool share);

    // Opens the session of the user: the password is the user's digest (FBPasswordDigest), or the
    // empty text. The record reports "No such user" or a wrong password as errors.
    Ref<FBMetaData> createSession(const String* sessionName, const String& user, const String& password, const String* systemUser);

    Ref<FBMetaData> executeDirectSQL(const String& sql);
    // The same, and the first rows of a query (up to count) fetched at once into rows (raw rows, nil
    // when the statement answered none).
    Ref<FBMetaData> executeDirectSQL(const String& sql, int32_t count, Ref<Object>* rows);
    // The next batch of at most count raw rows of the open result; nil when none are left.
    Ref<Object> fetch(int32_t count, const Object* fetchHandle);
    // Each raw row as an array of column values: numbers, decimal numbers, texts, dates, data, and
    // FBNull for NULL.
    Ref<Array> buildRowsFrom(const Object* rawRows);
    // Frees the open result.
    void cancelFetch(const Object* fetchHandle);

    Ref<FBMetaData> commit();
    Ref<FBMetaData> rollback();
    // Stops the database: ends every session on it (this one included) and refuses new ones until
    // it is started again through the exec handler.
    Ref<FBMetaData> stopDatabase();

    // Large objects, written in the current transaction; nil (the reason in errorMetaData) when
    // the transaction may not write.
    Ref<FBBlobHandle> writeBLOB(const Data& data);
    Ref<FBBlobHandle> writeCLOB(const String& text);
    // The value behind a handle of this connection's current transaction; nil for another handle.
    Ref<Data> readBLOB(const FBBlobHandle& handle);
    Ref<String> readCLOB(const FBBlobHandle& handle);

    // The error record of the last failure; nil before any.
    FBErrorMetaData* errorMetaData() const;
    void setErrorMessage(const String& message);

    bool connected() const;
    // Connects again with the same parameters and opens the same session; NO when it fails.
    bool reconnect();
    void close();

    // The raw message exchange with the server ("U" asks for the transaction version).
    FBMessageSocket& dbSocket();

    // Used by the connecting operations.
    void attach(std::unique_ptr<fbaccess::ServerSession> session);

private:
    std::unique_ptr<fbaccess::ServerSession> session_;
    std::unique_ptr<FBMessageSocket> socket_;
};
