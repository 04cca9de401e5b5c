#include "Facetta/Markup/GSMarkupMadeObject.h"

#include "Platform/Core/Runtime/Object.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <typeinfo>
#include <unordered_map>
#include <utility>

// A load asks each object it made, most of them views that do not adopt the protocol, and the
// cast's search of the class hierarchy is the same for every object of a type: its answer is kept
// per type and place of the Object in it, as the distance from there to the protocol.
GSMarkupMadeObject* markupMadeObject(Object* object)
{
    if (!object)
        return nullptr;
    constexpr std::ptrdiff_t NotAdopted = PTRDIFF_MIN;
    auto* bytes = reinterpret_cast<char*>(object);
    const std::ptrdiff_t placeInWhole = bytes - static_cast<char*>(dynamic_cast<void*>(object));
    using Place = std::pair<const std::type_info*, std::ptrdiff_t>;
    auto hash = [](const Place& place) { return std::hash<const void*>()(place.first) ^ static_cast<size_t>(place.second); };
    // Never destroyed: objects made by a load may shut down while the process exits.
    static auto& distances = *new std::unordered_map<Place, std::ptrdiff_t, decltype(hash)>(64, hash);
    static std::mutex guard;
    const std::lock_guard lock(guard);
    auto [known, isNew] = distances.try_emplace({&typeid(*object), placeInWhole}, NotAdopted);
    if (isNew) {
        if (auto* made = dynamic_cast<GSMarkupMadeObject*>(object))
            known->second = reinterpret_cast<char*>(made) - bytes;
    }
    return known->second == NotAdopted ? nullptr : reinterpret_cast<GSMarkupMadeObject*>(bytes + known->second);
}
