/*
 * Finds the root of a section tree by following parents and hands out one shared count centre per
 * document identity.
 */
#include "Docuvane/Documents/SDMSection.h"

#include "Docuvane/Documents/SDMCountCenter.h"
#include "Entavo/Identities/OVGlobalID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"

#include <map>
#include <mutex>
#include <string>

namespace {

// Trees deeper than this are taken as broken (a cycle of parents); the root is then the last
// section reached.
constexpr int SectionParentWalkLimit = 4096;

} // namespace

OVObject* SDMSection::rootSectionForSection(OVObject* section)
{
    // A null parent ends the walk at the root; the step limit ends it when parents form a cycle.
    for (int step = 0; section && step < SectionParentWalkLimit; ++step) {
        auto* parent = as<OVObject>(nilForNull(section->valueForKey(*"backTo_Section_subsections"_s)).get());
        if (!parent)
            break;
        section = parent;
    }
    return section;
}

Ref<SDMCountCenter> SDMSection::countCenterForDocument(OVObject& root)
{
    auto identity = OVGlobalID::globalIDForObject(root);
    return identity ? countCenterForDocumentIdentity(*identity->stringRepresentation()) : nullptr;
}

Ref<SDMCountCenter> SDMSection::countCenterForDocumentIdentity(const String& identity)
{
    static std::mutex centersLock;
    static std::map<std::string, Ref<SDMCountCenter>> centers;
    // The lock covers lookup, creation and initialisation, so threads asking at once for one
    // identity get the same, initialised centre.
    std::lock_guard guard(centersLock);
    // A new identity gets an empty entry here, which the check below fills.
    Ref<SDMCountCenter>& center = centers[identity.utf8()];
    if (!center) {
        center = make<SDMCountCenter>();
        center->initWithIdentity(identity);
    }
    return center;
}
