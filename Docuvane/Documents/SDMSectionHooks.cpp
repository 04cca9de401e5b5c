// The class-wide state of the section class that the editor and the exports set: the highest
// sectioning command and the text view in which a link's source was marked.

#include "Docuvane/Documents/SDMSection.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/String.h"

namespace {

Ref<String>& highestSectionTagValue()
{
    static Ref<String> tag = "section"_s;
    return tag;
}

// The view goes away without telling: a weak reference turns nil with it.
WeakRef<Object>& markedTextView()
{
    static WeakRef<Object> view;
    return view;
}

SDMLinkCreationView* linkCreationView()
{
    Object* view = markedTextView().get();
    return view ? dynamic_cast<SDMLinkCreationView*>(view) : nullptr;
}

} // namespace

void SDMSection::setHighestSectionTag(const String& tag) { highestSectionTagValue() = String::withCharacters(tag.characters()); }

Ref<String> SDMSection::highestSectionTag() { return highestSectionTagValue(); }

void SDMSection::setMarkedTextView(Object* view)
{
    if (view && !dynamic_cast<SDMLinkCreationView*>(view)) {
        SRLog("%@ makes no links: it is not marked", view);
        return;
    }
    markedTextView() = view;
}

void SDMSection::unsetMarkedTextView(Object* view)
{
    if (markedTextView().get() == view)
        markedTextView() = nullptr;
}

void SDMSection::createLinkWithURL(const String& url)
{
    if (SDMLinkCreationView* view = linkCreationView())
        view->completeLinkCreationWithURL(url);
}

void SDMSection::createLinkForTargetWithObjectID(OVGlobalID& objectID)
{
    if (SDMLinkCreationView* view = linkCreationView())
        view->completeLinkCreationForTargetWithObjectID(objectID);
}
