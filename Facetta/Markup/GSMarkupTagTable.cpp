#include "Facetta/Markup/GSMarkupTagTable.h"

#include <array>

namespace {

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

template <size_t Count>
int kindInTable(const std::array<GSMarkupTagEntry, Count>& table, std::u16string_view tag)
{
    for (size_t kind = 0; kind < Count; ++kind) {
        if (table[kind].tag == tag)
            return static_cast<int>(kind);
    }
    return -1;
}

} // namespace

const GSMarkupTagEntry& objectTagEntry(int kind) { return objectTags.at(static_cast<size_t>(kind)); }
const GSMarkupTagEntry& connectorTagEntry(int kind) { return connectorTags.at(static_cast<size_t>(kind)); }

int objectTagKind(std::u16string_view tag) { return kindInTable(objectTags, tag); }
int connectorTagKind(std::u16string_view tag) { return kindInTable(connectorTags, tag); }

int alignmentForString(const std::u16string_view* text)
{
    if (!text)
        return 0;
    static constexpr std::array<std::u16string_view, 4> kinds {u"min", u"max", u"center", u"expand"};
    for (size_t kind = 0; kind < kinds.size(); ++kind) {
        if (kinds[kind] == *text)
            return static_cast<int>(kind);
    }
    return 0;
}
