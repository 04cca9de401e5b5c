/*
 * Defines the libpq functions this library uses under their own names, so that other code calls
 * them as usual while libpq itself is loaded at run time. loadClientLibrary has to succeed before
 * the first of them is called. Each forwarder looks up its namesake on its first call, keeps the
 * pointer in a local static and passes arguments and result through unchanged.
 */
#include "Platform/FBAccess/Private/FBClientLibrary.h"

#include "Platform/Core/Runtime/SystemLibrary.h"

#include <libpq-fe.h>

#include <stdexcept>

// The client library's functions this library calls, each forwarded to the library loaded at the
// first connection. Hidden: a program that links the client library itself keeps its own.

namespace {

// One object, made at first use, serves both the loading and the lookups, so a function is
// searched for in the very library that loadClientLibrary loaded.
SystemLibrary& clientLibrary()
{
    static SystemLibrary library("libpq.so.5");
    return library;
}

// Every call needs a connection or its result, so the library is loaded by then; a function it
// lacks is a wrong installation.
template <class Function>
Function* clientFunction(const char* name)
{
    // Function is a function type taken from libpq's header, so the pointer has the exact
    // signature. When this throws, the caller's static stays uninitialised and its next call tries
    // the lookup again.
    std::string error;
    Function* function = clientLibrary().function<Function>(name, &error);
    if (!function)
        throw std::runtime_error(error);
    return function;
}

} // namespace

namespace fbaccess {

bool loadClientLibrary(std::string* error) { return clientLibrary().load(error); }

} // namespace fbaccess

// C linkage makes the definitions match the declarations in libpq-fe.h.
#define CLIENT_FUNCTION extern "C" __attribute__((visibility("hidden")))

CLIENT_FUNCTION PGconn* PQconnectdbParams(const char* const* keywords, const char* const* values, int expandName)
{
    // The pattern of all forwarders: decltype only reads the type of the function being defined,
    // and the string must repeat its name. The call has to go through the pointer, as calling the
    // name would recurse. The static is initialised once, even with several threads.
    static auto* function = clientFunction<decltype(PQconnectdbParams)>("PQconnectdbParams");
    return function(keywords, values, expandName);
}

// Also needed for a connection that failed to open, since libpq returns an object for it that
// holds the error text.
CLIENT_FUNCTION void PQfinish(PGconn* connection)
{
    static auto* function = clientFunction<decltype(PQfinish)>("PQfinish");
    function(connection);
}

CLIENT_FUNCTION ConnStatusType PQstatus(const PGconn* connection)
{
    static auto* function = clientFunction<decltype(PQstatus)>("PQstatus");
    return function(connection);
}

CLIENT_FUNCTION PGTransactionStatusType PQtransactionStatus(const PGconn* connection)
{
    static auto* function = clientFunction<decltype(PQtransactionStatus)>("PQtransactionStatus");
    return function(connection);
}

CLIENT_FUNCTION char* PQerrorMessage(const PGconn* connection)
{
    static auto* function = clientFunction<decltype(PQerrorMessage)>("PQerrorMessage");
    return function(connection);
}

CLIENT_FUNCTION char* PQdb(const PGconn* connection)
{
    static auto* function = clientFunction<decltype(PQdb)>("PQdb");
    return function(connection);
}

CLIENT_FUNCTION PQnoticeProcessor PQsetNoticeProcessor(PGconn* connection, PQnoticeProcessor processor, void* argument)
{
    static auto* function = clientFunction<decltype(PQsetNoticeProcessor)>("PQsetNoticeProcessor");
    return function(connection, processor, argument);
}

// Accepts several statements in one text and gives the result of the last one run.
CLIENT_FUNCTION PGresult* PQexec(PGconn* connection, const char* command)
{
    static auto* function = clientFunction<decltype(PQexec)>("PQexec");
    return function(connection, command);
}

// Accepts a single statement only, unlike PQexec.
CLIENT_FUNCTION PGresult* PQexecParams(PGconn* connection, const char* command, int count, const Oid* types,
    const char* const* values, const int* lengths, const int* formats, int resultFormat)
{
    static auto* function = clientFunction<decltype(PQexecParams)>("PQexecParams");
    return function(connection, command, count, types, values, lengths, formats, resultFormat);
}

CLIENT_FUNCTION void PQclear(PGresult* result)
{
    static auto* function = clientFunction<decltype(PQclear)>("PQclear");
    function(result);
}

CLIENT_FUNCTION ExecStatusType PQresultStatus(const PGresult* result)
{
    static auto* function = clientFunction<decltype(PQresultStatus)>("PQresultStatus");
    return function(result);
}

// The text belongs to the result, so copy it before PQclear.
CLIENT_FUNCTION char* PQresultErrorMessage(const PGresult* result)
{
    static auto* function = clientFunction<decltype(PQresultErrorMessage)>("PQresultErrorMessage");
    return function(result);
}

// Null when the result has no such field.
CLIENT_FUNCTION char* PQresultErrorField(const PGresult* result, int field)
{
    static auto* function = clientFunction<decltype(PQresultErrorField)>("PQresultErrorField");
    return function(result, field);
}

// The count comes as text, empty for a command that has none.
CLIENT_FUNCTION char* PQcmdTuples(PGresult* result)
{
    static auto* function = clientFunction<decltype(PQcmdTuples)>("PQcmdTuples");
    return function(result);
}

CLIENT_FUNCTION int PQntuples(const PGresult* result)
{
    static auto* function = clientFunction<decltype(PQntuples)>("PQntuples");
    return function(result);
}

CLIENT_FUNCTION int PQnfields(const PGresult* result)
{
    static auto* function = clientFunction<decltype(PQnfields)>("PQnfields");
    return function(result);
}

CLIENT_FUNCTION Oid PQftype(const PGresult* result, int column)
{
    static auto* function = clientFunction<decltype(PQftype)>("PQftype");
    return function(result, column);
}

// The pointer is valid until the result is cleared. A NULL gives an empty text, which only
// PQgetisnull tells from an empty value.
CLIENT_FUNCTION char* PQgetvalue(const PGresult* result, int row, int column)
{
    static auto* function = clientFunction<decltype(PQgetvalue)>("PQgetvalue");
    return function(result, row, column);
}

CLIENT_FUNCTION int PQgetisnull(const PGresult* result, int row, int column)
{
    static auto* function = clientFunction<decltype(PQgetisnull)>("PQgetisnull");
    return function(result, row, column);
}

// Returns newly allocated memory, which the caller gives back through PQfreemem.
CLIENT_FUNCTION unsigned char* PQunescapeBytea(const unsigned char* text, size_t* length)
{
    static auto* function = clientFunction<decltype(PQunescapeBytea)>("PQunescapeBytea");
    return function(text, length);
}

CLIENT_FUNCTION void PQfreemem(void* memory)
{
    static auto* function = clientFunction<decltype(PQfreemem)>("PQfreemem");
    function(memory);
}

#undef CLIENT_FUNCTION
