// The displaygroup tag of a display group description. A flag attribute is written only where the
// flag differs from its default in the record (fetch, select and delay on, observe off).

#include "Desivo/DisplayGroups/UIDisplayGroup.h"

#include "Baserik/Collections/ScalarValues.h"
#include "Baserik/Markup/XMLExtension.h"
#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Connections/UIConnectionKinds.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"

Ref<String> UIDisplayGroup::markupForSortOrderings() const
{
    if (sortKeys_->isEmpty())
        return String::string();
    auto orderings = MutableArray::array();
    for (const auto& entry : *sortKeys_) {
        auto* sortKey = as<Dictionary>(entry.get());
        auto* key = sortKey ? as<String>(sortKey->objectForKey("key")) : nullptr;
        bool ascending = sortKey && intValueOf(sortKey->objectForKey("ascending")).value_or(0) >= 1;
        orderings->addObject(String::format("%@:%s", escapedForMarkup(key), ascending ? "YES" : "NO").get());
    }
    return String::format(" sortOrderings=\"%@\"", orderings->componentsJoinedByString(*","_s));
}

Ref<String> UIDisplayGroup::markupForQualifier() const
{
    if (!qualifier_ || qualifier_->length() == 0)
        return String::string();
    return String::format(" qualifier=\"%@\"", quotedXMLString(*qualifier_));
}

Ref<String> UIDisplayGroup::markup() const
{
    auto identifier = escapedForMarkup(prefixedIdentifierString().get());
    auto ident = markupAttribute("ovIdent", ovIdent_.get());
    auto fetch = markupTextIf(!fetchOnLoad_, " fetchOnLoad=\"NO\"");
    auto observe = markupTextIf(observeObjects_, " observeObjects=\"YES\"");
    auto select = markupTextIf(!autoSelect_, " autoSelect=\"NO\"");
    // A group connected to a master shows the master's related objects, whatever entity it names:
    // made over the whole entity, its rows would never join the master's relationship.
    if (auto* masterDetail = masterDetailConnection(); masterDetail && masterDetail->outlet())
        return String::format("<displaygroup parent=\"%@\" detailKey=\"%@\"%@%@%@%@ id=\"%@\"%@%@%@/>",
            escapedForMarkup(masterDetail->prefixedIdentifierStringOfTarget().get()), escapedForMarkup(masterDetail->outlet()), fetch, observe, select,
            markupTextIf(!delayed_, " delayed=\"NO\""), identifier, markupForSortOrderings(), markupForQualifier(), ident);
    if (entityName_)
        return String::format("<displaygroup entityName=\"%@\"%@%@%@ id=\"%@\"%@%@%@/>", escapedForMarkup(entityName_.get()), fetch, observe, select,
            identifier, markupForSortOrderings(), markupForQualifier(), ident);
    return String::format("<displaygroup id=\"%@\"%@/>", identifier, markupForSortOrderings());
}
