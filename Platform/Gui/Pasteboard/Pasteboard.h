#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <string>
#include <vector>

class Array;
class Color;
class Data;
class String;

// Type names of the platform's pasteboard data.
namespace PasteboardType {
extern const char* const String;      // "NSStringPboardType"
extern const char* const RTF;         // "NSRTFPboardType"
extern const char* const RTFD;        // "NSRTFDPboardType"
extern const char* const TIFF;        // "NSTIFFPboardType"
extern const char* const PNG;         // "Apple PNG pasteboard type"
extern const char* const PDF;         // "Apple PDF pasteboard type"
extern const char* const Filenames;   // "NSFilenamesPboardType": a property list of paths
extern const char* const URL;         // "public.url"
extern const char* const Color;       // "NSColor pboard type"
extern const char* const FilesPromise; // "NSFilesPromisePboardType"
} // namespace PasteboardType

// Names of the shared pasteboards.
namespace PasteboardName {
extern const char* const General; // "Apple CFPasteboard general"
extern const char* const Find;    // "Apple CFPasteboard find"
extern const char* const Drag;    // "Apple CFPasteboard drag"
} // namespace PasteboardName

// Data under type names, shared in the process by name: the general pasteboard (copy and paste),
// the find pasteboard, the drag pasteboard and named ones ("PasteBoardA", ...). Declaring types
// empties the pasteboard and counts a change; the owner given provides a declared type's data
// when someone first reads it (once per type), so data nobody reads is never made.
//
// The general pasteboard is the desktop's clipboard: a declaration offers its types there (read
// lazily, through the owners), and data another program put there is taken in before a read. Only
// plain text and the desktop's own types (RTF, images, PDF, URLs, file names, colours) travel
// there, and the private types shared by name: data of other private types, which may hold
// archives, never comes from another program.
//
// What a pasteboard holds is outside input: property lists are read by the bounded readers (no
// object is made from a class name) and refused beyond MaximumPropertyListBytes.
//
// Ownership: the process keeps each named pasteboard; owners are back links.
class Pasteboard : public Object {
    OBJECT_CLASS(Pasteboard)
public:
    static constexpr size_t MaximumPropertyListBytes = 16 * 1024 * 1024;

    static Pasteboard& generalPasteboard();
    // A private type that other programs may read from and put on the desktop's clipboard (a
    // property list of object names, say).
    static void shareTypeThroughClipboard(const String& type);
    static Ref<Pasteboard> pasteboardWithName(const String& name);
    ~Pasteboard() override;

    Ref<String> name() const;
    long changeCount() const { return changeCount_; }

    // The owner must adopt PasteboardOwner when it is to provide data lazily; another object is
    // kept as owner without being asked. Both answer the new change count.
    long declareTypes(const Array& types, Object* owner);
    long addTypes(const Array& types, Object* owner);
    Ref<Array> types() const;
    // The first of the types the pasteboard holds, nil when none.
    Ref<String> availableTypeFromArray(const Array& types) const;

    // Only declared types take data; NO otherwise.
    bool setData(const Data* data, const String& type);
    bool setString(const String& string, const String& type);
    // Kept as OpenStep text.
    bool setPropertyList(const Object* propertyList, const String& type);
    // The data of a declared type, asking its owner first when it has not provided it yet.
    Ref<Data> dataForType(const String& type);
    Ref<String> stringForType(const String& type);
    // nil (with a log line) for data that is no property list or larger than the bound.
    Ref<Object> propertyListForType(const String& type);
    // The colour type (declared before) holds the colour's property list (Color::propertyList).
    // A colour dragged from a colour chooser or another program comes as the desktop's text,
    // "#rrggbb" or "#aarrggbb"; colorForColorType reads both (numbers of the property list may
    // come back as texts) and answers nil for anything else.
    bool setColor(const Color& color);
    Ref<Color> colorForColorType();

    explicit Pasteboard(std::string name);

    // Replaces the contents by the types and data given (the desktop's clipboard) as one change.
    void takeContents(const Pasteboard& other);

private:
    struct Entry {
        std::string type;
        Ref<Data> data;
        WeakRef<Object> owner;
        bool asked = false;
    };
    Entry* entryForType(const String& type);
    bool isGeneral() const;
    // Takes in what the desktop's clipboard holds when another program changed it.
    void refreshFromDesktop() const;
    void addEntries(const Array& types, Object* owner);

    std::string name_;
    std::vector<Entry> entries_;
    long changeCount_ = 0;
};

// What a pasteboard asks the owner of declared types. A class adopts it by deriving from it next
// to Object and registering `c.adopts<PasteboardOwner>()`.
class PasteboardOwner {
public:
    virtual ~PasteboardOwner() = default;

    // Write the type's data now (setData:forType: and its kin).
    virtual void pasteboardProvideDataForType(Pasteboard* pasteboard, String* type) {}
    // Another owner declared types: this one's data is gone.
    virtual void pasteboardChangedOwner(Pasteboard* pasteboard) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("pasteboard:provideDataForType:", &PasteboardOwner::pasteboardProvideDataForType);
        c.method("pasteboardChangedOwner:", &PasteboardOwner::pasteboardChangedOwner);
    }
};
