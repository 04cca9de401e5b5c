#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

class Dictionary;

// The databases of one host: their status, creating, starting, stopping and deleting them. Each
// call reaches the server anew, so a handler never reports a state it did not just read.
//
// Status numbers: -1 the database is unknown or its state cannot be read (the server does not
// answer), 0 it exists and is stopped, 2 it runs. A stopped database refuses sessions.
// Exec passwords are accepted and not checked: the server's own access rules guard it.
class FBExecHandler : public Object {
    OBJECT_CLASS(FBExecHandler)
public:
    FBExecHandler() = default;

    // nil, with the reason in `errorMessage`, when the host's server does not answer.
    static Ref<FBExecHandler> handlerForHost(const String& host);
    static Ref<String> errorMessage();
    // The database name without folders and without the extension ".fb".
    static Ref<String> compactDatabaseName(const String& name);

    int32_t statusForDatabaseNamed(const String& name);
    // Starts a stopped database; with options containing "-create", an unknown one is created
    // and started. YES when the database runs afterwards.
    bool startDatabaseNamed(const String& name);
    bool startDatabaseNamed(const String& name, const String* options);
    bool startDatabaseNamed(const String& name, const String* options, const String* execPassword);
    // Stops a running database, ending its sessions.
    bool killDatabaseNamed(const String& name);
    // Deletes a stopped database.
    bool deleteDatabaseNamed(const String& name, const String* execPassword = nullptr);
    // Database name → status number.
    Ref<Dictionary> availableDatabases();

private:
    Ref<String> host_;
};
