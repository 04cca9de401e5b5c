/*
 * Holds what one markup load produced and runs its life from waking to shutdown. Names lead to
 * plain objects or to tags, and platformObjectForKey goes one step further, from a tag to its
 * platform object. Tag objects are kept in the order they were added, and the window lists, the
 * search for the file's owner, waking and shutdown all follow that order. Connectors are released
 * before the tags are shut down, and the destructor runs the same shutdown.
 */
#include "Facetta/Markup/GSMarkupCarrier.h"

#include "Baserik/Logging/SRLog.h"
#include "Facetta/Markup/GSMarkupConnector.h"
#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Facetta/Markup/GSMarkupMessaging.h"
#include "Facetta/Markup/GSMarkupTagObject.h"
#include "Facetta/Markup/GSMarkupTagTable.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"

DEFINE_CLASS(GSMarkupCarrier, Object,
    c.method("awakeFromSleep", &GSMarkupCarrier::awakeFromSleep);
    c.method("windowDidBecomeKey", &GSMarkupCarrier::windowDidBecomeKey);
    c.method("setFormManager:", &GSMarkupCarrier::setFormManager);
    c.method("shutdown", &GSMarkupCarrier::shutdown););

namespace {

// The exception is matched by tag, not by platform object; a null exception leaves no window out.
// Callers get null rather than an empty array.
Ref<Array> windowPlatformObjects(const std::vector<Ref<GSMarkupTagObject>>& tagObjects, const GSMarkupTagObject* except)
{
    auto windows = MutableArray::array();
    for (const auto& tagObject : tagObjects) {
        if (tagObject->kind() != GSMarkupTagKind::Window || tagObject.get() == except)
            continue;
        if (Object* window = tagObject->platformObject())
            windows->addObject(window);
    }
    return windows->count() ? Ref<Array>(windows) : nullptr;
}

} // namespace

GSMarkupCarrier::GSMarkupCarrier()
    : identDic_(MutableDictionary::dictionary())
{
}

GSMarkupCarrier::~GSMarkupCarrier()
{
    // After an explicit shutdown both lists are empty, so this second call does nothing.
    shutdown();
}

Ref<GSMarkupCarrier> GSMarkupCarrier::carrierWithDictionary(const Dictionary* table)
{
    auto carrier = make<GSMarkupCarrier>();
    // The copy keeps names registered during the load out of the caller's table.
    if (table)
        carrier->identDic_ = MutableDictionary::withDictionary(*table);
    return carrier;
}

void GSMarkupCarrier::setObjectForKey(Object* object, const String& name)
{
    identDic_->setObjectForKey(object, name);
}

void GSMarkupCarrier::addObject(GSMarkupTagObject& tagObject)
{
    tagObjects_.emplace_back(&tagObject);
}

void GSMarkupCarrier::addConnector(GSMarkupConnector& connector)
{
    connectors_.emplace_back(&connector);
}

Object* GSMarkupCarrier::objectForKey(const String* name) const
{
    if (!name)
        return nullptr;
    // Tested before the table, so an entry stored under this name is never returned.
    if (name->isEqualToASCII("NSOwner"))
        return owner();
    return identDic_->objectForKey(*name);
}

Object* GSMarkupCarrier::platformObjectForKey(const String* name) const
{
    Object* entry = objectForKey(name);
    if (auto* tagObject = as<GSMarkupTagObject>(entry))
        entry = tagObject->platformObject();
    // Also reached when "-1" names a tag whose platform object is null.
    if (!entry && name && name->isEqualToASCII("-1"))
        entry = identDic_->objectForKey("editingContext");
    return entry;
}

GSMarkupTagObject* GSMarkupCarrier::tagObjectForKey(const String* name) const
{
    return as<GSMarkupTagObject>(objectForKey(name));
}

void GSMarkupCarrier::setRootMarkupTagWindow(GSMarkupTagObject* tagObject)
{
    // The reference is weak: once the first window tag is gone, a later one can take its place.
    if (!rootMarkupTagWindow_.get())
        rootMarkupTagWindow_ = tagObject;
}

GSMarkupTagObject* GSMarkupCarrier::rootMarkupTagWindow() const { return rootMarkupTagWindow_.get(); }

Object* GSMarkupCarrier::rootWindow() const
{
    GSMarkupTagObject* root = rootMarkupTagWindow();
    return root ? root->platformObject() : nullptr;
}

Ref<Array> GSMarkupCarrier::windows() const
{
    return windowPlatformObjects(tagObjects_, nullptr);
}

Ref<Array> GSMarkupCarrier::windowsWithoutRootWindow() const
{
    return windowPlatformObjects(tagObjects_, rootMarkupTagWindow());
}

Object* GSMarkupCarrier::filesOwner() const
{
    for (const auto& tagObject : tagObjects_) {
        if (tagObject->kind() != GSMarkupTagKind::Instance)
            continue;
        Ref<String> identifier = tagObject->valueForAttribute("id");
        // An underscore anywhere rules the tag out: "_12" and "my_form" are skipped, while "form"
        // or a missing "id" is accepted. The first accepted tag ends the search, even if its
        // platform object is null.
        if (identifier && identifier->rangeOfString(*"_"_s).found())
            continue;
        return tagObject->platformObject();
    }
    return nullptr;
}

void GSMarkupCarrier::awakeFromSleep()
{
    // Waking may load further tags (a controller opening a sub-form): the list is walked by index.
    for (size_t index = 0; index < tagObjects_.size(); ++index) {
        // A reference of its own, because tags added during waking may reallocate the list. The
        // size is read anew each turn, so those tags are woken too.
        Ref<GSMarkupTagObject> tagObject = tagObjects_[index];
        Object* platformObject = tagObject->platformObject();
        if (!platformObject) {
            // Logged just when the tag claims to have a platform object; other tags are passed
            // over silently.
            if (tagObject->hasPlatformObject())
                SRLog("tagObject %@ platformObject %@", tagObject.get(), platformObject);
            continue;
        }
        tagObject->wakePlatformObject();
    }
}

void GSMarkupCarrier::windowDidBecomeKey()
{
    auto becameKey = Selector::existing("windowDidBecomeKey");
    // Walks a copy, so handlers may add tags without disturbing the loop; unlike in
    // awakeFromSleep, tags added meanwhile are not reached.
    for (const auto& tagObject : std::vector(tagObjects_))
        sendIfAnswered(tagObject->platformObject(), becameKey);
}

void GSMarkupCarrier::setFormManager(Object* formManager)
{
    for (const auto& tagObject : std::vector(tagObjects_)) {
        if (tagObject->kind() != GSMarkupTagKind::Instance)
            continue;
        if (GSMarkupMadeObject* made = markupMadeObject(tagObject->platformObject())) {
            made->setFormManager(formManager);
            made->setFormController(owner());
        }
    }
}

void GSMarkupCarrier::shutdown()
{
    // Both lists are moved into locals before anything is released, so code that calls back into
    // the carrier finds them empty. Clearing the local connectors here lets them go while the
    // carrier still holds its tags.
    auto connectors = std::move(connectors_);
    connectors_.clear();
    connectors.clear();
    auto tagObjects = std::move(tagObjects_);
    tagObjects_.clear();
    // The local list keeps its references until the function ends, so no tag is released from it
    // before all have been shut down.
    for (const auto& tagObject : tagObjects)
        tagObject->shutdown();
}
