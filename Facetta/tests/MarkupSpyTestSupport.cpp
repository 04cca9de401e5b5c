/*
 * Implements the spies and the log they share. A SpyLog makes itself the current log and takes
 * over the log sink, so spy events and logged lines land in one list in the order they happen.
 * Spies report through the static record with their own address, and lines turns these addresses
 * into ids by way of the carrier's tags. One log should live at a time, since the destructor
 * clears the current log instead of restoring an earlier one.
 */
#include "Facetta/tests/MarkupSpyTestSupport.h"

#include "Baserik/Logging/SRLogSink.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"

#include <cstdlib>

#include <algorithm>

// The window event is registered by name, which lets it be found on a Spy; QuietSpy registers
// nothing and is passed over.
DEFINE_CLASS(Spy, Object,
    c.adopts<GSMarkupMadeObject>();
    c.method("windowDidBecomeKey", &Spy::windowDidBecomeKey););
DEFINE_CLASS(QuietSpy, Object, );
DEFINE_CLASS(OwnerSpy, Object, c.keyAccessor("editingContext", &OwnerSpy::editingContext););
DEFINE_CLASS(ConnectorSpy, GSMarkupConnector, );

namespace {

SpyLog* currentSpyLog = nullptr;

} // namespace

SpyLog::SpyLog()
{
    currentSpyLog = this;
    // Log lines carry no object, which is how lines() knows to print them without an id.
    setLogSink([this](const String& message) { events_.push_back({nullptr, "log: " + message.utf8()}); });
}

SpyLog::~SpyLog()
{
    // The sink captured this log, so it has to be removed before the events are destroyed.
    setLogSink(nullptr);
    currentSpyLog = nullptr;
}

void SpyLog::record(const void* who, std::string what)
{
    // Without a current log the event is dropped, so spies also work in tests that keep none.
    if (currentSpyLog)
        currentSpyLog->events_.push_back({who, std::move(what)});
}

void SpyLog::nameSpiesOf(const GSMarkupCarrier& carrier)
{
    for (const auto& tagObject : carrier.tagObjects()) {
        Ref<String> identifier = tagObject->valueForAttribute("id");
        if (Object* platformObject = tagObject->existingPlatformObject())
            names_[platformObject] = identifier ? identifier->utf8() : "(no id)";
    }
}

std::vector<std::string> SpyLog::lines(const GSMarkupCarrier* carrier) const
{
    // Works on a copy, so the stored names stay as they are; an id from the given carrier replaces
    // a stored one for the same address.
    std::map<const void*, std::string> names = names_;
    for (const auto& tagObject : carrier ? carrier->tagObjects() : std::vector<Ref<GSMarkupTagObject>> {}) {
        Ref<String> identifier = tagObject->valueForAttribute("id");
        if (Object* platformObject = tagObject->existingPlatformObject())
            names[platformObject] = identifier ? identifier->utf8() : "(no id)";
    }
    std::vector<std::string> lines;
    for (const auto& event : events_) {
        if (!event.who) {
            lines.push_back(event.what);
            continue;
        }
        auto name = names.find(event.who);
        // An object that neither source names is printed as "?".
        lines.push_back(event.what + " " + (name == names.end() ? "?" : name->second));
    }
    return lines;
}

size_t SpyLog::count(const std::string& what) const
{
    // Compares the bare text, so "make" counts the spies of all ids together.
    return static_cast<size_t>(std::count_if(events_.begin(), events_.end(), [&](const SpyEvent& event) { return event.what == what; }));
}

// Object is the first base of Spy, so this address equals the Object pointer of the tag under
// which lines() looks up the id.
Spy::Spy() { SpyLog::record(this, "make"); }
Spy::~Spy() = default;
void Spy::awakeFromSleep() { SpyLog::record(this, "awake"); }
void Spy::powerdown() { SpyLog::record(this, "powerdown"); }
void Spy::shutdown() { SpyLog::record(this, "shutdown"); }
void Spy::setFormManager(Object* formManager) { formManager_ = formManager; }
void Spy::setFormController(Object* formController) { formController_ = formController; }
void Spy::windowDidBecomeKey() { SpyLog::record(this, "becameKey"); }

QuietSpy::QuietSpy() { SpyLog::record(this, "make"); }

ConnectorSpy::~ConnectorSpy() { SpyLog::record(nullptr, "connector let go"); }

std::string objectsDocument(const std::string& objects, const std::string& connectors)
{
    // Empty connectors leave the whole section out instead of writing an empty one.
    return "<markup><objects>" + objects + "</objects>" + (connectors.empty() ? "" : "<connectors>" + connectors + "</connectors>")
        + "</markup>";
}

void ensureApplication()
{
    if (Application::existingApplication())
        return;
    // Must come before the application is created, because Qt picks its platform plugin at that
    // moment. The 1 replaces a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application::sharedApplication();
}
