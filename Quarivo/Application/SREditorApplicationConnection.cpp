/*
 * Turns typed calls into messages to an editor program in another process. connectToPort opens the
 * connection, takes the root proxy and gives it the protocol; each call then forwards a selector
 * with its arguments as objects. The selector strings in the calls must match those in the
 * protocol definition.
 */
#include "Quarivo/Application/SREditorApplicationConnection.h"

#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(SREditorApplicationConnection, Object);

const SRProtocol& objectEditorApplicationProtocol()
{
    // The function-local static defines the protocol on the first call, whoever makes it; later
    // calls get the same one.
    static const SRProtocol& protocol = SRProtocol::define("OVObjectEditorApplicationProtocol", {
        SRProtocol::method<void()>("keepAlive"),
        SRProtocol::method<void(Ref<Dictionary>, Ref<String>)>("establishDatabaseConnection:application:"),
        SRProtocol::method<void(Ref<String>)>("editObjectWithObjectIDRepresentation:"),
    });
    return protocol;
}

namespace {

// Defined at load time, so that it can be found by name.
[[maybe_unused]] const SRProtocol& objectEditorApplicationDefinition = objectEditorApplicationProtocol();

} // namespace

Ref<SREditorApplicationConnection> SREditorApplicationConnection::connectToPort(int port)
{
    auto connection = SRConnection::initWithPort(port, *"127.0.0.1"_s);
    auto proxy = connection ? connection->rootProxy() : nullptr;
    // A missing connection and a missing root proxy both end here, so an instance handed out has
    // both members set and the calls below need no test.
    if (!proxy)
        return nullptr;
    proxy->setProtocolForProxy(&objectEditorApplicationProtocol());
    Ref<SREditorApplicationConnection> editor = adopt(new SREditorApplicationConnection());
    editor->connection_ = std::move(connection);
    editor->proxy_ = std::move(proxy);
    return editor;
}

void SREditorApplicationConnection::keepAlive()
{
    static const Selector selector("keepAlive");
    proxy_->forwardInvocation(selector);
}

void SREditorApplicationConnection::establishDatabaseConnection(Dictionary* connectionDictionary, String* applicationName)
{
    static const Selector selector("establishDatabaseConnection:application:");
    // Either argument may be nil: SREditorApplications passes nil when it has no model or no
    // loaded application.
    proxy_->forwardInvocation(selector, {Ref<Object>(connectionDictionary), Ref<Object>(applicationName)});
}

void SREditorApplicationConnection::editObjectWithObjectIDRepresentation(const String& representation)
{
    static const Selector selector("editObjectWithObjectIDRepresentation:");
    proxy_->forwardInvocation(selector, {representation.copy()});
}
