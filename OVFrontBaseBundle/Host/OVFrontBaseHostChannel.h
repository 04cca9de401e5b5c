#pragma once

#include "Entavo/Adaptors/OVHostChannel.h"

class FBExecHandler;

// The FrontBase adaptor's host channel: the databases of one host through the client library's
// exec handler. Start options of a database are read from its options file
// ("/usr/local/FrontBase/Databases/<name>.options" under the root prefix).
//
// Without a handler (its server did not answer when the channel was made) every status is -1,
// not determined: a status that cannot be read must not pass for a stopped database, which would
// close the user's windows. Creating and starting then answer NO, stopping YES, the list nil.
class OVFrontBaseHostChannel : public OVHostChannel {
    OBJECT_CLASS(OVFrontBaseHostChannel)
public:
    OVFrontBaseHostChannel();
    ~OVFrontBaseHostChannel() override;

    bool initWithHostName(const String& hostName) override;
    Ref<String> adaptorName() override;
    Ref<String> compactDatabaseName(const String& name) override;
    Ref<Array> availableDatabaseNames() override;
    int32_t statusForDatabaseNamed(const String& name) override;
    bool createDatabaseNamed(const String& name) override;
    bool startDatabaseNamed(const String& name) override;
    bool stopDatabaseNamed(const String& name) override;

    // The content of the database's options file; nil when there is none (or the name would
    // leave the folder).
    static Ref<String> optionsForDatabaseName(const String& name);

    static Ref<Object> statusForDatabaseNamed(const String& name, FBExecHandler& exec);
    // Creates the database ("-create") when the handler does not know it.
    static void createDatabaseNamed(const String& name, FBExecHandler& exec);
    // YES when it runs; starts a stopped one; NO in any other state.
    static bool startDatabaseNamed(const String& name, FBExecHandler& exec);

private:
    Ref<FBExecHandler> exec_;
};
