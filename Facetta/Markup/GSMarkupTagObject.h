#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Support/FunctionRef.h"

#include <optional>
#include <string_view>
#include <vector>

class Color;
class Dictionary;
class Font;
class GSMarkupCarrier;
class Image;
class String;
struct GSMarkupElement;

enum class GSMarkupFlag { Unset, Yes, No };

// One element of an objects section: its attributes, its child tags and, once asked, the one
// platform object it stands for (a view, window, menu, display group or controller). The platform
// object is made in three steps that subclasses override: choosing the class (step 1), making
// and initialising the object (step 2) and the settings that need it made (step 3). Once made it
// is never made again; while the steps yield nothing, each request runs them again.
//
// The carrier owns its tag objects; a tag owns its children and its platform object.
class GSMarkupTagObject : public Object {
    OBJECT_CLASS(GSMarkupTagObject)
public:
    GSMarkupTagObject();
    ~GSMarkupTagObject() override;

    // Makes the tag objects of the elements (one objects section, or one element's contents) for
    // the carrier: each element's descendants first, each tag registered under its "id" and
    // appended to the carrier. A name the tag table does not hold raises
    // InternalInconsistencyException; a tag whose class is not loaded is logged and left out.
    static std::vector<Ref<GSMarkupTagObject>> objectsForElements(const std::vector<GSMarkupElement>& elements,
        GSMarkupCarrier& carrier);
    // The tag object of the element's name, initialised, or nil when its class cannot make one.
    static Ref<GSMarkupTagObject> objectForTag(const GSMarkupElement& element, GSMarkupCarrier& carrier);

    // Keeps the attributes and the carrier, reads the alignments and makes the child tags.
    virtual void initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier, int kind);

    // The class made when "instanceOf" names none of the tag's family; the base has none.
    virtual const Class* defaultPlatformObjectClass() const;
    // Makes `platformClass` the default platform class of every tag of exactly `tagClass` in this
    // process, in place of the tag's own: a running form's views replace the engine's. The class
    // must be of the tag's own default family (a subclass made by a factory), else it is refused
    // with a log line; "instanceOf" still chooses among the whole family.
    static void replaceDefaultPlatformClass(const Class& tagClass, const Class& platformClass);
    // Whether "instanceOf" may choose the platform object's class.
    virtual bool useInstanceOfAttribute() const { return true; }
    // The classes "instanceOf" may choose among: the default class's family unless a tag widens it.
    virtual const Class* instanceOfFamilyClass() const { return defaultPlatformObjectClass(); }
    // False for a tag that has no platform object by design (it only gives its control a title):
    // the load does not report it missing.
    virtual bool hasPlatformObject() const { return true; }

    // Only wakes the platform object (logged as outdated): the carrier wakes platform objects itself.
    void awakeFromSleep();
    // Wakes the made platform object once the load is complete: a markup-made object
    // (GSMarkupMadeObject) hears awakeFromSleep.
    virtual void wakePlatformObject();
    // Lets a markup-made platform object power down and shut down.
    virtual void shutdown();

    int kind() const noexcept { return kind_; }
    const std::vector<Ref<GSMarkupTagObject>>& tagObjects() const noexcept { return tagObjects_; }
    const Dictionary* attributes() const noexcept { return attributes_.get(); }
    GSMarkupCarrier* markupCarrier() const;

    Ref<String> valueForAttribute(std::string_view name) const;
    GSMarkupFlag boolValueForAttribute(std::string_view name) const;
    // Yes or no as a bool; nullopt when unset.
    std::optional<bool> setFlagValueForAttribute(std::string_view name) const;
    // The translation of the attribute's text in the user's language; nil without the attribute.
    Ref<String> localizedStringValueForAttribute(std::string_view name) const;
    // The number the attribute's text begins with; 0 when it begins with none or is missing.
    double doubleValueForAttribute(std::string_view name) const;
    int intValueForAttribute(std::string_view name) const;
    Ref<Color> colorValueForAttribute(std::string_view name) const;
    Ref<Font> fontValueForAttribute(std::string_view name) const;
    Ref<Image> imageValueForAttribute(std::string_view name) const;

    int horizontalAlignment() const noexcept { return halign_; }
    int verticalAlignment() const noexcept { return valign_; }

    // The platform object, made by the three steps when there is none yet.
    Object* platformObject();
    // The platform object if it was made, without making it.
    Object* existingPlatformObject() const noexcept { return platformObject_.get(); }
    void setPlatformObject(Object* platformObject);

protected:
    // Step 1: the class of the platform object: the one "instanceOf" names when the tag allows it
    // and the class is of the tag's family (a subclass of the default class, made by a factory),
    // else the default class.
    virtual const Class* platformObjectAlloc();
    // Step 2: makes an object of the chosen class and keeps it.
    virtual void platformObjectInit();
    // Step 3: nothing in the base.
    virtual void platformObjectAfterInit() {}

    const Class* platformObjectClass() const noexcept { return platformObjectClass_; }
    // Runs the three steps with `initialise` as step 2 unless the platform object exists.
    Object* makePlatformObject(FunctionRef<void()> initialise);

private:
    Ref<Dictionary> attributes_;
    int halign_ = 0;
    int valign_ = 0;
    int kind_ = -1;
    WeakRef<GSMarkupCarrier> markupCarrier_;
    std::vector<Ref<GSMarkupTagObject>> tagObjects_;
    Ref<Object> platformObject_;
    const Class* platformObjectClass_ = nullptr;
};

// The boolean of an attribute text: "yes" and "no" in any case, "1", "y", "Y", "0", "n", "N";
// anything else, and none, is unset.
GSMarkupFlag markupFlagForText(const String* text);
// The number the text begins with (blanks before it skipped), read without the process locale; 0
// when it begins with none.
double markupNumberForText(std::u16string_view text);
