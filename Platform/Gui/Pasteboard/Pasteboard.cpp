/*
 * Keeps lists of typed entries in process-wide pasteboards found by name, each entry holding its
 * data or a weak link to an owner that can still supply it. Control starts with declareTypes,
 * which replaces the entries; setData then fills them at once, or dataForType has the owner fill
 * them on first read. The string, property list and colour methods only convert on the way into
 * setData or out of dataForType. For the general pasteboard, a declaration also goes out to the
 * desktop's clipboard, and reads first take in what came from there, so even const readers can
 * replace the entries.
 */
#include "Platform/Gui/Pasteboard/Pasteboard.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Private/QtDragging.h"
#include "Platform/Gui/Responders/Responder.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <string_view>
#include <vector>

namespace PasteboardType {
const char* const String = "NSStringPboardType";
const char* const RTF = "NSRTFPboardType";
const char* const RTFD = "NSRTFDPboardType";
const char* const TIFF = "NSTIFFPboardType";
const char* const PNG = "Apple PNG pasteboard type";
const char* const PDF = "Apple PDF pasteboard type";
const char* const Filenames = "NSFilenamesPboardType";
const char* const URL = "public.url";
const char* const Color = "NSColor pboard type";
const char* const FilesPromise = "NSFilesPromisePboardType";
} // namespace PasteboardType

namespace PasteboardName {
const char* const General = "Apple CFPasteboard general";
const char* const Find = "Apple CFPasteboard find";
const char* const Drag = "Apple CFPasteboard drag";
} // namespace PasteboardName

DEFINE_CLASS(Pasteboard, Object,
    c.keyAccessor("name", &Pasteboard::name);
    c.keyAccessor("changeCount", &Pasteboard::changeCount);
    c.keyAccessor("types", &Pasteboard::types););

namespace {

// The table is built on first use. It holds strong references, so a pasteboard once asked for by
// name stays the same object for later callers.
std::map<std::string, Ref<Pasteboard>>& pasteboardsByName()
{
    static std::map<std::string, Ref<Pasteboard>> pasteboards;
    return pasteboards;
}

// "#rrggbb" or "#aarrggbb", the desktop's text of a colour; nil for anything else.
Ref<Color> colorOfDesktopText(std::string_view text)
{
    if (text.size() != 7 && text.size() != 9)
        return nullptr;
    if (text.front() != '#')
        return nullptr;
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data() + 1, end, value, 16);
    // Parsing must consume each digit: "#12xy56" stops after "12" and is refused. Eight hex digits
    // are the most that get here, which fit the 32 bits of value.
    if (error != std::errc() || stop != end)
        return nullptr;
    // Channels are read from the low end, so both lengths share the shifts: "#ff8000" gives red
    // 255/255, green 128/255 and blue 0 with alpha 1, while "#80ff0000" gives red 1 and alpha
    // 128/255.
    auto channel = [&](int shift) { return ((value >> shift) & 0xFF) / 255.0; };
    return Color::colorWithDeviceRed(channel(16), channel(8), channel(0), text.size() == 9 ? channel(24) : 1.0);
}

// A colour's property list as the pasteboard keeps it: OpenStep text gives its numbers back as
// texts.
Ref<Color> colorOfPropertyList(Object* list)
{
    auto* parts = as<Array>(list);
    if (!parts)
        return nullptr;
    Array::Elements numbered;
    for (size_t index = 0; index < parts->count(); ++index) {
        Object* part = parts->objectAtIndex(index);
        // The first element stays as it is, even when it is a text; only texts after it turn into
        // numbers. A list (X, "0.5", "1") becomes (X, 0.5, 1).
        auto* text = index > 0 ? as<String>(part) : nullptr;
        numbered.push_back(text ? Ref<Object>(Number::numberWithDouble(text->doubleValue())) : Ref<Object>(part));
    }
    return Color::colorWithPropertyList(Array::withElements(std::move(numbered)).get());
}

} // namespace

Pasteboard::Pasteboard(std::string name)
    : name_(std::move(name))
{
}

Pasteboard::~Pasteboard() = default;

Pasteboard& Pasteboard::generalPasteboard()
{
    // The temporary Ref ends with this statement; the reference stays valid because the table
    // holds its own.
    return *pasteboardWithName(*String::withUTF8(PasteboardName::General));
}

Ref<Pasteboard> Pasteboard::pasteboardWithName(const String& name)
{
    assertMainThread();
    // Looking up a new name inserts an empty slot, and the reference to that slot lets the
    // assignment below fill the table itself.
    Ref<Pasteboard>& pasteboard = pasteboardsByName()[name.utf8()];
    if (!pasteboard)
        pasteboard = make<Pasteboard>(name.utf8());
    return pasteboard;
}

Ref<String> Pasteboard::name() const
{
    return String::withUTF8(name_);
}

bool Pasteboard::isGeneral() const
{
    // The name decides, not identity with the table's object. A pasteboard made under another name
    // therefore never touches the desktop's clipboard.
    return name_ == PasteboardName::General;
}

void Pasteboard::refreshFromDesktop() const
{
    if (isGeneral())
        takeClipboardContents(const_cast<Pasteboard&>(*this));
}

// Copies another pasteboard's entries, sharing their Data objects. It bypasses declareTypes, so
// contents that came from the clipboard are not offered back to it. The other pasteboard must not
// be this one, since the entries are cleared before the copy.
void Pasteboard::takeContents(const Pasteboard& other)
{
    entries_.clear();
    for (const Entry& entry : other.entries_)
        entries_.push_back(Entry {entry.type, entry.data, WeakRef<Object>(entry.owner.get()), entry.asked});
    ++changeCount_;
}

// The pointer leads into the entries_ vector: adding, clearing or replacing entries invalidates
// it, so look it up again after anything that may do so.
Pasteboard::Entry* Pasteboard::entryForType(const String& type)
{
    std::string key = type.utf8();
    for (Entry& entry : entries_) {
        if (entry.type == key)
            return &entry;
    }
    return nullptr;
}

void Pasteboard::addEntries(const Array& types, Object* owner)
{
    for (const Ref<Object>& type : types) {
        auto* text = as<String>(type.get());
        if (!text)
            continue;
        // A type already present keeps its place but starts afresh: its data is dropped and the
        // new owner is asked at the next read. This also keeps type names unique when the array
        // repeats one.
        if (Entry* existing = entryForType(*text)) {
            existing->owner = owner;
            existing->data = nullptr;
            existing->asked = false;
            continue;
        }
        entries_.push_back(Entry {text->utf8(), nullptr, WeakRef<Object>(owner), false});
    }
}

long Pasteboard::declareTypes(const Array& types, Object* owner)
{
    assertMainThread();
    // Entries hold their owners weakly, so strong references are gathered before the entries go.
    // Each former owner is listed once however many types it had, and an owner declaring again is
    // left out.
    std::vector<Ref<Object>> formerOwners;
    for (const Entry& entry : entries_) {
        Object* former = entry.owner.get();
        bool known = std::any_of(formerOwners.begin(), formerOwners.end(), [&](const Ref<Object>& each) { return each.get() == former; });
        if (former && former != owner && !known)
            formerOwners.emplace_back(former);
    }
    entries_.clear();
    addEntries(types, owner);
    ++changeCount_;
    if (isGeneral())
        offerToClipboard(*this);
    // Former owners are told last, when the new entries and count are in place. Their code may
    // release this pasteboard, hence the extra reference.
    Ref<Pasteboard> keep(this);
    for (const Ref<Object>& former : formerOwners) {
        if (auto* formerOwner = dynamic_cast<PasteboardOwner*>(former.get()))
            runCatchingExceptions(*former, "pasteboardChangedOwner:", [&] { formerOwner->pasteboardChangedOwner(this); });
    }
    return changeCount_;
}

// Entries of other types stay, and the change count is not raised.
long Pasteboard::addTypes(const Array& types, Object* owner)
{
    assertMainThread();
    addEntries(types, owner);
    return changeCount_;
}

Ref<Array> Pasteboard::types() const
{
    refreshFromDesktop();
    Array::Elements names;
    for (const Entry& entry : entries_)
        names.push_back(String::withUTF8(entry.type));
    return Array::withElements(std::move(names));
}

// The order of the given array sets the preference, not the order of declaration. No owner is
// asked, so a type found here may still turn out to have no data.
Ref<String> Pasteboard::availableTypeFromArray(const Array& types) const
{
    refreshFromDesktop();
    for (const Ref<Object>& type : types) {
        auto* text = as<String>(type.get());
        if (text && const_cast<Pasteboard*>(this)->entryForType(*text))
            return Ref<String>(text);
    }
    return nullptr;
}

bool Pasteboard::setData(const Data* data, const String& type)
{
    assertMainThread();
    Entry* entry = entryForType(type);
    if (!entry)
        return false;
    entry->data = data ? Ref<Data>(const_cast<Data*>(data)) : nullptr;
    // Set even for null data: a type given nothing on purpose is not asked of its owner later.
    entry->asked = true;
    return true;
}

bool Pasteboard::setString(const String& string, const String& type)
{
    return setData(Data::withString(string.utf8()).get(), type);
}

bool Pasteboard::setPropertyList(const Object* propertyList, const String& type)
{
    if (!propertyList)
        return setData(nullptr, type);
    return setString(*PropertyList::openStepText(propertyList), type);
}

bool Pasteboard::setColor(const Color& color)
{
    return setPropertyList(color.propertyList().get(), *String::withUTF8(PasteboardType::Color));
}

Ref<Color> Pasteboard::colorForColorType()
{
    const Ref<String> type = String::withUTF8(PasteboardType::Color);
    Ref<Data> data = dataForType(*type);
    if (!data)
        return nullptr;
    const std::string_view bytes(reinterpret_cast<const char*>(data->bytes()), data->length());
    // The first byte picks the format. Text starting with '#' that is malformed gives nil and is
    // not tried as a property list.
    if (!bytes.empty() && bytes.front() == '#')
        return colorOfDesktopText(bytes);
    return colorOfPropertyList(propertyListForType(*type).get());
}

Ref<Data> Pasteboard::dataForType(const String& type)
{
    assertMainThread();
    // Must come before the lookup, as it may replace the entries.
    refreshFromDesktop();
    Entry* entry = entryForType(type);
    if (!entry)
        return nullptr;
    if (!entry->asked) {
        // Marked before the call, so an owner that reads the same type while providing it gets
        // what is there instead of being called again without end. An owner that provides nothing
        // is not asked twice either.
        entry->asked = true;
        // Turns the weak link into a strong one for the length of the call; it is null when the
        // owner is gone, and the type then has no data.
        Ref<Object> owner(entry->owner.get());
        if (auto* provider = dynamic_cast<PasteboardOwner*>(owner.get())) {
            Ref<Pasteboard> keep(this);
            Ref<String> typeName = String::withUTF8(entry->type);
            runCatchingExceptions(*owner, "pasteboard:provideDataForType:", [&] { provider->pasteboardProvideDataForType(this, typeName.get()); });
            // The owner may have declared other types meanwhile.
            entry = entryForType(type);
            if (!entry)
                return nullptr;
        }
    }
    return entry->data;
}

Ref<String> Pasteboard::stringForType(const String& type)
{
    Ref<Data> data = dataForType(type);
    return data ? String::withUTF8(data->view()) : nullptr;
}

Ref<Object> Pasteboard::propertyListForType(const String& type)
{
    Ref<Data> data = dataForType(type);
    if (!data)
        return nullptr;
    // Checked before parsing, so larger data never reaches the reader. The bound is 16777216
    // bytes, and data of just that length is still read.
    if (data->length() > MaximumPropertyListBytes) {
        writeLogLine(fmt::format("pasteboard {}: {} holds {} bytes, more than the {} a property list may have", name_, type.utf8(),
            data->length(), MaximumPropertyListBytes));
        return nullptr;
    }
    try {
        return PropertyList::propertyListFromData(*data);
    } catch (const Exception& exception) {
        writeLogLine(fmt::format("pasteboard {}: {} is no property list: {}", name_, type.utf8(), exception.reason().utf8()));
        return nullptr;
    }
}
