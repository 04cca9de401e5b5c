/*
 * Looks up, creates, re-keys and closes form windows through one dictionary from identifier text
 * to window controller. A lookup that misses asks the client for a new controller, stores it and
 * then makes this manager its window manager. Closing runs the other way: the manager calls
 * shutdown on a controller, and the entry goes when the controller is handed to
 * removeWindowController. That removal can drop the last owning reference and changes the
 * dictionary, so the loops walk key or value arrays fetched beforehand, and methods take an extra
 * reference where they still need the object.
 */
#include "Appterra/Desktop/Windows/SRFormManager.h"

#include "Appterra/Desktop/Windows/FBApplication.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"

DEFINE_CLASS(SRFormManager, Object,
    c.adopts<FBWindowManagerProtocol>();
    c.method("closeForms", &SRFormManager::closeForms);
    c.method("shutdown", &SRFormManager::shutdown););

SRFormManager& SRFormManager::sharedManager()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    static SRFormManager* shared = new SRFormManager();
    return *shared;
}

SRFormManager::SRFormManager() : windowControllerDic_(MutableDictionary::dictionary()) {}

SRFormManager::~SRFormManager() = default;

void SRFormManager::setFormManagerClient(Object* client)
{
    // Null passes this test on purpose: it clears the client, as shutdown does.
    if (client && !dynamic_cast<SRFormManagerClientProtocol*>(client)) {
        SRLog("%@ is no form manager client", client);
        return;
    }
    formManagerClient_ = client;
}

FBWindowController* SRFormManager::controllerForFormWithIdentifier(String* identifier, String* viewerIdent, bool create, String* windowTitle)
{
    // Without an identifier there is nothing to look up, so such a call makes a new controller
    // each time create is true.
    auto* found = identifier ? as<FBWindowController>(windowControllerDic_->objectForKey(*identifier)) : nullptr;
    if (found || !create)
        return found;
    // The member is a weak reference; this strong one keeps the client alive while it builds the
    // controller.
    Ref<Object> client = formManagerClient_.get();
    auto* protocol = dynamic_cast<SRFormManagerClientProtocol*>(client.get());
    if (!protocol)
        return nullptr;
    auto userInfo = MutableDictionary::dictionary();
    if (viewerIdent)
        userInfo->setObjectForKey(viewerIdent, "viewerIdent");
    if (windowTitle)
        userInfo->setObjectForKey(windowTitle, "windowTitle");
    auto controller = protocol->createWindowControllerForIdentifierUserInfo(identifier, userInfo.get());
    if (!controller)
        return nullptr;
    Ref<String> key = identifier ? Ref<String>(identifier) : ProcessInfo::processInfo().globallyUniqueString();
    windowControllerDic_->setObjectForKey(controller.get(), *key);
    controller->setWindowManager(this);
    FBApplication::positionNewWindow(controller->mainWin());
    // The local reference ends here. The raw pointer stays valid because the dictionary still owns
    // the controller.
    return controller.get();
}

Ref<String> SRFormManager::keyOfController(const Object* controller) const
{
    auto keys = windowControllerDic_->allKeys();
    for (const auto& key : keys->elements()) {
        if (windowControllerDic_->objectForKey(*key) == controller)
            return Ref<String>(as<String>(key.get()));
    }
    return nullptr;
}

void SRFormManager::setIdentifierForController(const String& identifier, FBWindowController& controller)
{
    Ref<FBWindowController> keep(&controller);
    auto keys = windowControllerDic_->allKeys();
    for (const auto& key : keys->elements()) {
        auto* text = as<String>(key.get());
        // An entry already under the wanted identifier is skipped, since storing and then removing
        // the same key would lose the controller.
        if (windowControllerDic_->objectForKey(*key) != &controller || !text || text->isEqualToString(&identifier))
            continue;
        windowControllerDic_->setObjectForKey(&controller, identifier);
        windowControllerDic_->removeObjectForKey(*text);
        return;
    }
}

void SRFormManager::removeWindowController(Object* controller)
{
    auto* windowController = as<FBWindowController>(controller);
    if (!windowController)
        return;
    // Removing the entry may release the last owning reference, and the controller is still used
    // below.
    Ref<FBWindowController> keep(windowController);
    auto identifier = windowController->identifier();
    windowController->setWindowManager(nullptr);
    if (identifier) {
        windowControllerDic_->removeObjectForKey(*identifier);
        return;
    }
    // A controller with no identifier of its own sits under a generated key, which only a search
    // by identity can find.
    if (auto key = keyOfController(windowController))
        windowControllerDic_->removeObjectForKey(*key);
}

void SRFormManager::removeAllWindowControllers()
{
    auto keys = windowControllerDic_->allKeys();
    for (const auto& key : keys->elements()) {
        // The back link is cleared first, because removing the entry may free the controller.
        if (auto* controller = as<FBWindowController>(windowControllerDic_->objectForKey(*key)))
            controller->setWindowManager(nullptr);
        windowControllerDic_->removeObjectForKey(*key);
    }
}

void SRFormManager::closeForms() { closeWindowControllersExcept(nullptr); }

void SRFormManager::closeWindowControllersExcept(FBWindowController* kept)
{
    Ref<SRFormManager> keep(this);
    // Each shutdown may take its entry out of the dictionary, so the loop walks this array of
    // values instead.
    auto controllers = windowControllerDic_->allValues();
    for (const auto& value : controllers->elements()) {
        auto* controller = as<FBWindowController>(value.get());
        if (controller && controller != kept)
            controller->shutdown();
    }
}

void SRFormManager::closeWindowControllerForIdentifier(const String& identifier)
{
    // The reference holds the controller through its own shutdown, during which its dictionary
    // entry can go.
    if (Ref<FBWindowController> controller = as<FBWindowController>(windowControllerDic_->objectForKey(identifier)))
        controller->shutdown();
}

void SRFormManager::shutdown()
{
    closeForms();
    // Cleared last, so the client is still set while the forms close.
    formManagerClient_ = nullptr;
}

size_t SRFormManager::numberOfWindowControllers() const { return windowControllerDic_->count(); }
