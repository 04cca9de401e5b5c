/*
 * Splits a key into the parts that reads and changes need and remembers the result for interned
 * keys. The lookup sorts out plain keys first, then tries the last form, then the map, and calls
 * takeApart when neither has a current one. Forms are stamped with the formatter registration
 * count, because a newly registered formatter can change how a key splits.
 */
#include "Entavo/Objects/OVKeyForm.h"

#include "Baserik/Formatters/FBFormatter.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Threads/MainThread.h"

#include <string_view>
#include <utility>
#include <unordered_map>

namespace {

struct TextSuffixName {
    std::u16string_view suffix;
    OVKeyForm::TextSuffix textSuffix;
};

constexpr TextSuffixName textSuffixNames[] = {
    {u"@translated", OVKeyForm::TextSuffix::Translated},
    {u"@itimizedLaTeX", OVKeyForm::TextSuffix::ItemizedLaTeX},
    {u"@linebrokenLaTeX", OVKeyForm::TextSuffix::LineBrokenLaTeX},
};

// Takes the key apart; keep is called with each part (0 the base or head, 1 the rest) and answers
// the string the form points to.
template <class Parts>
void takeApart(OVKeyForm& form, const String& key, Parts&& keep)
{
    const std::u16string_view characters = key.characters();
    form.formatterRegistrations = FBFormatter::registrationCount();
    switch (Key::kindOf(key)) {
    case Key::Kind::Plain:
        return;
    case Key::Kind::Path: {
        // The cut is at the first dot, so "owner.group.name" gives "owner" and "group.name"; a
        // suffix further along stays in the rest.
        const size_t dot = characters.find(u'.');
        form.kind = OVKeyForm::Kind::Path;
        form.base = keep(key.substringToIndex(dot), 0);
        form.rest = keep(key.substringFromIndex(dot + 1), 1);
        return;
    }
    case Key::Kind::Special:
        break;
    }
    // These suffixes are tried before the formatters. "title@translated" has 16 characters and its
    // suffix 11, so the base is the first 5, "title".
    for (const auto& [suffix, textSuffix] : textSuffixNames) {
        if (characters.size() < suffix.size() || characters.substr(characters.size() - suffix.size()) != suffix)
            continue;
        form.kind = OVKeyForm::Kind::TextSuffix;
        form.textSuffix = textSuffix;
        form.base = keep(key.substringToIndex(characters.size() - suffix.size()), 0);
        return;
    }
    Ref<String> keyWithoutFormat;
    form.formatter = Ref<FBFormatter>(FBFormatter::formatterForKey(key, &keyWithoutFormat));
    // The form stays Plain when no formatter answers, but its stamp lets it be tried again after
    // the next registration.
    if (!form.formatter)
        return;
    form.kind = OVKeyForm::Kind::Formatted;
    form.base = keep(std::move(keyWithoutFormat), 0);
}

} // namespace

OVKeyForm::OVKeyForm() = default;
// The copied references keep the part strings alive, so base and rest stay valid in the copy as
// well.
OVKeyForm::OVKeyForm(const OVKeyForm&) = default;
OVKeyForm& OVKeyForm::operator=(const OVKeyForm&) = default;
OVKeyForm::~OVKeyForm() = default;

const OVKeyForm& OVKeyForm::of(const String& key, OVKeyForm& madeForText)
{
    // The map and the last form below are shared without a lock.
    assertMainThread();
    static const OVKeyForm plain;
    const Key* interned = Key::existing(key);
    if (!interned) {
        if (Key::kindOf(key) == Key::Kind::Plain)
            return plain;
        // takeApart sets just the fields its case needs, so madeForText should arrive in its
        // default state, and must live as long as the answer is used.
        takeApart(madeForText, key, [&madeForText](Ref<String> part, int index) -> const String* {
            Ref<String>& owner = index == 0 ? madeForText.ownedBase_ : madeForText.ownedRest_;
            owner = std::move(part);
            return owner.get();
        });
        return madeForText;
    }
    if (interned->kind() == Key::Kind::Plain)
        return plain;
    static auto* forms = new std::unordered_map<const Key*, OVKeyForm>;
    // A read of many objects asks for the same key over and over: the last form answers first
    // (the map's entries stay where they are).
    static std::pair<const Key*, const OVKeyForm*> last;
    const uint64_t registrations = FBFormatter::registrationCount();
    if (last.first == interned && last.second->formatterRegistrations == registrations)
        return *last.second;
    auto found = forms->find(interned);
    if (found == forms->end() || found->second.formatterRegistrations != registrations) {
        found = forms->try_emplace(interned).first;
        // Emptied in place, so no kind, part or formatter of the outdated form lingers; a
        // reference handed out earlier sees the new form.
        found->second = OVKeyForm {};
        takeApart(found->second, *interned, [](Ref<String> part, int) -> const String* { return &Key::named(*part); });
    }
    last = {interned, &found->second};
    return found->second;
}
