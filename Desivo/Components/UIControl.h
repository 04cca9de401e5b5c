#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <cstdint>

class Dictionary;
class MutableDictionary;
class Number;
class String;

// The base of every part of a form description: its identifier, unique within the form, and the
// form prefix that makes the identifier unique within the markup of nested forms. The identifiers
// -1 and -2 are reserved for the editing context and the files owner.
class UIControl : public Object {
    OBJECT_CLASS(UIControl)
public:
    static constexpr int32_t editingContextIdentifier = -1;
    static constexpr int32_t filesOwnerIdentifier = -2;

    UIControl() = default;

    // Reads "identifier" (a missing key gives 0). A record whose identifier is no 32-bit integer
    // is logged and answers NO: the caller skips it.
    virtual bool initWithPropertyList(const Dictionary& record);
    // The record with "identifier" when the part has one; subclasses add their keys.
    virtual Ref<MutableDictionary> propertyList() const;

    // nil when the part has none.
    Ref<Number> identifier() const;
    bool hasIdentifier() const noexcept { return hasIdentifier_; }
    int32_t identifierValue() const noexcept { return identifier_; }
    // Sets the identifier only when the part has none.
    void setIdentifier(int32_t identifier);
    // Replaces the identifier; nil removes it.
    void setNewIdentifier(const Number* identifier);
    void setNewIdentifier(int32_t identifier);

    // The identifier in decimal (nil without one).
    virtual Ref<String> identifierString() const;
    // The form prefix, "_" and the identifier when the part has a prefix; else identifierString.
    Ref<String> prefixedIdentifierString() const;
    String* formPrefix() const { return formPrefix_.get(); }
    void setFormPrefix(String* prefix);

    bool isEditingContext() const noexcept { return hasIdentifier_ && identifier_ == editingContextIdentifier; }
    bool isFilesOwner() const noexcept { return hasIdentifier_ && identifier_ == filesOwnerIdentifier; }

    // The action that an action connection targeting this part sends for the outlet.
    virtual Ref<String> actionForActionOutlet(const String* outlet) const;

    // A new stand-alone part for the editing context (-1) and a new files owner (-2).
    static Ref<UIControl> editingContext();
    static Ref<UIControl> filesOwner();
    // filesOwner for -2, editingContext for -1, nil otherwise.
    static Ref<UIControl> controlForIdentifier(int32_t identifier);

    // Keys that name no registered key accessor answer nil: form descriptions and templates are
    // data and reach nothing else.
    Ref<Object> valueForUndefinedKey(const String& key) override;

protected:
    // Reads the identifier entry; NO (logged) when it is present and no 32-bit integer.
    bool readIdentifier(const Dictionary& record);

private:
    int32_t identifier_ = 0;
    bool hasIdentifier_ = false;
    Ref<String> formPrefix_;
};
