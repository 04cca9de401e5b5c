#pragma once

#include "Baserik/RemoteMessaging/SRProtocol.h"
#include "Baserik/RemoteMessaging/SRRemoteLink.h"

#include <optional>
#include <vector>

// Stands for an object of another process (a remote proxy) or, inside a server port, for a local
// object that the port's client may call (a local proxy). Either way the proxy's protocol names
// the operations that cross: a remote proxy sends only those, a port performs only those.
//
// A remote proxy keeps its connection's link, so calls through it work while it lives; when it
// goes it tells the peer (command 5) that the peer may drop its registration.
class SRProxy : public Object {
    OBJECT_CLASS(SRProxy)
public:
    ~SRProxy() override;

    // A remote proxy for the peer's object of that identifier (8 bytes, kept as received).
    static Ref<SRProxy> initWithTargetAsData(Ref<Data> identifier, const SRRemoteLink& link, const SRProtocol* protocol = nullptr);
    // A local proxy for the object, served under the protocol (nullptr: no operation).
    static Ref<SRProxy> initWithLocal(Ref<Object> object, const SRProtocol* protocol);

    // The identity of an object within this process (its address), which the proxy table of a port
    // finds the object's proxy by; nullopt for nil. It never crosses the wire.
    static std::optional<uint64_t> localObjectIdentifierForObject(const Object* object);
    // That of the local object; nullopt for a remote proxy.
    std::optional<uint64_t> localObjectIdentifier() const { return localObjectIdentifierForObject(localObject_.get()); }

    // The object stood for; nil for a remote proxy.
    Object* realObject() const noexcept { return localObject_.get(); }
    bool isRemoteProxy() const noexcept { return !localObject_; }
    // The peer's identifier; nil for a local proxy and after clearRemoteObject.
    const Ref<Data>& remoteObjectAsData() const noexcept { return remoteObjectAsData_; }
    // The link a remote proxy calls over; nullptr for a local proxy.
    const SRRemoteLink* link() const noexcept { return link_ ? &*link_ : nullptr; }

    const SRProtocol* protocol() const noexcept { return protocol_; }
    void setProtocolForProxy(const SRProtocol* protocol) { protocol_ = protocol; }
    // Kept for callers that switch it; messages raise the same way whatever it says.
    bool raiseException() const noexcept { return raiseException_; }
    void setRaiseException(bool raiseException) { raiseException_ = raiseException; }
    // Forgets the identifier, so that releasing the proxy sends nothing to the peer.
    void clearRemoteObject() { remoteObjectAsData_ = nullptr; }

    // The protocol's signature of the selector; nullptr when the protocol lacks it (or there is none).
    const SRMethodSignature* methodSignatureForSelector(const Selector& selector) const;

    // Sends the message with its arguments (objects, or numbers for scalar arguments) and answers
    // the result: an object, a number for a scalar, nil for none and for one-way messages. A local
    // proxy performs it on its object. Raises UnrecognizedSelectorException for a selector outside
    // the protocol, SRGeneralException for an argument that cannot cross, the exception the call
    // raised in the server, and the socket exceptions (SRFileHandleReadException also when the
    // connection closes before the answer).
    Ref<Object> forwardInvocation(const Selector& selector, const std::vector<Ref<Object>>& arguments = {});

private:
    SRProxy() = default;

    Ref<Object> forwardToPeer(const Selector& selector, const std::vector<Ref<Object>>& arguments);
    void sendRelease();

    std::optional<SRRemoteLink> link_;
    Ref<Data> remoteObjectAsData_;
    Ref<Object> localObject_;
    const SRProtocol* protocol_ = nullptr;
    bool raiseException_ = true;
};
