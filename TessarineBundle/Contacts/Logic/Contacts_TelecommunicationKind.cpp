/*
 * Finds the telecommunication kind for a purpose and selects a profit centre by the start of its
 * name. A kind lookup first asks the context for the purpose's number; only when that finds
 * nothing does it fetch all kinds and compare their names, pattern by pattern. Both name searches
 * run to the end of their list, so the last fit wins. No result is cached.
 */
#include "TessarineBundle/Contacts/Logic/Contacts_TelecommunicationKind.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVComparisonMethods.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

#include <vector>

DEFINE_CLASS(Contacts_TelecommunicationKind, OVCustomClassProtocol,
    c.derivedKey("ruvDenotation", &Contacts_TelecommunicationKind::ruvDenotation););
DEFINE_CLASS(Contacts_ProfitCenter, OVCustomClassProtocol);

namespace {

// The name patterns tried, in order, when no kind carries the purpose's number.
const std::vector<const char*>& namePatterns(int purpose)
{
    // The purpose's number is the row index, so the rows must keep the order of the enum (0 to 4)
    // and a new purpose needs a row of its own.
    static const std::vector<std::vector<const char*>> patterns = {
        {"Phone*", "Tel*", "Han*", "Cell*"}, {"Fax*", "Telefa*"}, {"E-*", "EM*", "em*"}, {"Web*"}, {"Han*", "Cell*"}};
    return patterns[static_cast<size_t>(purpose)];
}

} // namespace

Ref<OVObject> Contacts_TelecommunicationKind::kindWithEditingContext(Purpose purpose, OVEditingContext& context)
{
    if (auto numbered = context.objectForEntityName(*"Contacts_TelecommunicationKind"_s, *"kind"_s, Number::numberWithInt(purpose).get()))
        return numbered;
    auto all = context.objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(&*"Contacts_TelecommunicationKind"_s, nullptr, nullptr));
    // An earlier pattern outranks a later one: with the kinds "Phone" and "Telefon" the phone
    // lookup ends at "Phone*" and does not reach "Tel*".
    for (const char* pattern : namePatterns(purpose)) {
        auto like = String::withUTF8(pattern);
        Ref<OVObject> kept;
        for (const auto& element : all->elements()) {
            auto& kind = static_cast<OVObject&>(*element);
            auto name = kind.valueForKey(*"name"_s);
            if (name && isCaseInsensitiveLikeString(*name, like.get()))
                kept = &kind;
        }
        if (kept)
            return kept;
    }
    return nullptr;
}

Ref<Object> Contacts_TelecommunicationKind::ruvDenotation(OVObject& kind)
{
    // The phone number is 0, so a missing number is tested apart; such a kind answers its name.
    Ref<Number> number = as<Number>(kind.valueForKey(*"kind"_s));
    if (number && number->intValue() == Phone)
        return String::withUTF8("gesch\u00e4ftlich");
    return kind.valueForKey(*"name"_s);
}

// The prefix "Nord" becomes the pattern "Nord*"; of "Nord 1" and "Nord 2", displayed in this
// order, "Nord 2" is selected.
void Contacts_ProfitCenter::selectProfitCenterWithPrefix(const String& prefix, OVDisplayGroup& profitCenters)
{
    auto pattern = String::format("%@*", &prefix);
    Object* selected = nullptr;
    const Array& shown = profitCenters.displayedObjects();
    for (const auto& element : shown.elements()) {
        auto name = element->valueForKey(*"name"_s);
        if (name && isLikeString(*name, pattern.get()))
            selected = element.get();
    }
    SRLog("selectProfitCenterWithPrefix prefix %@ count (%d) profitCenter %@", &prefix, static_cast<int>(shown.count()), selected);
    profitCenters.selectObject(selected);
}
