#pragma once

// Spy objects for markup loads: platform objects that note when they are made, woken, powered
// down and shut down, in one list with the lines logged meanwhile, so a test sees the order of
// everything a load does.

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupConnector.h"
#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Facetta/Markup/GSMarkupTagObject.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <map>
#include <string>
#include <vector>

struct SpyEvent {
    const void* who;
    std::string what;
};

// Notes the events of spies and the log lines while it lives.
class SpyLog {
public:
    SpyLog();
    ~SpyLog();
    SpyLog(const SpyLog&) = delete;
    SpyLog& operator=(const SpyLog&) = delete;

    static void record(const void* who, std::string what);

    // The events as "<what> <id>" (the id of the spy's tag in the carrier), log lines as
    // "log: <line>". Spies no tag of the carrier made show as "?".
    std::vector<std::string> lines(const GSMarkupCarrier* carrier) const;
    // Names the spies of the carrier's tags; call before the carrier lets them go.
    void nameSpiesOf(const GSMarkupCarrier& carrier);
    size_t count(const std::string& what) const;
    void clear() { events_.clear(); }

private:
    std::vector<SpyEvent> events_;
    std::map<const void*, std::string> names_;
};

// A platform object of any tag that answers every optional operation of markup objects.
class Spy : public Object, public GSMarkupMadeObject {
    OBJECT_CLASS(Spy)
public:
    Spy();
    ~Spy() override;
    void awakeFromSleep() override;
    void powerdown() override;
    void shutdown() override;
    void setFormManager(Object* formManager) override;
    void setFormController(Object* formController) override;
    void windowDidBecomeKey();

    Object* formManager() const { return formManager_.get(); }
    Object* formController() const { return formController_.get(); }

private:
    WeakRef<Object> formManager_;
    WeakRef<Object> formController_;
};

// A platform object that answers none of them.
class QuietSpy : public Object {
    OBJECT_CLASS(QuietSpy)
public:
    QuietSpy();
};

// An owner with an editing context (nil for none).
class OwnerSpy : public Object {
    OBJECT_CLASS(OwnerSpy)
public:
    OwnerSpy() = default;
    explicit OwnerSpy(OVEditingContext* context) : context_(context) {}
    OVEditingContext* editingContext() const { return context_.get(); }

private:
    Ref<OVEditingContext> context_;
};

// A connector that notes when it is let go.
class ConnectorSpy : public GSMarkupConnector {
    OBJECT_CLASS(ConnectorSpy)
public:
    ~ConnectorSpy() override;
};

// The markup text with the objects inside a root element: "<markup><objects>...</objects></markup>".
std::string objectsDocument(const std::string& objects, const std::string& connectors = "");

// The application object of the window layer on the offscreen platform, made before anything
// draws (fonts included), as a program makes it first.
void ensureApplication();
