#pragma once

class Number;
class String;

// How an editor application, once started, tells the application the port of its own server
// (remote messaging, clientAppManagementProtocol()). An application started here carries the
// one-time token it was given; a registration without one ends in registerPort with a nil token.
class ClientAppManagementProtocol {
public:
    virtual ~ClientAppManagementProtocol() = default;

    // registerPort:forApplicationIdentifier:token:; the identifier is the application's path.
    virtual void registerPort(Number* port, String* identifier, String* token) {}
    // registerPort:forApplicationIdentifier:, from programs registering without a token.
    void registerPortWithoutToken(Number* port, String* identifier) { registerPort(port, identifier, nullptr); }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("registerPort:forApplicationIdentifier:token:", &ClientAppManagementProtocol::registerPort);
        c.method("registerPort:forApplicationIdentifier:", &ClientAppManagementProtocol::registerPortWithoutToken);
    }
};
