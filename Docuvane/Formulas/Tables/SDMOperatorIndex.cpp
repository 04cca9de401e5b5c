/*
 * Sorts operator records once into groups by screen text, by tag and by missing unicode, so that a
 * later lookup is one hash search instead of a pass over the records. The same object keeps
 * answers under question strings: a caller builds the question, looks for its answer and, on a
 * miss, works it out and stores it.
 */
#include "Docuvane/Formulas/Tables/SDMOperatorIndex.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

namespace {

void addToGroup(std::unordered_map<std::u16string, Ref<MutableArray>>& groups, Object* name, Object* record)
{
    // A record without this text joins no group here, but can still be found through the other
    // grouping.
    auto text = as<String>(nilForNull(name));
    if (!text)
        return;
    Ref<MutableArray>& members = groups[text->characters()];
    if (!members)
        members = MutableArray::array();
    members->addObject(record);
}

} // namespace

SDMOperatorIndex::SDMOperatorIndex(const Array& records) : withoutUnicode_(MutableArray::array()), none_(Array::array())
{
    for (const Ref<Object>& record : records.elements()) {
        addToGroup(byScreen_, record->valueForKey("screen"_key).get(), record.get());
        addToGroup(byTag_, record->valueForKey("tag"_key).get(), record.get());
        if (!nilForNull(record->valueForKey("unicode"_key)))
            withoutUnicode_->addObject(record.get());
    }
}

SDMOperatorIndex::~SDMOperatorIndex() = default;

Ref<Array> SDMOperatorIndex::group(const Groups& groups, const String& name) const
{
    auto found = groups.find(name.characters());
    // Hands out the group itself, not a copy; an unknown name gives the shared empty array, so
    // callers need no test for none.
    return found == groups.end() ? none_ : Ref<Array>(found->second.get());
}

Ref<Array> SDMOperatorIndex::recordsWithScreen(const String* text) const
{
    return text ? group(byScreen_, *text) : Ref<Array>(withoutUnicode_.get());
}

Ref<Array> SDMOperatorIndex::recordsWithTag(const String& tag) const { return group(byTag_, tag); }

std::u16string SDMOperatorIndex::question(char16_t operation, std::initializer_list<const String*> arguments)
{
    std::u16string asked(1, operation);
    for (const String* argument : arguments) {
        // Each argument is prefixed by its length, so no text can run into the next one; none has
        // a length no text has.
        const size_t length = argument ? argument->characters().size() : SIZE_MAX;
        // The high unit comes first: "+" becomes 0, 0, 0, 1 and the character, an empty text four
        // zeros, and none four units of 0xFFFF with nothing after them.
        asked.append({static_cast<char16_t>(length >> 48), static_cast<char16_t>(length >> 32), static_cast<char16_t>(length >> 16),
            static_cast<char16_t>(length)});
        if (argument)
            asked += argument->characters();
    }
    return asked;
}

const Ref<Object>* SDMOperatorIndex::rememberedAnswer(const std::u16string& question) const
{
    // The pointer leads into the map and dies with the index, so a caller copies the answer before
    // anything can drop it.
    auto found = answers_.find(question);
    return found == answers_.end() ? nullptr : &found->second;
}

void SDMOperatorIndex::rememberAnswer(std::u16string question, Ref<Object> answer) { answers_[std::move(question)] = std::move(answer); }
