/*
 * Translates markup names into small integer kinds, and kinds into the classes that implement
 * them. A caller first asks for the kind of a name and, if it is not -1, for the class of that
 * kind. Class lookups go through the registry until they succeed and are then answered from a
 * per-kind cache of atomics shared by all threads. Objects and connectors have separate tables and
 * caches but share the same two templates.
 */
#include "Facetta/Markup/GSMarkupTagTable.h"

#include "Platform/Core/Runtime/Class.h"

#include <array>
#include <atomic>

namespace {

// The order is part of the contract: the GSMarkupTagKind constants repeat these positions, such as
// "window" at 4 and "displaygroup" at 12. An entry inserted before them shifts the kinds, so add
// new ones at the end and raise GSMarkupObjectTagCount with them; a count too high would leave
// entries with empty names.
constexpr std::array<GSMarkupTagEntry, GSMarkupObjectTagCount> objectTags {{
    {u"hbox", "GSMarkupTagHBox"},
    {u"vbox", "GSMarkupTagVBox"},
    {u"label", "GSMarkupTagLabel"},
    {u"textField", "GSMarkupTagTextField"},
    {u"window", "GSMarkupTagWindow"},
    {u"popUpButton", "GSMarkupTagPopUpButton"},
    {u"popUpButtonItem", "GSMarkupTagPopUpButtonItem"},
    {u"button", "GSMarkupTagButton"},
    {u"menu", "GSMarkupTagMenu"},
    {u"menuItem", "GSMarkupTagMenuItem"},
    {u"menuSeparator", "GSMarkupTagMenuSeparator"},
    {u"instance", "GSMarkupTagInstance"},
    {u"displaygroup", "GSMarkupTagDisplayGroup"},
    {u"box", "GSMarkupTagBox"},
    {u"space", "GSMarkupTagSpace"},
    {u"tableColumn", "GSMarkupTagTableColumn"},
    {u"tableView", "GSMarkupTagTableView"},
    {u"textView", "GSMarkupTagTextView"},
    {u"scrollView", "GSMarkupTagScrollView"},
    {u"comboBox", "GSMarkupTagComboBox"},
    {u"comboBoxItem", "GSMarkupTagComboBoxItem"},
    {u"grid", "GSMarkupTagGrid"},
    {u"gridrow", "GSMarkupTagGridRow"},
    {u"radio", "GSMarkupTagRadio"},
    {u"radioItem", "GSMarkupTagRadioItem"},
    {u"browser", "GSMarkupTagBrowser"},
    {u"splitView", "GSMarkupTagSplitView"},
    {u"tabView", "GSMarkupTagTabView"},
    {u"tabViewItem", "GSMarkupTagTabViewItem"},
    {u"imageView", "GSMarkupTagImageView"},
    {u"containerView", "GSMarkupTagContainerView"},
    {u"containerRow", "GSMarkupTagContainerRow"},
    {u"slider", "GSMarkupTagSlider"},
    {u"webView", "GSMarkupTagWebView"},
    {u"mapView", "GSMarkupTagMapView"},
}};

// Numbered independently of the object tags: kind 0 is "outlet" here and "hbox" above, so a kind
// means something only together with its table.
constexpr std::array<GSMarkupTagEntry, GSMarkupConnectorTagCount> connectorTags {{
    {u"outlet", "GSMarkupOutletConnector"},
    {u"action", "GSMarkupActionConnector"},
    {u"value", "GSMarkupValueConnector"},
    {u"tableColumnConnector", "GSMarkupTagTableColumnConnector"},
    {u"popUpConnector", "GSMarkupTagPopUpConnector"},
    {u"comboBoxConnector", "GSMarkupTagComboBoxConnector"},
    {u"containerRowConnector", "GSMarkupTagContainerRowConnector"},
    {u"pickText", "GSMarkupTagPickTextConnector"},
    {u"dragHandler", "GSMarkupDragHandlerConnector"},
    {u"image", "GSMarkupImageConnector"},
    {u"enabled", "GSMarkupEnabledConnector"},
}};

// The match is exact and case-sensitive: "window" gives 4 in the object table, "Window" gives -1.
template <size_t Count>
int kindInTable(const std::array<GSMarkupTagEntry, Count>& table, std::u16string_view tag)
{
    for (size_t kind = 0; kind < Count; ++kind) {
        if (table[kind].tag == tag)
            return static_cast<int>(kind);
    }
    return -1;
}

// Looked up by name once per kind and process: a markup load asks for a class per tag.
template <size_t Count>
const Class* tagClass(const std::array<GSMarkupTagEntry, Count>& table, std::array<std::atomic<const Class*>, Count>& found, int kind)
{
    // at() checks the range, so a kind of -1, which becomes a huge index, throws std::out_of_range
    // before the unchecked table access below.
    auto& kept = found.at(static_cast<size_t>(kind));
    if (const Class* known = kept.load(std::memory_order_acquire))
        return known;
    const Class* named = Class::named(table[static_cast<size_t>(kind)].className);
    // A miss is not kept, so a class whose library loads later is found by the next call. Two
    // threads may both do the first lookup; each then stores what the registry gave for the same
    // name.
    if (named)
        kept.store(named, std::memory_order_release);
    return named;
}

// Static storage starts as null pointers, which tagClass reads as "not looked up successfully
// yet".
std::array<std::atomic<const Class*>, GSMarkupObjectTagCount> objectTagClasses {};
std::array<std::atomic<const Class*>, GSMarkupConnectorTagCount> connectorTagClasses {};

} // namespace

const Class* objectTagClass(int kind) { return tagClass(objectTags, objectTagClasses, kind); }
const Class* connectorTagClass(int kind) { return tagClass(connectorTags, connectorTagClasses, kind); }

int objectTagKind(std::u16string_view tag) { return kindInTable(objectTags, tag); }
int connectorTagKind(std::u16string_view tag) { return kindInTable(connectorTags, tag); }

int alignmentForString(const std::u16string_view* text)
{
    if (!text)
        return 0;
    // The position is the returned value, so "center" gives 2. Unknown text gives the same 0 as
    // "min", and the comparison is case-sensitive.
    static constexpr std::array<std::u16string_view, 4> kinds {u"min", u"max", u"center", u"expand"};
    for (size_t kind = 0; kind < kinds.size(); ++kind) {
        if (kinds[kind] == *text)
            return static_cast<int>(kind);
    }
    return 0;
}
