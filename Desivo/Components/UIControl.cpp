/*
 * Keeps a part's identifier as a number plus a flag that says whether there is one, and derives
 * its text forms from them. Loading goes through readIdentifier, saving through propertyList. The
 * two reserved identifiers can be turned into stand-alone parts.
 */
#include "Desivo/Components/UIControl.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Desivo/Controllers/UIFilesOwner.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

// These names are what key lookups on a part can reach; other keys end in valueForUndefinedKey.
DEFINE_CLASS(UIControl, Object,
    c.keyAccessor("identifierString", &UIControl::identifierString);
    c.keyAccessor("prefixedIdentifierString", &UIControl::prefixedIdentifierString);
    c.keyAccessor("formPrefix", &UIControl::formPrefix););

bool UIControl::initWithPropertyList(const Dictionary& record) { return readIdentifier(record); }

bool UIControl::readIdentifier(const Dictionary& record)
{
    auto* stored = record.objectForKey("identifier");
    if (!stored) {
        // A record without the key still gets an identifier, 0, so a later setIdentifier has no
        // effect on it.
        setNewIdentifier(0);
        return true;
    }
    auto identifier = identifierValueOf(stored);
    if (!identifier) {
        SRLog("Identifier %@ is no 32-bit integer: the %s record is skipped", stored, className());
        return false;
    }
    setNewIdentifier(*identifier);
    return true;
}

Ref<MutableDictionary> UIControl::propertyList() const
{
    auto record = MutableDictionary::dictionary();
    // Written as decimal text, 12 as "12". A part without an identifier writes no key, and reading
    // that record back gives it 0.
    if (hasIdentifier_)
        record->setObjectForKey(String::format("%d", identifier_).get(), "identifier");
    return record;
}

Ref<Number> UIControl::identifier() const { return hasIdentifier_ ? Number::numberWithInt(identifier_) : nullptr; }

void UIControl::setIdentifier(int32_t identifier)
{
    // With 5 already set, setIdentifier(9) leaves 5; setNewIdentifier(9) would replace it.
    if (!hasIdentifier_)
        setNewIdentifier(identifier);
}

void UIControl::setNewIdentifier(const Number* identifier)
{
    if (identifier)
        setNewIdentifier(identifier->intValue());
    else
        hasIdentifier_ = false;
}

void UIControl::setNewIdentifier(int32_t identifier)
{
    identifier_ = identifier;
    hasIdentifier_ = true;
}

Ref<String> UIControl::identifierString() const { return hasIdentifier_ ? String::format("%d", identifier_) : nullptr; }

Ref<String> UIControl::prefixedIdentifierString() const
{
    // Prefix "sub" and identifier 12 give "sub_12". The other branch calls the virtual
    // identifierString, so a subclass's override takes effect only there.
    if (formPrefix_ && hasIdentifier_)
        return String::format("%@_%d", formPrefix_, identifier_);
    return identifierString();
}

void UIControl::setFormPrefix(String* prefix) { formPrefix_ = prefix; }

// By default the outlet's name is itself the action; subclasses can answer another.
Ref<String> UIControl::actionForActionOutlet(const String* outlet) const { return Ref<String>(const_cast<String*>(outlet)); }

Ref<UIControl> UIControl::editingContext()
{
    auto control = make<UIControl>();
    control->setNewIdentifier(editingContextIdentifier);
    return control;
}

Ref<UIControl> UIControl::filesOwner() { return make<UIFilesOwner>(); }

// Builds a new part on each call, so compare such parts by identifier, not by address.
Ref<UIControl> UIControl::controlForIdentifier(int32_t identifier)
{
    if (identifier == filesOwnerIdentifier)
        return filesOwner();
    if (identifier == editingContextIdentifier)
        return editingContext();
    return nullptr;
}

// Answers nil for an unknown key instead of raising.
Ref<Object> UIControl::valueForUndefinedKey(const String&) { return nullptr; }
