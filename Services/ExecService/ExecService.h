#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <string>

class Array;
class Number;
class OVHostChannel;
class String;

// The root object of the exec service program: the operations of OVExecProtocol over the SQLite
// databases of one folder, each a file directly in it, reached through the SQLite adaptor's host
// channel made for that file. Other adaptors' databases are not served: they are not known (-1)
// and cannot be created, started or stopped.
//
// A database name is one file name: a name with "/" or ".." or a leading "." is refused with
// InvalidArgumentException, which the client receives as an exception answer.
class ExecService : public Object {
    OBJECT_CLASS(ExecService)
public:
    explicit ExecService(const std::string& folder);

    // "[SQLite]::<file>" of each file in the folder whose name a database may have, sorted.
    Ref<Array> availableQualifiedDatabaseNames();
    Ref<Number> statusForDatabaseNamed(Ref<String> name, Ref<String> adaptorName);
    Ref<Number> statusForDatabaseWithQualifiedDatabaseName(Ref<String> qualifiedName);
    void createDatabaseNamed(Ref<String> name, Ref<String> adaptorName);
    void startDatabaseWithQualifiedDatabaseName(Ref<String> qualifiedName);
    // A database file cannot be stopped: it stays running.
    void stopDatabaseWithQualifiedDatabaseName(Ref<String> qualifiedName);

private:
    // The SQLite host channel of the database's file; nil for another adaptor. Raises for a name
    // that is no file name of the folder.
    Ref<OVHostChannel> channelForDatabase(const String* name, const String* adaptorName) const;
    Ref<OVHostChannel> channelForQualifiedName(const String* qualifiedName, Ref<String>* name) const;

    std::string folder_;
};
