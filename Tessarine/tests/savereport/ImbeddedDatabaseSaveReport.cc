// What an editing program of an embedded database sends after each save, for the visible check's
// editing program (tools/visible-check/walks/imbedded-databases): started with the feedback port
// and the record's global identity text, it calls storeDidSaveForImbeddedDatabaseID: with the
// identity on the feedback server at 127.0.0.1 and that port. Ends with 0 once the report is
// sent, 1 when the server cannot be reached.

#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Docuvane/Desktop/SDMImbeddedDatabaseManager.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Selector.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ImbeddedDatabaseSaveReport PORT IDENTITY\n");
        return 2;
    }
    Ref<SRConnection> connection = SRConnection::initWithPort(std::atoi(argv[1]), *String::withUTF8("127.0.0.1"));
    Ref<SRProxy> root = connection ? connection->rootProxy() : nullptr;
    if (!root) {
        std::fprintf(stderr, "ImbeddedDatabaseSaveReport: no feedback server at port %s\n", argv[1]);
        return 1;
    }
    root->setProtocolForProxy(&imbeddedDatabaseFeedbackProtocol());
    try {
        root->forwardInvocation(Selector("storeDidSaveForImbeddedDatabaseID:"), {String::withUTF8(argv[2])});
    } catch (const Exception& failure) {
        std::fprintf(stderr, "ImbeddedDatabaseSaveReport: %s\n", failure.what());
        return 1;
    }
    connection->closeClientConnection();
    return 0;
}
