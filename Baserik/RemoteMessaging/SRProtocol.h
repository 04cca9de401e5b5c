#pragma once

#include "Platform/Core/Runtime/Boxing.h"

#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

// How one operation of a protocol crosses between processes: the types of its result and
// arguments, whether the caller waits for an answer, and the protocol under which an object result
// that cannot be archived is served to the caller.
struct SRMethodSignature {
    TypeCode resultType = TypeCode::Void;
    std::vector<TypeCode> argumentTypes;
    // The caller sends the message and does not wait; the server sends no answer.
    bool oneway = false;
    // Empty: such a result is served under no protocol (the caller can only pass it back).
    std::string resultProtocol;
};

// A named list of operations: what a remote proxy may send and what a served object answers to
// other processes. Both ends of a connection use the same definitions. Protocols are defined at
// start-up and live as long as the process.
//
//     SRProtocol::define("ClientAppManagementProtocol", {
//         SRProtocol::method<void(Ref<Number>, Ref<String>)>("registerPort:forApplicationIdentifier:"),
//     });
class SRProtocol {
public:
    struct MethodDescription {
        std::string selector;
        SRMethodSignature signature;
    };

    // An operation typed like the C++ function type Signature, e.g. Ref<Array>(int, char).
    template <class Signature>
    static MethodDescription method(std::string_view selector, std::string_view resultProtocol = {})
    {
        return {std::string(selector), SignatureOf<Signature>::make(std::string(resultProtocol))};
    }
    // An operation without result whose caller does not wait for the server.
    template <class... Arguments>
    static MethodDescription onewayMethod(std::string_view selector)
    {
        auto description = method<void(Arguments...)>(selector);
        description.signature.oneway = true;
        return description;
    }

    // Registers the protocol under its name. Raises InvalidArgumentException for a selector whose
    // argument count differs from its signature, for scalar types that the archive cannot carry
    // intact (64-bit integers, doubles, selectors) and for a name defined before.
    static const SRProtocol& define(std::string name, const std::vector<MethodDescription>& methods);
    // nullptr when no protocol of that name is defined.
    static const SRProtocol* named(std::string_view name);

    const std::string& name() const noexcept { return name_; }
    // nullptr when the selector is not an operation of the protocol.
    const SRMethodSignature* signatureForSelector(const Selector& selector) const;

private:
    template <class Signature>
    struct SignatureOf;
    template <class Result, class... Arguments>
    struct SignatureOf<Result(Arguments...)> {
        static SRMethodSignature make(std::string resultProtocol)
        {
            return {Boxing<std::remove_cvref_t<Result>>::typeCode,
                {Boxing<std::remove_cvref_t<Arguments>>::typeCode...}, false, std::move(resultProtocol)};
        }
    };

    explicit SRProtocol(std::string name) : name_(std::move(name)) {}

    std::string name_;
    std::unordered_map<Selector, SRMethodSignature> methods_;
};

// What a server root object adopts to serve each client with a copy of its own; the commands of
// that client then run on their own threads, one at a time.
class SRThreadSecureCopying {
public:
    virtual ~SRThreadSecureCopying() = default;
    // A new object of the same class for one client, owned by the caller.
    virtual Ref<Object> threadSecureCopy() = 0;
};
