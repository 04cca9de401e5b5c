// The section tree: levels, ancestry, the order of sub-sections and the identifier dictionary of
// a section.

#include "Docuvane/Documents/SDMSection.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>

namespace {

// A walk up that takes longer than this meets a cycle of parents.
constexpr int SectionTreeWalkLimit = 4096;

// A null result means the section is at the top of its tree, and the walks below end there.
OVObject* parentOfSection(OVObject& section) { return as<OVObject>(nilForNull(section.valueForKey(*"backTo_Section_subsections"_s)).get()); }

// A missing, Null or non-numeric value reads as 0, so callers that must tell a missing number from
// a stored 0 have to look at the key themselves.
long long sectionNumber(OVObject& record, const char* key)
{
    auto* value = as<Number>(nilForNull(record.valueForKey(*String::withUTF8(key))).get());
    return value ? value->longLongValue() : 0;
}

} // namespace

void SDMSection::setSortIndex(OVObject& record, long long sortIndex)
{
    // A missing index also reads as 0, so the second test is what gets an explicit 0 stored. A
    // record that already holds the right number is not written at all.
    if (sectionNumber(record, "sortIndex") != sortIndex || !nilForNull(record.valueForKey(*"sortIndex"_s)))
        record.takeValueForKey(Number::numberWithLongLong(sortIndex).get(), &*"sortIndex"_s);
}

long long SDMSection::sortIndexOf(OVObject& record) { return sectionNumber(record, "sortIndex"); }

// Counts the parents above the section: a top section has level 0, its grandchild level 2. In a
// cycle of parents the result is the walk limit.
int SDMSection::levelForSection(OVObject& section)
{
    int level = 0;
    for (OVObject* parent = parentOfSection(section); parent && level < SectionTreeWalkLimit; parent = parentOfSection(*parent))
        ++level;
    return level;
}

// The walk starts at the sub-section itself, so a section counts as having itself. Records are
// compared by address, and a cycle that does not contain the section ends in false.
bool SDMSection::sectionHasSubSection(OVObject& section, OVObject& subSection)
{
    OVObject* walk = &subSection;
    for (int step = 0; walk && step < SectionTreeWalkLimit; ++step, walk = parentOfSection(*walk))
        if (walk == &section)
            return true;
    return false;
}

// The returned pointers are borrowed: the vector holds no references. Members that are not records
// are left out, and a missing relation gives an empty vector.
std::vector<OVObject*> SDMSection::sortedMembers(OVObject& owner, const String& key)
{
    // Each member's numbers are read once, not at every comparison.
    struct Member {
        long long sortIndex;
        long long txobjectId;
        OVObject* record;
    };
    std::vector<Member> members;
    if (auto* all = as<Array>(nilForNull(owner.valueForKey(key)).get()))
        for (const auto& member : all->elements())
            if (auto* record = as<OVObject>(member.get()))
                members.push_back({sectionNumber(*record, "sortIndex"), sectionNumber(*record, "txobjectId"), record});
    // Equal indexes fall back on the identifier: (2, 7), (1, 9), (2, 3) become (1, 9), (2, 3), (2,
    // 7). Records equal in both, such as several without either number, keep the order of the
    // relation.
    std::stable_sort(members.begin(), members.end(), [](const Member& left, const Member& right) {
        return left.sortIndex != right.sortIndex ? left.sortIndex < right.sortIndex : left.txobjectId < right.txobjectId;
    });
    std::vector<OVObject*> sorted;
    sorted.reserve(members.size());
    for (const Member& member : members)
        sorted.push_back(member.record);
    return sorted;
}

std::vector<OVObject*> SDMSection::sortedSubsections(OVObject& section) { return sortedMembers(section, *"subsections"_s); }

// Finds the nearest sibling before the section, or the parent when no sibling comes before it.
// With siblings at 0, 1 and 2, the section at 2 gets the one at 1, and the section at 0 gets the
// parent. A top section has no target.
OVObject* SDMSection::targetSectionForDismantlingSection(OVObject& section)
{
    OVObject* parent = parentOfSection(section);
    if (!parent)
        return nullptr;
    const long long sortIndex = sectionNumber(section, "sortIndex");
    OVObject* target = parent;
    // The siblings come in rising order, so the last one to pass the test is the closest. One with
    // the same index as the section does not count as before it.
    for (OVObject* sibling : sortedSubsections(*parent))
        if (sibling != &section && sectionNumber(*sibling, "sortIndex") < sortIndex)
            target = sibling;
    return target;
}

// Closes gaps and separates equal indexes while keeping the order: 0, 3, 3, 7 become 0, 1, 2, 3.
// The sorted vector is complete before the first write, so the new numbers cannot disturb the
// walk.
void SDMSection::updateSortIndexesForSubsectionsOfSection(OVObject& section)
{
    long long sortIndex = 0;
    for (OVObject* subsection : sortedSubsections(section))
        setSortIndex(*subsection, sortIndex++);
}

std::vector<OVObject*> SDMSection::subsectionsWithSortIndexGreaterThanOrEqualTo(long long sortIndex, OVObject& section)
{
    std::vector<OVObject*> subsections = sortedSubsections(section);
    std::erase_if(subsections, [&](OVObject* subsection) { return sectionNumber(*subsection, "sortIndex") < sortIndex; });
    return subsections;
}

// Opens a gap for an insertion: with 0, 1, 2, 3 and a start of 2, the indexes become 0, 1, 3, 4
// and 2 is free. The sub-sections are chosen before any of them changes, so each moves up once.
void SDMSection::incrementSortIndexOfSubsectionsWithSortIndexGreaterThanOrEqualTo(long long sortIndex, OVObject& section)
{
    for (OVObject* subsection : subsectionsWithSortIndexGreaterThanOrEqualTo(sortIndex, section))
        setSortIndex(*subsection, sectionNumber(*subsection, "sortIndex") + 1);
}

// Maps names to identifier classes in a new dictionary. A later entry replaces an earlier one of
// the same name, so the standard classes, added last, win over the section's own identifiers.
Ref<Dictionary> SDMSection::buildIdentifierDicForSection(OVObject& section)
{
    auto dictionary = MutableDictionary::dictionary();
    if (auto* identifiers = as<Array>(nilForNull(section.valueForKey(*"identifiers"_s)).get())) {
        for (const auto& member : identifiers->elements()) {
            auto* identifier = as<OVObject>(member.get());
            auto* name = identifier ? as<String>(nilForNull(identifier->valueForKey(*"name"_s)).get()) : nullptr;
            Ref<Object> identifierClass = identifier ? nilForNull(identifier->valueForKey(*"identifierClass"_s)) : nullptr;
            if (!name || !identifierClass)
                continue;
            const std::u16string& characters = name->characters();
            const size_t dash = characters.find(u'-');
            if (dash == std::u16string::npos) {
                dictionary->setObjectForKey(identifierClass.get(), *name);
            } else if (characters.size() == 3 && dash == 1 && characters[0] <= characters[2]) {
                // A name such as "i-k" stands for the single characters i, j and k. The end is
                // tested after storing and before counting on, so a range ending at the highest
                // 16-bit value still stops. Names with a dash in another form add no entry.
                for (char16_t character = characters[0];; ++character) {
                    dictionary->setObjectForKey(identifierClass.get(), *String::withCharacters(std::u16string(1, character)));
                    if (character == characters[2])
                        break;
                }
            }
        }
    }
    OVEditingContext* context = section.editingContext();
    // Without a context, or with a model lacking the entity, the section's own identifiers are the
    // whole result.
    if (!context || !context->entityNamed(*"SDM_IdentifierClass"_s, false))
        return dictionary;
    static const char* const standardClasses[] = {"StandardScalar", "StandardVector", "Standard2Vector", "Standard3Vector",
        "Standard4Vector", "Standard3x3Matrix", "Standard2x2Matrix", "Standard4x4Matrix"};
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName("SDM_IdentifierClass"_s.get(), nullptr, nullptr);
    const Ref<Array> records = context->objectsWithFetchSpecification(*specification);
    for (const auto& record : records->elements()) {
        auto* name = as<String>(nilForNull(record->valueForKey(*"name"_s)).get());
        // Here the fetched record itself is the value, under its own name; above, the value comes
        // from an identifier's class.
        if (name && std::any_of(std::begin(standardClasses), std::end(standardClasses), [&](const char* standard) { return name->utf8() == standard; }))
            dictionary->setObjectForKey(record.get(), *name);
    }
    return dictionary;
}
