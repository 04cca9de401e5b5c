#include "Baserik/Calendar/SRiCalManager.h"

#include "Baserik/Calendar/ICalendarText.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Strings/CompatibilityExtension.h"
#include "Baserik/Templates/NSStringPlaceHolderExtension.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

namespace {

// How a value of an event is written into the default template: TEXT values escaped, the
// attendee's name as a quoted parameter value, the mail address as a URI; the time texts are
// pieces of content lines made for the template and stand as they are.
Ref<String> templateText(const String& key, const String& value)
{
    static constexpr std::u16string_view contentLinePieces[] = {u"iCalStartTimeString", u"iCalStopTimeString",
        u"iCalStopTimeEntry", u"iCalCreatedTimeString", u"iCalModifiedTimeString"};
    const std::u16string& name = key.characters();
    for (std::u16string_view piece : contentLinePieces) {
        if (name == piece)
            return Ref<String>(const_cast<String*>(&value));
    }
    if (name == u"iCalCommonNameOfAttendee")
        return iCalendarQuotedParameterValue(value);
    if (name == u"iCalMailTo")
        return iCalendarURIValue(value);
    return iCalendarTextValue(value);
}

// An event as the template reads it: its key values, texts written for iCalendar. Any other message
// by name goes to the event.
class SRiCalTemplateEvent : public Object {
    OBJECT_CLASS(SRiCalTemplateEvent)
public:
    explicit SRiCalTemplateEvent(Ref<Object> event) : event_(std::move(event)) { }

    bool respondsToSelector(const Selector& selector) const override
    {
        return Object::respondsToSelector(selector) || event_->respondsToSelector(selector);
    }

protected:
    Ref<Object> ownValueForKey(const String& key) override
    {
        Ref<Object> value = event_->valueForKey(key);
        auto* text = as<String>(value.get());
        return text ? templateText(key, *text) : value;
    }
    Ref<Object> forwardingTargetForSelector(const Selector&) override { return event_; }

private:
    Ref<Object> event_;
};

} // namespace

DEFINE_CLASS(SRiCalTemplateEvent, Object);

DEFINE_CLASS(SRiCalManager, Object, c.keyAccessor("events", &SRiCalManager::templateEvents););

Ref<Array> SRiCalManager::templateEvents() const
{
    if (!events_)
        return nullptr;
    Array::Elements events;
    events.reserve(events_->count());
    for (const Ref<Object>& event : *events_)
        events.push_back(make<SRiCalTemplateEvent>(event));
    return Array::withElements(std::move(events));
}

namespace {

// iCalendar wants CR LF line ends. Every line end of the template becomes one, and a pair of line
// feeds (a blank line, or a CR LF pair once CRs are line feeds) becomes a single one.
Ref<String> withCRLFLineEnds(const String& text)
{
    auto lineFeed = "\n"_s;
    return text.stringByReplacingOccurrencesOfString(*"\r"_s, *lineFeed)
        ->stringByReplacingOccurrencesOfString(*"\n\n"_s, *lineFeed)
        ->stringByReplacingOccurrencesOfString(*lineFeed, *"\r\n"_s);
}

} // namespace

Ref<String> SRiCalManager::icsStringForEvents(const Ref<Array>& events)
{
    return icsStringForEvents(events, nullptr);
}

Ref<String> SRiCalManager::icsStringForEvents(const Ref<Array>& events, const String* icsTemplate)
{
    auto manager = make<SRiCalManager>(events);
    auto defaultName = "iCal"_s;
    const String& name = icsTemplate ? *icsTemplate : *defaultName;
    Ref<String> path = pathForResource(name, "ics"_s.get(), *"Baserik"_s);
    Ref<String> text = path ? c_stringWithContentsOfFile(*path) : nullptr;
    if (!text) {
        SRLog("icsStringForEvents: no readable template %@.ics", &name);
        return nullptr;
    }
    return iCalendarFoldedLines(
        *stringAfterFillingPlaceHoldersFromObject(*withCRLFLineEnds(*text), manager.get(), PlainTextDocumentFormat));
}
