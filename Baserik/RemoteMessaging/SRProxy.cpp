/*
 * Carries calls either to a local object or over a shared link to an object of the peer. Which one
 * is settled at creation: a local proxy holds the object, a remote one holds the link and the
 * peer's identifier. A remote call is checked against the protocol, encoded, exchanged for one
 * answer under the link's lock and decoded. Destroying a remote proxy sends a release for its
 * identifier over the same link.
 */
#include "Baserik/RemoteMessaging/SRProxy.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/RemoteMessaging/SRInvocationEncoding.h"
#include "Baserik/RemoteMessaging/SRMessage.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <fmt/format.h>

DEFINE_CLASS(SRProxy, Object);

SRProxy::~SRProxy()
{
    // Local proxies have no link, and clearRemoteObject empties the identifier; in both cases
    // there is no registration to give back.
    if (link_ && remoteObjectAsData_)
        sendRelease();
}

Ref<SRProxy> SRProxy::initWithTargetAsData(Ref<Data> identifier, const SRRemoteLink& link, const SRProtocol* protocol)
{
    Ref<SRProxy> proxy = adopt(new SRProxy());
    proxy->remoteObjectAsData_ = std::move(identifier);
    proxy->link_ = link;
    proxy->protocol_ = protocol;
    return proxy;
}

Ref<SRProxy> SRProxy::initWithLocal(Ref<Object> object, const SRProtocol* protocol)
{
    Ref<SRProxy> proxy = adopt(new SRProxy());
    proxy->localObject_ = std::move(object);
    proxy->protocol_ = protocol;
    return proxy;
}

std::optional<uint64_t> SRProxy::localObjectIdentifierForObject(const Object* object)
{
    if (!object)
        return std::nullopt;
    // An address names an object only while it lives; a local proxy holds a reference to its
    // object, so the address is not reused while the proxy exists.
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object));
}

const SRMethodSignature* SRProxy::methodSignatureForSelector(const Selector& selector) const
{
    return protocol_ ? protocol_->signatureForSelector(selector) : nullptr;
}

Ref<Object> SRProxy::forwardInvocation(const Selector& selector, const std::vector<Ref<Object>>& arguments)
{
    if (localObject_)
        return localObject_->perform(selector, arguments);
    return forwardToPeer(selector, arguments);
}

Ref<Object> SRProxy::forwardToPeer(const Selector& selector, const std::vector<Ref<Object>>& arguments)
{
    const SRMethodSignature* signature = methodSignatureForSelector(selector);
    if (!signature) {
        SRLog("Warning: objcSignature could not be determined for selector %s", selector.name());
        throw UnrecognizedSelectorException(fmt::format("{} is not an operation of the proxy's protocol {}", selector.name(), protocol_ ? protocol_->name() : "(none)"));
    }
    // Raised before anything is encoded or sent, so the connection stays usable for the next call.
    if (arguments.size() != signature->argumentTypes.size())
        throw InvalidArgumentException(fmt::format("{} takes {} arguments, {} given", selector.name(), signature->argumentTypes.size(), arguments.size()));
    // An identifier also implies a link, because initWithTargetAsData sets both; past the check
    // below, link_ can be dereferenced.
    Ref<Data> target = remoteObjectAsData_;
    if (!target)
        throw SRGeneralException(fmt::format("{} cannot be sent: the proxy's remote object was cleared", selector.name()));

    // The invoke parameter is an array in fixed order: the peer's identifier, the selector's name,
    // the encoded arguments.
    auto parameter = Array::withObjects({target, String::withUTF8(selector.name()), encodedArguments(*signature, arguments, *link_)});
    auto answer = link_->exchange(*messageWithCommand(SRInvokeCommand, parameter.get()), signature->oneway);
    // This has to come before the test for a missing answer: a one-way exchange answers nil too,
    // which would otherwise be taken for a closed connection.
    if (signature->oneway)
        return nullptr;
    if (!answer)
        throw SRFileHandleReadException(fmt::format("The connection closed before the answer to {} arrived", selector.name()));
    int command = 0;
    Ref<Object> result;
    if (!extractCommand(*answer, command, result))
        return nullptr;
    if (command != SRInvokeAnswer)
        throw SRGeneralException(fmt::format("The peer answered {} with command {}", selector.name(), command));
    auto elements = as<Array>(result);
    return decodedReturnValue(*signature, elements ? elements->firstObject() : nullptr, *link_);
}

// Runs inside the destructor, which is implicitly noexcept: an exception leaving it would end the
// process, so failures to send are logged instead.
void SRProxy::sendRelease()
{
    // A closed connection has no peer left to tell.
    if (link_->handle().sock() < 0)
        return;
    try {
        auto release = messageWithCommand(SRReleaseCommand, Array::withObjects({remoteObjectAsData_}).get());
        // The lock keeps the release from going out in the middle of another call's exchange.
        // Dropping the last reference to a proxy can therefore wait until a call under way has its
        // answer. No answer is read for the release.
        link_->withExchangeLock([&](SRFileHandle& handle) { handle.sendMessage(*release); });
    } catch (const std::exception& exception) {
        SRLog("Could not send SRGoingToReleaseProxyWithRemoteId in [SRProxy dealloc]: %s", exception.what());
    }
}
