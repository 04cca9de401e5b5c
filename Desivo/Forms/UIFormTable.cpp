// The form table of the reading thread and the resolving of identifier texts through it.

#include "Desivo/Forms/UIForm.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Desivo/Forms/UIFormParts.h"
#include "Platform/Core/Collections/Dictionary.h"

#include <optional>

namespace {

// Each thread reads forms with a table of its own: two threads reading forms at once (web
// sessions) never see each other's prefixes, and a read that ends empties only its own table.
thread_local Ref<MutableDictionary> formTable;

struct IdentifierText {
    Ref<String> prefix;
    std::optional<int32_t> identifier;
};

// "<prefix>_<identifier>" split at the last "_" (a prefix may hold "_" itself), or an identifier
// alone.
IdentifierText splitIdentifierText(const String& text)
{
    Range separator = text.rangeOfString(*"_"_s, BackwardsSearch);
    if (!separator.found())
        return {nullptr, identifierValueOf(&text)};
    auto number = text.substringFromIndex(separator.location + 1);
    return {text.substringToIndex(separator.location), identifierValueOf(number.get())};
}

} // namespace

void UIForm::setFormForFormPrefix(UIForm* form, const String* prefix)
{
    if (!formTable)
        formTable = MutableDictionary::dictionary();
    if (form && prefix)
        formTable->setObjectForKey(form, *prefix);
}

UIForm* UIForm::formForFormPrefix(const String* prefix)
{
    return formTable && prefix ? as<UIForm>(formTable->objectForKey(*prefix)) : nullptr;
}

bool UIForm::shouldKillFormDic() { return !formTable || formTable->isEmpty(); }

void UIForm::killFormDic()
{
    if (formTable)
        formTable->removeAllObjects();
}

Ref<UIControl> UIForm::controlForIdentifierString(const String* text) const
{
    if (!text)
        return nullptr;
    if (text->isEqualToASCII("NSOwner"))
        return controlForIdentifier(UIControl::filesOwnerIdentifier);
    auto [prefix, identifier] = splitIdentifierText(*text);
    const UIForm* form = this;
    if (prefix) {
        form = formForFormPrefix(prefix.get());
        if (!form) {
            SRLog("Warning: No targetedForm for formPrefix %@", prefix);
            return nullptr;
        }
    }
    if (!identifier) {
        SRLog("Warning: the identifier text %@ names no 32-bit integer", text);
        return nullptr;
    }
    return form->controlForIdentifier(*identifier);
}

UIElement* UIForm::elementForIdentifierString(const String* text) const
{
    if (!text)
        return nullptr;
    auto [prefix, identifier] = splitIdentifierText(*text);
    if (!identifier)
        return nullptr;
    if (!prefix || ::isEqual(prefix.get(), formPrefix_.get()))
        return elementForIdentifier(*identifier);
    for (auto* element : elements())
        for (size_t page = 0; page < element->numberOfPages(); ++page)
            if (auto* form = element->uiformForPageAtIndex(page))
                if (auto* found = form->elementForIdentifierString(text))
                    return found;
    return nullptr;
}
