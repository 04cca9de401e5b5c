/*
 * Interns selector names in one process-wide table, so that equal names share one string address.
 * Construction looks under a shared lock first and takes the exclusive lock only to add a name.
 */
#include "Platform/Core/Runtime/Selector.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace {

struct SelectorTable {
    std::shared_mutex mutex;
    // Keys view the interned strings, which never move or die.
    std::unordered_map<std::string_view, std::unique_ptr<std::string>> names;
};

SelectorTable& table()
{
    // Never deleted, so selectors stay usable while other statics are destroyed at exit.
    static auto* instance = new SelectorTable;
    return *instance;
}

const std::string* find(SelectorTable& selectors, std::string_view name)
{
    auto found = selectors.names.find(name);
    return found == selectors.names.end() ? nullptr : found->second.get();
}

} // namespace

Selector::Selector(std::string_view name)
{
    auto& selectors = table();
    {
        std::shared_lock lock(selectors.mutex);
        if (const auto* interned = find(selectors, name)) {
            name_ = interned;
            return;
        }
    }
    std::unique_lock lock(selectors.mutex);
    // Another thread may have added the name between the two locks. Without this second look,
    // emplace would drop the duplicate string and leave name_ dangling.
    if (const auto* interned = find(selectors, name)) {
        name_ = interned;
        return;
    }
    auto owned = std::make_unique<std::string>(name);
    name_ = owned.get();
    // Moving the pointer leaves the string at its address, so the key's view stays valid.
    selectors.names.emplace(*owned, std::move(owned));
}

std::optional<Selector> Selector::existing(std::string_view name)
{
    auto& selectors = table();
    std::shared_lock lock(selectors.mutex);
    if (const auto* interned = find(selectors, name))
        return Selector(interned);
    return std::nullopt;
}

size_t Selector::argumentCount() const noexcept
{
    return static_cast<size_t>(std::count(name_->begin(), name_->end(), ':'));
}
