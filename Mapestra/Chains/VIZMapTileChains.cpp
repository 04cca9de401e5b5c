// Joining the ways of a tile that meet end to start into chains.

#include "Mapestra/Tiles/VIZMapTile.h"

#include "Mapestra/Chains/VIZChain.h"
#include "Mapestra/Entities/Waybase.h"
#include "Mapestra/Support/VIZFlatIndex.h"
#include "Mapestra/TextTiles/VIZImportExportExtension.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int maxChainingPasses = 10;

// The end nodes of each element of a chunk, kept beside it so that the scan compares pointers.
struct ChainEnds {
    VIZNode* first;
    VIZNode* last;
};

ChainEnds endsOf(Object* element) { return {VIZChain::firstNodeOf(element), VIZChain::lastNodeOf(element)}; }

constexpr uint32_t noPosition = UINT32_MAX;

// The elements of a chunk during one pass, at their positions at the start of the pass: joining
// replaces an element in place or takes it out, so the order of the others never changes. Which
// elements start or end at a node is indexed, so finding the next element that meets one is a
// lookup rather than a scan of the chunk.
class ChunkPass {
public:
    explicit ChunkPass(Array::Elements& elements) : elements_(elements), ends_(elements.size()), present_(elements.size(), true)
    {
        for (uint32_t position = 0; position < elements.size(); ++position)
            setEnds(position, endsOf(elements[position].get()));
    }

    size_t size() const noexcept { return elements_.size(); }
    bool isPresent(uint32_t position) const noexcept { return present_[position]; }
    const ChainEnds& ends(uint32_t position) const noexcept { return ends_[position]; }
    Ref<Object>& element(uint32_t position) noexcept { return elements_[position]; }

    // The first element at or after from, other than a, that a continues (its first node is a's
    // last) or that continues a (its last node is a's first); continuesA tells which. At one
    // position, continuing a comes first.
    uint32_t nextMeeting(uint32_t a, uint32_t from, bool& continuesA) const
    {
        const uint32_t continuing = firstFrom(ends_[a].last ? startingAt_.find(key(ends_[a].last)) : nullptr, from, a);
        const uint32_t continued = firstFrom(ends_[a].first ? endingAt_.find(key(ends_[a].first)) : nullptr, from, a);
        continuesA = continuing != noPosition && continuing <= continued;
        return continuesA ? continuing : continued;
    }

    void refreshEnds(uint32_t position)
    {
        unindex(position);
        setEnds(position, endsOf(elements_[position].get()));
    }

    void remove(uint32_t position)
    {
        unindex(position);
        present_[position] = false;
        elements_[position] = nullptr;
    }

    // Puts the elements still present together, in their order.
    void compact()
    {
        size_t kept = 0;
        for (size_t position = 0; position < elements_.size(); ++position) {
            if (present_[position])
                elements_[kept++] = std::move(elements_[position]);
        }
        elements_.resize(kept);
    }

private:
    using Positions = std::vector<uint32_t>;

    static uintptr_t key(const VIZNode* node) noexcept { return reinterpret_cast<uintptr_t>(node); }

    static uint32_t firstFrom(const Positions* positions, uint32_t from, uint32_t skip)
    {
        uint32_t first = noPosition;
        for (uint32_t position : positions ? *positions : Positions {}) {
            if (position >= from && position != skip && position < first)
                first = position;
        }
        return first;
    }

    void setEnds(uint32_t position, ChainEnds ends)
    {
        ends_[position] = ends;
        if (ends.first)
            startingAt_[key(ends.first)].push_back(position);
        if (ends.last)
            endingAt_[key(ends.last)].push_back(position);
    }

    void unindex(uint32_t position)
    {
        auto drop = [position](Positions* positions) {
            if (positions)
                std::erase(*positions, position);
        };
        if (ends_[position].first)
            drop(startingAt_.find(key(ends_[position].first)));
        if (ends_[position].last)
            drop(endingAt_.find(key(ends_[position].last)));
        ends_[position] = {nullptr, nullptr};
    }

    Array::Elements& elements_;
    std::vector<ChainEnds> ends_;
    std::vector<bool> present_;
    VIZFlatIndex<uintptr_t, Positions> startingAt_;
    VIZFlatIndex<uintptr_t, Positions> endingAt_;
};

// One pass over a chunk; answers whether it joined anything. Each element in turn (a) is joined
// with the next element from the start of the chunk that meets it; the scan for a goes on from
// there, and when a is taken into a chain that comes earlier, that chain becomes a.
bool chainingPass(MutableArray& chunk)
{
    ChunkPass pass(chunk.mutableElements());
    bool joined = false;
    for (uint32_t a = 0; a < pass.size(); ++a) {
        if (!pass.isPresent(a))
            continue;
        uint32_t b = 0;
        while (true) {
            bool continuesA = false;
            b = pass.nextMeeting(a, b, continuesA);
            if (b == noPosition)
                break;
            Ref<Object> elementA = pass.element(a);
            Ref<Object> elementB = pass.element(b);
            auto* wayA = as<Waybase>(elementA.get());
            auto* wayB = as<Waybase>(elementB.get());
            auto* chainA = as<VIZChain>(elementA.get());
            auto* chainB = as<VIZChain>(elementB.get());
            if ((!wayA && !chainA) || (!wayB && !chainB)) {
                ++b;
                continue;
            }
            uint32_t removed = b;
            if (continuesA) {
                if (wayA && wayB)
                    pass.element(a) = VIZChain::chainWithOneWay(*wayA, *wayB);
                else if (chainA)
                    wayB ? chainA->appendWay(*wayB) : chainA->appendChain(*chainB);
                else {
                    chainB->insertWay(*wayA);
                    pass.element(a) = elementB;
                }
            } else {
                if (wayA && wayB)
                    pass.element(a) = VIZChain::chainWithOneWay(*wayB, *wayA);
                else if (chainA)
                    wayB ? chainA->insertWay(*wayB) : chainA->insertChain(*chainB);
                else {
                    // A joins the end of chain B, which goes on as the current element.
                    chainB->appendWay(*wayA);
                    removed = a;
                }
            }
            pass.remove(removed);
            if (removed == a)
                a = b;
            pass.refreshEnds(a);
            joined = true;
        }
    }
    pass.compact();
    return joined;
}

} // namespace

void VIZMapTile::chainChunks(const Array& chunks)
{
    for (const auto& element : chunks.elements()) {
        auto* chunk = as<MutableArray>(element.get());
        if (!chunk || chunk->count() == 0)
            continue;
        for (int pass = 0; pass < maxChainingPasses && chainingPass(*chunk); ++pass) {
        }
    }
}

void VIZMapTile::chainChunksAndExportIntoString(const Array& chunks, MutableString& text, const Array& propertyNames)
{
    chainChunks(chunks);
    for (const auto& chunk : chunks.elements()) {
        auto* elements = as<Array>(chunk.get());
        for (const auto& element : elements ? elements->elements() : Array::Elements {})
            exportIntoMutableStringPropertyNames(*element, text, propertyNames);
    }
}
