// Joining the ways of a tile that meet end to start into chains.

#include "Mapestra/Tiles/VIZMapTile.h"

#include "Mapestra/Chains/VIZChain.h"
#include "Mapestra/Entities/Waybase.h"
#include "Mapestra/TextTiles/VIZImportExportExtension.h"

#include <vector>

namespace {

constexpr int maxChainingPasses = 10;

// The end nodes of each element of a chunk, kept beside it so that the scan compares pointers.
struct ChainEnds {
    VIZNode* first;
    VIZNode* last;
};

ChainEnds endsOf(Object* element) { return {VIZChain::firstNodeOf(element), VIZChain::lastNodeOf(element)}; }

// One pass over a chunk; answers whether it joined anything.
bool chainingPass(MutableArray& chunk)
{
    auto& elements = chunk.mutableElements();
    std::vector<ChainEnds> ends;
    ends.reserve(elements.size());
    for (const auto& element : elements)
        ends.push_back(endsOf(element.get()));
    auto erase = [&](size_t index) {
        elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(index));
        ends.erase(ends.begin() + static_cast<std::ptrdiff_t>(index));
    };
    bool joined = false;
    for (size_t a = 0; a < elements.size(); ++a) {
        size_t b = 0;
        while (b < elements.size()) {
            const bool continuesA = b != a && ends[a].last && ends[a].last == ends[b].first;
            const bool continuedByA = b != a && !continuesA && ends[a].first && ends[a].first == ends[b].last;
            if (!continuesA && !continuedByA) {
                ++b;
                continue;
            }
            Ref<Object> elementA = elements[a];
            Ref<Object> elementB = elements[b];
            auto* wayA = as<Waybase>(elementA.get());
            auto* wayB = as<Waybase>(elementB.get());
            auto* chainA = as<VIZChain>(elementA.get());
            auto* chainB = as<VIZChain>(elementB.get());
            if ((!wayA && !chainA) || (!wayB && !chainB)) {
                ++b;
                continue;
            }
            size_t removed = b;
            if (continuesA) {
                if (wayA && wayB)
                    elements[a] = VIZChain::chainWithOneWay(*wayA, *wayB);
                else if (chainA)
                    wayB ? chainA->appendWay(*wayB) : chainA->appendChain(*chainB);
                else {
                    chainB->insertWay(*wayA);
                    elements[a] = elementB;
                }
            } else {
                if (wayA && wayB)
                    elements[a] = VIZChain::chainWithOneWay(*wayB, *wayA);
                else if (chainA)
                    wayB ? chainA->insertWay(*wayB) : chainA->insertChain(*chainB);
                else {
                    // A joins the end of chain B, which goes on as the current element.
                    chainB->appendWay(*wayA);
                    removed = a;
                }
            }
            erase(removed);
            if (removed == a) {
                if (b > a)
                    --b;
                a = b;
            } else if (removed < a) {
                --a;
            }
            ends[a] = endsOf(elements[a].get());
            joined = true;
        }
    }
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
