// Table columns, container rows, and the table and container connectors they make.

#include "Baserik/Logging/SRLog.h"
#include "Baserik/TextConversion/SRStringHTMLExtension.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Webbara/Connectors/SRMarkupConnectors.h"
#include "Webbara/Connectors/WebbaraPostedValues.h"
#include "Webbara/HTML/SRMarkupCarrier.h"
#include "Webbara/HTML/WebbaraText.h"
#include "Webbara/HTML/WebbaraValueHTML.h"
#include "Webbara/Pages/WOPage.h"
#include "Webbara/Pages/WOPageExtension.h"

#include <cstdlib>
#include <string>
#include <unordered_set>

DEFINE_CLASS(SRMarkupTableColumnConnector, SRMarkupConnector, );
DEFINE_CLASS(SRMarkupTagContainerRowConnector, SRMarkupTableColumnConnector, );
DEFINE_CLASS(SRMarkupTableViewConnector, SRMarkupConnector, );
DEFINE_CLASS(SRMarkupContainerViewConnector, SRMarkupTableViewConnector, );

namespace {

OVEntity* entityOfTableGroup(OVDisplayGroup* group) { return group && group->dataSource() ? group->dataSource()->entity() : nullptr; }

// A column without the "editable" attribute counts as editable; with it, only the exact text "YES"
// does.
bool columnIsEditable(const SRMarkupCarrier& carrier, const String* columnIdent)
{
    String* editable = attributeText(carrier.attributesForIdent(columnIdent), "editable");
    return !editable || editable->isEqualToASCII("YES");
}

// The key of a column's value: the key, or its part before "@" where the entity has no attribute
// of the whole key (the part after "@" then sizes pictures, "200x100").
struct ColumnValueKey {
    Ref<String> key;
    Ref<String> width;
    Ref<String> height;
};

ColumnValueKey columnValueKey(const String& key, OVObject* object)
{
    // The sizes are kept as text because they go straight into the width and height of the
    // picture's markup.
    static const Ref<String> defaultWidth = webText("166");
    static const Ref<String> defaultHeight = webText("56");
    ColumnValueKey result {Ref<String>(const_cast<String*>(&key)), defaultWidth, defaultHeight};
    size_t at = key.characters().find(u'@');
    // An attribute whose own name contains "@" wins over the split and keeps the default size.
    // Without an object or entity there is nothing to ask, and the key is split.
    if (at == std::u16string::npos || (object && object->entity() && object->entity()->findAttributeNamed(key)))
        return result;
    // "photo@200x100" gives the key "photo", width "200" and height "100". "photo@200" has no "x"
    // and so gives "photo" with the default 166 by 56.
    result.key = key.substringToIndex(at);
    auto size = key.substringFromIndex(at + 1);
    size_t x = size->characters().find(u'x');
    if (x != std::u16string::npos) {
        result.width = size->substringToIndex(x);
        result.height = size->substringFromIndex(x + 1);
    }
    return result;
}

// A cell's cached picture: nil where the cache does not apply (no cache folder, no blob, no
// "<key>CachedExtension" attribute), the empty text where the picture could not be cached.
Ref<String> cachedImageName(OVObject* object, const String& valueKey)
{
    OVEntity* entity = object ? object->entity() : nullptr;
    auto attribute = entity ? entity->findAttributeNamed(valueKey) : nullptr;
    if (!attribute || !attribute->isBlobObject() || !entity->findAttributeNamed(*String::format("%@CachedExtension", &valueKey))
        || !WOPage::cachedImagesFolder())
        return nullptr;
    // The caller tells the two answers apart: nil lets it try the other ways of showing the value,
    // the empty text ends in a picture without a source.
    auto name = WOPage::ensureCachedImageForObject(*object, valueKey);
    return name ? name : String::string();
}

Ref<String> contentKeyOf(OVObject* object, const String& key)
{
    OVEntity* entity = object ? object->entity() : nullptr;
    // The name comes from the table entity where there is one. The whole column key follows, size
    // included, so two columns showing the same blob in different sizes have different content
    // keys, such as "Article$17$photo" and "Article$17$photo@200x100".
    OVEntity* table = entity && entity->tableEntity() ? entity->tableEntity() : entity;
    return String::format("%@$%@$%@", table ? table->name() : String::string().get(), object ? object->primaryKey() : nullptr, &key);
}

// The row number and the rest of a posted name "<prefix><row>_<rest>"; NO when it is none.
bool splitRowName(const String& name, const std::u16string& prefix, long long* row, std::u16string* rest)
{
    // With the prefix "value_T1_", the name "value_T1_12_first_name" gives row 12 and the rest
    // "first_name"; only the underscore right after the digits separates. The underscore ending
    // the prefix keeps table "T1" from taking the names of table "T12".
    const auto& characters = name.characters();
    if (!characters.starts_with(prefix))
        return false;
    size_t digitsEnd = prefix.size();
    while (digitsEnd < characters.size() && characters[digitsEnd] >= u'0' && characters[digitsEnd] <= u'9')
        ++digitsEnd;
    // At most nine digits are taken, so the number is at most 999999999: the conversion cannot
    // overflow, and the callers' casts to int keep the value. The row may be written although the
    // answer ends up NO, so read it only after YES.
    if (digitsEnd == prefix.size() || digitsEnd - prefix.size() > 9)
        return false;
    *row = std::stoll(std::string(characters.begin() + static_cast<long>(prefix.size()), characters.begin() + static_cast<long>(digitsEnd)));
    // Without a place for the rest the name must end after the digits: "delete_T1_3" is accepted,
    // "delete_T1_3_x" is not.
    if (!rest)
        return digitsEnd == characters.size();
    if (digitsEnd >= characters.size() || characters[digitsEnd] != u'_')
        return false;
    *rest = characters.substr(digitsEnd + 1);
    return true;
}

} // namespace

void SRMarkupTableColumnConnector::initWithContents(const String* contents, const Dictionary* attributes, SRMarkupCarrier& carrier)
{
    SRMarkupConnector::initWithContents(contents, attributes, carrier);
    sourceIdent_ = attribute("source");
    targetIdent_ = attribute("target");
    key_ = attribute("key");
    // The source "T1_2" belongs to the owner "T1". A source without an underscore joins no table,
    // and its values are then not written by one. Since the cut is at the first underscore, an
    // owner's key contains none itself.
    size_t underscore = sourceIdent_ ? sourceIdent_->characters().find(u'_') : std::u16string::npos;
    if (underscore != std::u16string::npos)
        joinOwner(*sourceIdent_->substringToIndex(underscore), carrier);
}

// The first column of a table makes the table's connector and later ones find it through the
// carrier, so columns are shown in the order in which their elements are read.
void SRMarkupTableColumnConnector::joinOwner(const String& tableId, SRMarkupCarrier& carrier)
{
    SRMarkupTableViewConnector* table = carrier.tableViewConnectorForSourceKey(tableId);
    if (!table) {
        auto made = make<SRMarkupTableViewConnector>();
        // This call also registers the table with the carrier, which has to keep it: the local
        // reference ends with the block, while the plain pointer is still used below.
        made->initWithSourceKey(tableId, carrier);
        table = made.get();
    }
    table->addColumnConnector(this);
}

// The base class's initWithContents calls this override, so the same splitting of the source leads
// to a container instead of a table.
void SRMarkupTagContainerRowConnector::joinOwner(const String& containerId, SRMarkupCarrier& carrier)
{
    SRMarkupContainerViewConnector* container = carrier.containerViewConnectorForSourceKey(containerId);
    if (!container) {
        auto made = make<SRMarkupContainerViewConnector>();
        made->initWithSourceKey(containerId, carrier);
        container = made.get();
    }
    container->addColumnConnector(this);
}

void SRMarkupTableViewConnector::initWithSourceKey(const String& sourceKey, SRMarkupCarrier& carrier)
{
    // No markup element stands behind a table connector, so its own attributes stay empty. The
    // methods below read the table's settings from the carrier by ident_ instead.
    SRMarkupConnector::initWithContents(nullptr, nullptr, carrier);
    sourceKey_ = String::withCharacters(sourceKey.characters());
    ident_ = String::format("id_%@", sourceKey_);
    carrier.addConnector(this);
}

OVDisplayGroup* SRMarkupTableViewConnector::displayGroup(SRMarkupCarrier& carrier) const
{
    // The group is the target of the column that joined last, and the rows and values of the whole
    // table come from it. The columns of one table therefore have to name the same group. A table
    // without columns has no group, and each phase then does nothing.
    return columnConnectors_.empty() ? nullptr : carrier.displayGroupForIdent(columnConnectors_.back()->targetIdent());
}

bool SRMarkupTableViewConnector::isPostOfOwnForm(const Dictionary& sessionInfo, SRMarkupCarrier& carrier) const
{
    return isPostOfFormOfIdent(sessionInfo, carrier, ident_.get());
}

// Writes the start of a row: the selection control, if any, and the remove button. The names given
// here are the ones doSelectionsWithSessionInfo and performActionsForSessionInfo look for, so both
// sides must change together. The row is left open for the caller to add cells and close it.
Ref<String> SRMarkupTableViewConnector::rowOpening(OVDisplayGroup& group, Object& object, size_t row, const Dictionary* attributes) const
{
    auto opening = MutableString::string();
    const bool selected = group.selectedObjects()->containsObject(&object);
    if (!attributeEquals(attributes, "draggingEnabled", "YES"))
        opening->appendUTF8("<tr>");
    else if (attributeEquals(attributes, "allowsMultipleSelection", "YES"))
        opening->appendFormat("<tr><td><input %@ name=\"id_%@_%d\" type=\"checkbox\"/></td>", webText(selected ? "checked=\"yes\"" : ""), sourceKey_,
            static_cast<int>(row));
    else
        opening->appendFormat("<tr><td><input %@ name=\"%@\" type=\"radio\" value=\"%d\" onclick=\"this.form.submit();\"/></td>",
            webText(selected ? "checked=\"checked\"" : ""), ident_, static_cast<int>(row));
    if (attributeEquals(attributes, "allowsDeletion", "YES")) {
        auto* enterprise = as<OVObject>(&object);
        // The empty cell stands in for the button, so that the cells after it stay under the right
        // columns.
        if (enterprise && enterprise->isKindOfEntityNamed(*webText("CRM_ShoppingCartPackagingPosition")))
            opening->appendUTF8("<td></td>");
        else
            opening->appendFormat("<td><input type=\"submit\" name=\"delete_%@_%d\" value=\"%@\"  class=\"linkButton\"></td> ", sourceKey_,
                static_cast<int>(row), htmlRepresentation(*WOPage::webbaraText("Remove")));
    }
    return opening;
}

// Builds one table row for each displayed object and puts them in place of "#id_<table>#" in the
// page. The row numbers written into the control names are positions in the group's displayed
// objects. The later phases of a post look objects up by the same positions, so the group must
// then still show the same objects in the same order.
void SRMarkupTableViewConnector::insertValuesFromDisplayGroupIntoString(std::u16string& page, SRMarkupCarrier& carrier, WOPage* owner, const Dictionary* sessionInfo)
{
    OVDisplayGroup* group = displayGroup(carrier);
    const auto placeholder = String::format("#%@#", ident_)->characters();
    // A page without the placeholder is left before any value is read or picture cached.
    if (!group || page.find(placeholder) == std::u16string::npos)
        return;
    const Dictionary* attributes = carrier.attributesForIdent(ident_.get());
    String* linkPage = attributeText(attributes, "instanceOf");
    // An empty page name, or one beginning with "FormTableView", means that the cells are not
    // linked.
    if (linkPage && (linkPage->length() == 0 || linkPage->hasPrefix(*webText("FormTableView"))))
        linkPage = nullptr;
    Ref<String> sessionIdent = owner ? owner->sessionIdent() : nullptr;
    // What each column is, read once for all rows.
    struct ColumnPlan {
        SRMarkupTableColumnConnector* connector;
        Ref<String> ident;
        bool editable;
        std::u16string_view alignment;
    };
    std::vector<ColumnPlan> columns;
    // Columns without a key are left out here, so they get no cell at all, not an empty one.
    for (const auto& column : columnConnectors_) {
        if (!column->key())
            continue;
        auto columnIdent = String::format("id_%@", column->sourceIdent());
        String* align = carrier.alignmentForIdent(columnIdent.get());
        const int alignment = align ? align->intValue() : 0;
        // Only 1 (right) and 2 (center) write an attribute; a missing alignment counts as 0 and
        // writes none. The views point to literals, so they stay valid for the whole loop.
        columns.push_back({column.get(), columnIdent, columnIsEditable(carrier, columnIdent.get()),
            alignment == 2 ? u" align=\"center\"" : alignment == 1 ? u" align=\"right\"" : u""});
    }
    std::u16string rows;
    size_t row = 0;
    for (const auto& element : group->displayedObjects().elements()) {
        auto* object = as<OVObject>(element.get());
        if (row > 0)
            rows.push_back(u'\n');
        rows.append(rowOpening(*group, *element, row, attributes)->characters());
        for (const auto& column : columns) {
            const String& key = *column.connector->key();
            auto valueKey = columnValueKey(key, object);
            Ref<Object> value = nilForNull(element->valueForKeyPath(*valueKey.key));
            Ref<String> cell;
            std::u16string_view alignment;
            // The order of the cases matters: a cached picture goes before the raw data, and both
            // go before the test of the key's ending, so a blob whose key ends in "URL" is still
            // shown from its data. Whatever is left is text, the one case that can become an input
            // and that takes the column's alignment.
            if (auto cachedName = cachedImageName(object, *valueKey.key)) {
                auto source = cachedName->length() > 0
                    ? stringAfterReplacingBaseURLWithSessionInfo(*String::format("<BASEURL>/cachedImages/%@", escapedValueText(*cachedName, false)), sessionInfo)
                    : String::string();
                cell = String::format("<img src=\"%@\" width=\"%@\" height=\"%@\" />", source, valueKey.width, valueKey.height);
            } else if (auto* data = as<Data>(value.get())) {
                cell = String::format("<img src=\"%@\" width=\"%@\" height=\"%@\" />", contentURLForData(*data, *contentKeyOf(object, key), owner, sessionInfo),
                    valueKey.width, valueKey.height);
            } else if (valueKey.key->hasSuffix(*webText("URL"))) {
                cell = value ? String::format("<img src=\"%@\" width=\"%@\" height=\"%@\" />",
                                   stringAfterReplacingCGIPrefixWithSessionInfo(*carrier.htmlRepresentationForValue(value.get(), column.ident.get()), sessionInfo),
                                   valueKey.width, valueKey.height)
                             : String::string();
            } else {
                cell = carrier.htmlRepresentationForValue(value.get(), column.ident.get());
                // Row 3 of table "T1" and the key "name" give "value_T1_3_name", which
                // populateValuesForSessionInfo takes apart again. The column's whole key is
                // written, not the shortened one, because the post is compared with whole keys.
                if (column.editable)
                    cell = String::format("<input name=\"value_%@_%d_%@\" value=\"%@\"/>", sourceKey_, static_cast<int>(row), &key, cell);
                alignment = column.alignment;
            }
            // Only columns that are not editable are linked, pictures included. The link leads to
            // the page under the current session, if there is one, and names the row's object by
            // its primary key rather than by its row number.
            if (linkPage && !column.editable) {
                auto target = sessionIdent ? String::format("%@/%@", sessionIdent, linkPage) : Ref<String>(linkPage);
                cell = stringAfterReplacingCGIPrefixWithSessionInfo(
                    *String::format("<a href=\"<CGIPREFIX>/%@&select_%@\">%@</a> ", target, object ? object->primaryKey() : nullptr, cell), sessionInfo);
            }
            rows.append(u"<td").append(alignment).append(u">").append(cell->characters()).append(u"</td>");
        }
        rows.append(u"</tr>");
        ++row;
    }
    replaceAllOccurrences(page, placeholder, rows);
}

// Writes the posted cells into the displayed objects. Names that do not fit, unknown keys and rows
// out of range are passed over one by one, so the remaining cells are still taken; the answer is
// nil in each case.
Ref<String> SRMarkupTableViewConnector::populateValuesForSessionInfo(const Dictionary& sessionInfo, SRMarkupCarrier& carrier)
{
    OVDisplayGroup* group = displayGroup(carrier);
    if (!group || !isPostOfOwnForm(sessionInfo, carrier))
        return nullptr;
    // Only the keys of the columns shown editable; no other key or key path comes from the post.
    std::unordered_set<std::u16string> editableKeys;
    // Both tests must pass: the column's own "editable" attribute and the carrier's decision for
    // the element.
    for (const auto& column : columnConnectors_)
        if (column->key() && columnIsEditable(carrier, String::format("id_%@", column->sourceIdent()).get())
            && carrier.shouldEditElementWithIdent(String::format("id_%@", column->sourceIdent()).get()))
            editableKeys.insert(column->key()->characters());
    if (editableKeys.empty())
        return nullptr;
    OVEntity* entity = entityOfTableGroup(group);
    const std::u16string prefix = String::format("value_%@_", sourceKey_)->characters();
    const size_t count = group->numberOfDisplayedObjects();
    for (const auto& [name, posted] : sessionInfo.entries()) {
        auto* text = as<String>(name.get());
        long long row = 0;
        std::u16string key;
        if (!text || !splitRowName(*text, prefix, &row, &key) || !editableKeys.contains(key))
            continue;
        auto keyText = String::withCharacters(key);
        // The attribute is needed to convert the posted text to the right type. A key the entity
        // has no attribute for, or a group without an entity, takes nothing.
        auto attribute = entity ? entity->findAttributeNamed(*keyText) : nullptr;
        if (!attribute)
            continue;
        // The list may have become shorter since the page was written; such a cell is logged and
        // dropped, and the check keeps the index below within the list.
        if (static_cast<size_t>(row) >= count) {
            SRLog("WARNING: displayGroup %@ has only %d objects and row is %d", group, static_cast<int>(count), static_cast<int>(row));
            continue;
        }
        auto* object = as<OVObject>(group->displayedObjectAtIndex(row));
        if (object)
            object->takeValueForKey(valueForPostedValue(posted.get(), attribute.get()).get(), keyText.get());
    }
    return nullptr;
}

Ref<String> SRMarkupTableViewConnector::doSelectionsWithSessionInfo(const Dictionary& sessionInfo, SRMarkupCarrier& carrier)
{
    OVDisplayGroup* group = displayGroup(carrier);
    if (!group || !isPostOfOwnForm(sessionInfo, carrier))
        return nullptr;
    const Dictionary* attributes = carrier.attributesForIdent(ident_.get());
    if (attributeEquals(attributes, "allowsMultipleSelection", "YES")) {
        // Without dragging no checkboxes were written. Their absence from the post must not be
        // read as an empty selection, so the group's selection is left alone.
        if (!attributeEquals(attributes, "draggingEnabled", "YES"))
            return nullptr;
        auto indexes = MutableArray::array();
        // Browsers post only the ticked checkboxes, so each displayed row is asked for and the
        // selection is replaced as a whole. With rows 0 and 2 ticked the indexes are 0 and 2; with
        // none ticked the list is empty.
        for (size_t row = 0; row < group->numberOfDisplayedObjects(); ++row)
            if (sessionInfo.objectForKey(*String::format("id_%@_%d", sourceKey_, static_cast<int>(row))))
                indexes->addObject(Number::numberWithUnsignedLongLong(row).get());
        group->setSelectionIndexes(*indexes);
    } else if (auto* posted = sessionInfo.objectForKey(*ident_)) {
        group->selectObjectAtIndex(descriptionOf(posted)->longLongValue());
    }
    return nullptr;
}

Ref<String> SRMarkupTableViewConnector::performActionsForSessionInfo(const Dictionary& sessionInfo, SRMarkupCarrier& carrier, Ref<Dictionary>*)
{
    OVDisplayGroup* group = displayGroup(carrier);
    const Dictionary* attributes = carrier.attributesForIdent(ident_.get());
    if (!group || !attributeEquals(attributes, "allowsDeletion", "YES") || !isPostOfOwnForm(sessionInfo, carrier))
        return nullptr;
    const std::u16string prefix = String::format("delete_%@_", sourceKey_)->characters();
    // The objects are collected first and deleted afterwards: deleting while reading the names
    // would move the later rows up, and a following number would mean another object.
    auto doomed = MutableArray::array();
    for (const auto& [name, posted] : sessionInfo.entries()) {
        auto* text = as<String>(name.get());
        long long row = 0;
        if (text && splitRowName(*text, prefix, &row, nullptr) && static_cast<size_t>(row) < group->numberOfDisplayedObjects())
            doomed->addObject(group->displayedObjectAtIndex(row));
    }
    OVEditingContext* context = carrier.editingContext();
    for (const auto& element : doomed->elements()) {
        auto* object = as<OVObject>(element.get());
        // A refusal concerns this object only: it is logged, the others are still deleted, and the
        // visitor gets no error text.
        if (object && context && !context->deleteAccessGranted(*object, context->currentUser().get())) {
            SRLog("The user may not delete %@", object);
            continue;
        }
        group->deleteObject(element.get());
    }
    return nullptr;
}

// Works like the table's method, with the same placeholder and row opening, but writes pictures
// only: no inputs, links or cached images.
void SRMarkupContainerViewConnector::insertValuesFromDisplayGroupIntoString(std::u16string& page, SRMarkupCarrier& carrier, WOPage* owner, const Dictionary* sessionInfo)
{
    OVDisplayGroup* group = displayGroup(carrier);
    const auto placeholder = String::format("#%@#", ident_)->characters();
    if (!group || page.find(placeholder) == std::u16string::npos)
        return;
    const Dictionary* attributes = carrier.attributesForIdent(ident_.get());
    std::u16string rows;
    size_t row = 0;
    for (const auto& element : group->displayedObjects().elements()) {
        auto* object = as<OVObject>(element.get());
        if (row > 0)
            rows.push_back(u'\n');
        rows.append(rowOpening(*group, *element, row, attributes)->characters());
        for (const auto& rowConnector : columnConnectors_) {
            if (!rowConnector->key())
                continue;
            // The key is split only to find the value. The size after "@" is not used, because the
            // picture fills the width of its cell.
            auto valueKey = columnValueKey(*rowConnector->key(), object);
            // A value that is missing or is not data writes no cell, so rows of one container can
            // differ in their number of cells.
            if (auto data = as<Data>(nilForNull(element->valueForKeyPath(*valueKey.key))))
                rows.append(String::format("<td><img src=\"%@\" width=\"100%%\" /></td>",
                    contentURLForData(*data, *contentKeyOf(object, *rowConnector->key()), owner, sessionInfo))
                                ->characters());
        }
        rows.append(u"</tr>");
        ++row;
    }
    replaceAllOccurrences(page, placeholder, rows);
}
