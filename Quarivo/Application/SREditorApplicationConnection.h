#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Quarivo/FormWindows/FormWindowServices.h"

class Dictionary;
class SRConnection;
class SRProtocol;
class SRProxy;

// What an editor application answers over remote messaging: keepAlive (answers while the program
// lives), establishDatabaseConnection:application: (connection dictionary, application name) and
// editObjectWithObjectIDRepresentation: (an object identity's text form).
const SRProtocol& objectEditorApplicationProtocol();

// A client connection to a running editor application on this host, through the root proxy of
// its server. The calls raise what the peer or the socket raises: a dead program raises.
class SREditorApplicationConnection : public Object, public FormEditorApplication {
    OBJECT_CLASS(SREditorApplicationConnection)
public:
    // nil when nothing answers at the port on the loopback address.
    static Ref<SREditorApplicationConnection> connectToPort(int port);

    void keepAlive();
    void establishDatabaseConnection(Dictionary* connectionDictionary, String* applicationName);
    void editObjectWithObjectIDRepresentation(const String& representation) override;

private:
    SREditorApplicationConnection() = default;

    Ref<SRConnection> connection_;
    Ref<SRProxy> proxy_;
};
