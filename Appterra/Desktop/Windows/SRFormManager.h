#pragma once

#include "Appterra/Desktop/Windows/FBWindowController.h"
#include "Platform/Core/Runtime/WeakRef.h"

class Dictionary;
class MutableDictionary;

// What a form manager asks of its client: a new window controller for an identifier, owned by the
// caller; nil when none can be made. The default of the two-argument form asks the one-argument
// form, whose default is nil.
class SRFormManagerClientProtocol {
public:
    virtual ~SRFormManagerClientProtocol() = default;
    // userInfo holds "viewerIdent" and "windowTitle" when the caller gave them.
    virtual Ref<FBWindowController> createWindowControllerForIdentifierUserInfo(String* identifier, Dictionary* userInfo)
    {
        return createWindowControllerForIdentifier(identifier);
    }
    virtual Ref<FBWindowController> createWindowControllerForIdentifier(String* identifier) { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("createWindowControllerForIdentifier:userInfo:", &SRFormManagerClientProtocol::createWindowControllerForIdentifierUserInfo);
        c.method("createWindowControllerForIdentifier:", &SRFormManagerClientProtocol::createWindowControllerForIdentifier);
    }
};

// At most one window controller per identifier: missing ones are made by the client, registered
// (the manager holds the only owning reference), given the manager as window manager and placed.
// A controller made without an identifier is registered under a new unique text, so only its
// identity finds it again. The client is a back link. Main thread only.
class SRFormManager : public Object, public FBWindowManagerProtocol {
    OBJECT_CLASS(SRFormManager)
public:
    static SRFormManager& sharedManager();
    SRFormManager();
    ~SRFormManager() override;

    // Must adopt SRFormManagerClientProtocol; another object is refused with a log line.
    void setFormManagerClient(Object* client);

    // controllerForFormWithIdentifier:viewerIdent:create:windowTitle: — a registered controller
    // unchanged, else (when create) a new one from the client; nil when there is none.
    FBWindowController* controllerForFormWithIdentifier(String* identifier, String* viewerIdent = nullptr, bool create = true,
        String* windowTitle = nullptr);
    void setIdentifierForController(const String& identifier, FBWindowController& controller);
    void removeWindowController(Object* controller) override;
    void removeAllWindowControllers();
    void closeForms();
    void closeWindowControllersExcept(FBWindowController* kept);
    void closeWindowControllerForIdentifier(const String& identifier);
    void shutdown();
    size_t numberOfWindowControllers() const;

private:
    // The key of the controller, by identity; nil when it is not registered.
    Ref<String> keyOfController(const Object* controller) const;

    Ref<MutableDictionary> windowControllerDic_;
    WeakRef<Object> formManagerClient_;
};
