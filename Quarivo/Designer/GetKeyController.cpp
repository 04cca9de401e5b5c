/*
 * Lets the user pick a key path in a modal panel and hands it back as text. The first use loads
 * the form and connects the browser's clicks; each run then fills the browser, opens the given key
 * and blocks until the panel is closed. Clicks only write to the key field, and the field is what
 * an accepted run returns. The way the modal session ends, stopped or aborted, decides between
 * that text and nil.
 */
#include "Quarivo/Designer/GetKeyController.h"

#include "Appterra/Desktop/Windows/FBApplication.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Model/OVEntity.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Quarivo/Designer/KeyBrowser.h"

// The two setters fill the outlets while the form loads. The click methods must be registered here
// because load looks their selectors up by name.
DEFINE_CLASS(GetKeyController, Object,
    c.keySetter("setBrowser:", &GetKeyController::setOutlet<KeyBrowser, &GetKeyController::browser_>);
    c.keySetter("setKeyField:", &GetKeyController::setOutlet<TextField, &GetKeyController::keyField_>);
    c.method("singleClicked:", &GetKeyController::singleClicked);
    c.method("doubleClicked:", &GetKeyController::doubleClicked);
    c.method("stopModal", &GetKeyController::stopModal);
    c.method("abortModal", &GetKeyController::abortModal););

GetKeyController& GetKeyController::controller()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    static GetKeyController* shared = [] {
        // Loading happens once, even when it fails: the instance then stays without a window, and
        // its runs return nil at once.
        auto* made = new GetKeyController();
        made->load();
        return made;
    }();
    return *shared;
}

GetKeyController::GetKeyController() = default;
GetKeyController::~GetKeyController() = default;

GSWindow* GetKeyController::mainWin() const { return mainWin_.get(); }
KeyBrowser* GetKeyController::browser() const { return browser_.get(); }
TextField* GetKeyController::keyField() const { return keyField_.get(); }

void GetKeyController::load()
{
    // The browser and field outlets are connected during this call, so browser_ can be used
    // further down.
    markupCarrier_ = loadSmibNamed(*"GetKey"_s, this);
    // The form templates give the window the id "mainWin".
    mainWin_ = markupCarrier_ ? as<GSWindow>(markupCarrier_->rootWindow()) : nullptr;
    Ref<GSWindow> window = mainWin_.get();
    if (!window) {
        SRLog("The form GetKey could not be loaded: the designer has no key picker");
        return;
    }
    FBApplication::positionNewWindow(window.get());
    window->setTitle(*"Key Browser"_s);
    if (Ref<KeyBrowser> browser = browser_.get()) {
        browser->setTarget(this);
        browser->setAction(Selector::existing("singleClicked:"));
        browser->setDoubleAction(Selector::existing("doubleClicked:"));
        browser->setPathSeparator(*"."_s);
    }
}

Ref<String> GetKeyController::runForEntity(OVEntity* entity, const String* key, bool attributes, bool toMany, bool toOne)
{
    // The entity's columns must be loaded before run, which opens the key's path in them.
    if (Ref<KeyBrowser> browser = browser_.get())
        browser->setEntity(entity, attributes, toMany, toOne);
    return run(entity, key);
}

Ref<String> GetKeyController::runForEntityIncludeMaster(OVEntity* entity, const String* key, Object* master)
{
    if (Ref<KeyBrowser> browser = browser_.get())
        browser->setEntityIncludeMaster(entity, master);
    return run(entity, key);
}

Ref<String> GetKeyController::run(OVEntity* entity, const String* key)
{
    Ref<GSWindow> window = mainWin_.get();
    Ref<KeyBrowser> browser = browser_.get();
    if (!window || !browser)
        return nullptr;
    // The last entity is held weakly. Once it is gone it reads as nil, so the next entity counts
    // as a different one and the field is cleared.
    if (entity != lastEntity_.get() && keyField_)
        keyField_->setStringValue(*String::string());
    lastEntity_ = entity;
    // Browser paths start with the separator: the key "customer.name" is opened as
    // ".customer.name". Without a key the browser stays as it was just loaded.
    if (key)
        browser->setPath(*String::format(".%@", key));
    const long response = Application::sharedApplication().runModalForWindow(*window);
    // An accepted empty field gives the empty string, not nil; callers can tell it from a
    // cancelled run.
    return response == RunStoppedResponse && keyField_ ? keyField_->stringValue() : nullptr;
}

void GetKeyController::singleClicked(Object*)
{
    Ref<KeyBrowser> browser = browser_.get();
    if (!browser || !keyField_)
        return;
    Ref<String> path = browser->keyPath();
    // A path that ends in the separator loses it, so "customer." is shown as "customer".
    if (path->hasSuffix(*"."_s))
        path = path->substringToIndex(path->length() - 1);
    keyField_->setStringValue(*path);
}

void GetKeyController::doubleClicked(Object* sender)
{
    // Does not read the browser: the run returns what the field holds. The sender is the browser
    // set up in load, so its window is the panel to hide.
    Application::sharedApplication().stopModal();
    if (auto* view = as<View>(sender); view && view->window())
        view->window()->orderOut(nullptr);
}

void GetKeyController::stopModal()
{
    if (Ref<GSWindow> window = mainWin_.get())
        window->orderOut(nullptr);
    Application::sharedApplication().stopModal();
}

void GetKeyController::abortModal()
{
    if (Ref<GSWindow> window = mainWin_.get())
        window->orderOut(nullptr);
    // Ends the run with a response other than RunStoppedResponse, which run turns into nil.
    Application::sharedApplication().abortModal();
}
