#pragma once

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

// The databases of one host for one adaptor: listing, creating, starting and stopping them. Each
// adaptor plug-in ships the subclass "OV<adaptor>HostChannel"; the base answers neutrally.
// Status values: 0 stopped, 1 starting, 2 running, 3 stopping, -1 not determined.
class OVHostChannel : public Object {
    OBJECT_CLASS(OVHostChannel)
public:
    // The base keeps nothing; NO drops the channel.
    virtual bool initWithHostName(const String& hostName);
    // A channel for the one database file at the path, where the adaptor keeps a database as a
    // file; NO in the base.
    virtual bool initWithDatabasePath(const String& path);
    // nil in the base.
    virtual Ref<String> adaptorName();
    virtual Ref<String> compactDatabaseName(const String& name);
    // nil in the base.
    virtual Ref<Array> availableDatabaseNames();
    // -1 in the base.
    virtual int32_t statusForDatabaseNamed(const String& name);
    virtual bool createDatabaseNamed(const String& name);
    virtual bool startDatabaseNamed(const String& name);
    virtual bool stopDatabaseNamed(const String& name);

    // The available database names sorted, each as "[<adaptor>]::<name>".
    Ref<Array> availableQualifiedDatabaseNames();
    static int32_t statusForDatabaseNamed(const String& name, const String& adaptorName);
    // The loaded class of that name, after loading the adaptor bundles when it is missing; nil
    // when there is none.
    static const Class* hostChannelClassForClassName(const String& name);
};
