/*
 * Turns parsed markup elements into a tree of tag objects and makes, on request, the platform
 * object a tag stands for. objectsForElements and initWithContents call each other through
 * objectForTag, so a whole subtree exists before its parent reaches the carrier. Later,
 * platformObject() runs class choice, creation and after-init in that order and keeps the result,
 * which waking and shutdown then use. The attribute readers here build on valueForAttribute, and a
 * process-wide list of replaced defaults feeds the class choice.
 */
#include "Facetta/Markup/GSMarkupTagObject.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Markup/ElementScanOutputs.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupDocument.h"
#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Facetta/Markup/GSMarkupTagTable.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"

#include <charconv>
#include <utility>
#include <vector>
#include <string>

DEFINE_CLASS(GSMarkupTagObject, Object,
    c.method("awakeFromSleep", &GSMarkupTagObject::awakeFromSleep);
    c.method("shutdown", &GSMarkupTagObject::shutdown););

// Only the leading ASCII part is parsed, so " +12.5pt" gives 12.5 and "1,5" gives 1. A number out
// of range for a double also gives 0, and a caller cannot tell any of these zeros from a written
// "0".
double markupNumberForText(std::u16string_view text)
{
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove_prefix(1);
    std::string ascii;
    for (char16_t character : text) {
        if (character > 0x7f)
            break;
        ascii.push_back(static_cast<char>(character));
    }
    const char* start = ascii.data();
    // std::from_chars accepts a minus sign but no plus sign, so a leading plus is stepped over
    // here.
    if (!ascii.empty() && ascii.front() == '+')
        ++start;
    double value = 0;
    auto result = std::from_chars(start, ascii.data() + ascii.size(), value);
    return result.ec == std::errc() ? value : 0;
}

GSMarkupFlag markupFlagForText(const String* text)
{
    if (!text)
        return GSMarkupFlag::Unset;
    const std::u16string& characters = text->characters();
    // Lowers ASCII letters only, so the words compared against must be written in lower case.
    // Blanks are not trimmed: " yes" stays Unset.
    auto lower = [](char16_t character) { return character >= u'A' && character <= u'Z' ? char16_t(character + 32) : character; };
    auto equalsIgnoringCase = [&](std::u16string_view word) {
        if (characters.size() != word.size())
            return false;
        for (size_t index = 0; index < word.size(); ++index) {
            if (lower(characters[index]) != word[index])
                return false;
        }
        return true;
    };
    if (equalsIgnoringCase(u"yes") || characters == u"1" || characters == u"y" || characters == u"Y")
        return GSMarkupFlag::Yes;
    if (equalsIgnoringCase(u"no") || characters == u"0" || characters == u"n" || characters == u"N")
        return GSMarkupFlag::No;
    return GSMarkupFlag::Unset;
}

GSMarkupTagObject::GSMarkupTagObject() = default;
GSMarkupTagObject::~GSMarkupTagObject() = default;

std::vector<Ref<GSMarkupTagObject>> GSMarkupTagObject::objectsForElements(const std::vector<GSMarkupElement>& elements,
    GSMarkupCarrier& carrier)
{
    std::vector<Ref<GSMarkupTagObject>> objects;
    objects.reserve(elements.size());
    for (const auto& element : elements) {
        // For a window holding a vbox holding a button, this call has already added the button and
        // then the vbox to the carrier by the time the window itself is added below. A nil result
        // drops the element together with its children, which are then never made.
        Ref<GSMarkupTagObject> object = objectForTag(element, carrier);
        if (!object) {
            SRLog("Object for tag %@ could not be created", stringFromCharacters(element.name).get());
            continue;
        }
        if (Ref<String> identifier = object->valueForAttribute("id"))
            carrier.setObjectForKey(object.get(), *identifier);
        carrier.addObject(*object);
        if (object->kind() == GSMarkupTagKind::Window)
            carrier.setRootMarkupTagWindow(object.get());
        objects.push_back(std::move(object));
    }
    return objects;
}

Ref<GSMarkupTagObject> GSMarkupTagObject::objectForTag(const GSMarkupElement& element, GSMarkupCarrier& carrier)
{
    int kind = objectTagKind(element.name);
    // An unknown name throws and so ends the whole run over the elements, while a known name
    // without a usable class returns nil below and lets its siblings load.
    if (kind < 0)
        throw InternalInconsistencyException(String::format("%@ needs to be extended (%d)!", "objectForTag:contents:attributes:markupCarrier:"_s.get(), -1));
    const Class* tagClass = objectTagClass(kind);
    if (!tagClass || !tagClass->hasFactory() || !tagClass->isSubclassOf(staticClass()))
        return nullptr;
    auto object = as<GSMarkupTagObject>(tagClass->createInstance());
    if (!object)
        return nullptr;
    object->initWithContents(element, carrier, kind);
    return object;
}

void GSMarkupTagObject::initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier, int kind)
{
    kind_ = kind;
    attributes_ = element.attributeDictionary();
    halign_ = alignmentForString(element.attributeValue(u"halign"));
    valign_ = alignmentForString(element.attributeValue(u"valign"));
    // Held weakly because the carrier owns its tags; a strong reference would make a cycle.
    markupCarrier_ = &carrier;
    tagObjects_ = objectsForElements(element.children, carrier);
}

// When a tag keeps both this nil result and the inherited family, platformObjectAlloc has no
// family to check, and "instanceOf" may name any class that has a factory.
const Class* GSMarkupTagObject::defaultPlatformObjectClass() const
{
    SRLog("Please override defaultPlatformObjectClass in %@", String::withUTF8(objectClass().name()).get());
    return nullptr;
}

void GSMarkupTagObject::awakeFromSleep()
{
    SRLog("Warning: %@ %@ should no longer be used!", this, "awakeFromSleep"_s.get());
    wakePlatformObject();
}

// Reads the stored reference instead of calling platformObject(), so waking a tag never makes its
// object.
void GSMarkupTagObject::wakePlatformObject()
{
    if (GSMarkupMadeObject* made = markupMadeObject(platformObject_.get()))
        made->awakeFromSleep();
}

void GSMarkupTagObject::shutdown()
{
    // The object powers down before it shuts down, and the tag keeps its reference to it
    // afterwards.
    if (GSMarkupMadeObject* made = markupMadeObject(platformObject_.get())) {
        made->powerdown();
        made->shutdown();
    }
}

GSMarkupCarrier* GSMarkupTagObject::markupCarrier() const { return markupCarrier_.get(); }

Ref<String> GSMarkupTagObject::valueForAttribute(std::string_view name) const
{
    return attributes_ ? Ref<String>(as<String>(attributes_->objectForKey(name))) : nullptr;
}

GSMarkupFlag GSMarkupTagObject::boolValueForAttribute(std::string_view name) const
{
    return markupFlagForText(valueForAttribute(name).get());
}

// Stores nothing, despite its name. The nullopt lets a caller keep its own default both for a
// missing attribute and for unrecognised text such as "maybe".
std::optional<bool> GSMarkupTagObject::setFlagValueForAttribute(std::string_view name) const
{
    GSMarkupFlag flag = boolValueForAttribute(name);
    if (flag == GSMarkupFlag::Unset)
        return std::nullopt;
    return flag == GSMarkupFlag::Yes;
}

Ref<String> GSMarkupTagObject::localizedStringValueForAttribute(std::string_view name) const
{
    Ref<String> text = valueForAttribute(name);
    return text ? SRInfoCenter::infoCenter().translationForKey(text.get()) : nullptr;
}

double GSMarkupTagObject::doubleValueForAttribute(std::string_view name) const
{
    Ref<String> text = valueForAttribute(name);
    return text ? markupNumberForText(text->characters()) : 0;
}

// The fraction is cut toward zero: "12.9" gives 12 and "-12.9" gives -12.
int GSMarkupTagObject::intValueForAttribute(std::string_view name) const
{
    return static_cast<int>(doubleValueForAttribute(name));
}

Object* GSMarkupTagObject::platformObject()
{
    return makePlatformObject([this] { platformObjectInit(); });
}

// The class is chosen first because step 2 reads platformObjectClass_. Step 3 runs even when step
// 2 stored nothing, so an override must cope with an empty platform object. The returned pointer
// is borrowed from the tag.
Object* GSMarkupTagObject::makePlatformObject(FunctionRef<void()> initialise)
{
    if (platformObject_)
        return platformObject_.get();
    platformObjectClass_ = platformObjectAlloc();
    initialise();
    platformObjectAfterInit();
    return platformObject_.get();
}

void GSMarkupTagObject::setPlatformObject(Object* platformObject)
{
    platformObject_ = platformObject;
}

namespace {

// Tag class to the platform class that replaces its default in this process; set at library
// initialisation on the main thread, read while markup loads.
std::vector<std::pair<const Class*, const Class*>>& replacedDefaultClasses()
{
    // Allocated once and never deleted, so no destructor runs on the list at process exit.
    static auto* classes = new std::vector<std::pair<const Class*, const Class*>>();
    return *classes;
}

// Compares the class itself and not its superclasses: a replacement set for one tag class does not
// reach the tags derived from it.
const Class* replacedDefaultClass(const Class& tagClass)
{
    for (const auto& [tag, platform] : replacedDefaultClasses())
        if (tag == &tagClass)
            return platform;
    return nullptr;
}

} // namespace

void GSMarkupTagObject::replaceDefaultPlatformClass(const Class& tagClass, const Class& platformClass)
{
    // The default class comes from a virtual instance method, so a temporary tag is made just to
    // ask it. That tag never goes through initWithContents; an override of
    // defaultPlatformObjectClass must therefore answer without attributes or carrier.
    Ref<Object> tag = tagClass.hasFactory() ? tagClass.createInstance() : nullptr;
    auto* tagObject = as<GSMarkupTagObject>(tag.get());
    const Class* ownDefault = tagObject ? tagObject->defaultPlatformObjectClass() : nullptr;
    if (!ownDefault || !platformClass.hasFactory() || !platformClass.isSubclassOf(*ownDefault)) {
        SRLog("%@ cannot replace the default platform class of %@", String::withUTF8(platformClass.name()).get(),
            String::withUTF8(tagClass.name()).get());
        return;
    }
    auto& classes = replacedDefaultClasses();
    for (auto& entry : classes)
        if (entry.first == &tagClass) {
            // A later replacement wins, and the list keeps one entry per tag class.
            entry.second = &platformClass;
            return;
        }
    classes.emplace_back(&tagClass, &platformClass);
}

const Class* GSMarkupTagObject::platformObjectAlloc()
{
    // The family is the tag's own, also where this process replaced the default.
    const Class* familyClass = instanceOfFamilyClass();
    // With family A and default A replaced by B, a tag without "instanceOf" makes a B, yet
    // "instanceOf" may still name another subclass of A, because the check below uses the family
    // and not the replacement.
    const Class* defaultClass = replacedDefaultClass(objectClass());
    if (!defaultClass)
        defaultClass = defaultPlatformObjectClass();
    Ref<String> className = useInstanceOfAttribute() ? valueForAttribute("instanceOf") : nullptr;
    if (!className)
        return defaultClass;
    const Class* named = Class::named(className->utf8());
    if (named && named->hasFactory() && (!familyClass || named->isSubclassOf(*familyClass)))
        return named;
    SRLog("instanceOf %@ of %@ names no class of its kind; making %@", className.get(), this,
        defaultClass ? String::withUTF8(defaultClass->name()).get() : nullptr);
    return defaultClass;
}

void GSMarkupTagObject::platformObjectInit()
{
    // The temporary reference from createInstance ends with this statement; setPlatformObject
    // takes the tag's own reference before that.
    if (platformObjectClass_ && platformObjectClass_->hasFactory())
        setPlatformObject(platformObjectClass_->createInstance().get());
}
