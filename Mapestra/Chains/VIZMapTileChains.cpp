// Joining the ways of a tile that meet end to start into chains.

#include "Mapestra/Tiles/VIZMapTile.h"

#include "Mapestra/Chains/VIZChain.h"
#include "Mapestra/Entities/Waybase.h"
#include "Mapestra/TextTiles/VIZImportExportExtension.h"

namespace {

constexpr int maxChainingPasses = 10;

// One pass over a chunk; answers whether it joined anything.
bool chainingPass(MutableArray& chunk)
{
    auto& elements = chunk.mutableElements();
    bool joined = false;
    for (size_t a = 0; a < elements.size(); ++a) {
        VIZNode* firstA = VIZChain::firstNodeOf(elements[a].get());
        VIZNode* lastA = VIZChain::lastNodeOf(elements[a].get());
        size_t b = 0;
        while (b < elements.size()) {
            if (b == a) {
                ++b;
                continue;
            }
            Ref<Object> elementA = elements[a];
            Ref<Object> elementB = elements[b];
            auto* wayA = as<Waybase>(elementA.get());
            auto* wayB = as<Waybase>(elementB.get());
            auto* chainA = as<VIZChain>(elementA.get());
            auto* chainB = as<VIZChain>(elementB.get());
            VIZNode* firstB = VIZChain::firstNodeOf(elementB.get());
            VIZNode* lastB = VIZChain::lastNodeOf(elementB.get());
            auto removeB = [&] {
                elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(b));
                if (b < a)
                    --a;
            };
            if (lastA && lastA == firstB) {
                // B continues A.
                if (wayA && wayB) {
                    elements[a] = VIZChain::chainWithOneWay(*wayA, *wayB);
                    removeB();
                } else if (chainA) {
                    wayB ? chainA->appendWay(*wayB) : chainA->appendChain(*chainB);
                    removeB();
                } else if (wayA && chainB) {
                    chainB->insertWay(*wayA);
                    elements[a] = elementB;
                    removeB();
                } else {
                    ++b;
                    continue;
                }
                joined = true;
                lastA = VIZChain::lastNodeOf(elements[a].get());
                continue;
            }
            if (firstA && firstA == lastB) {
                // A continues B.
                if (wayA && wayB) {
                    elements[a] = VIZChain::chainWithOneWay(*wayB, *wayA);
                    removeB();
                } else if (chainA) {
                    wayB ? chainA->insertWay(*wayB) : chainA->insertChain(*chainB);
                    removeB();
                } else if (wayA && chainB) {
                    chainB->appendWay(*wayA);
                    elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(a));
                    if (b > a)
                        --b;
                    a = b;
                } else {
                    ++b;
                    continue;
                }
                joined = true;
                firstA = VIZChain::firstNodeOf(elements[a].get());
                lastA = VIZChain::lastNodeOf(elements[a].get());
                continue;
            }
            ++b;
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
