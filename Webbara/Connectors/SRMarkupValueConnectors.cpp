// The value and pop-up connectors.

#include "Baserik/Logging/SRLog.h"
#include "Baserik/TextConversion/SRStringHTMLExtension.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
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
#include "Webbara/Pages/WOPage.h"

// Both connectors use one ident in two directions: the page pass replaces "#ident#" in the HTML
// text, and the post pass looks the same ident up in the session info. The two must stay in step,
// or a control would be shown but its post not found.
DEFINE_CLASS(SRMarkupValueConnector, SRMarkupConnector, );
DEFINE_CLASS(SRMarkupPopUpConnector, SRMarkupConnector, );

namespace {

// Source "price" gives "id_price"; a missing source gives the bare "id_".
Ref<String> identOfSource(const String* source) { return String::format("id_%@", source ? source : String::string().get()); }

OVEntity* entityOfGroup(OVDisplayGroup* group) { return group && group->dataSource() ? group->dataSource()->entity() : nullptr; }

// An attribute that is null or has no user info does not allow HTML.
bool attributeAllowsHTML(const OVAttribute* attribute)
{
    auto* userInfo = attribute ? attribute->userInfo().get() : nullptr;
    return userInfo && attributeIsUpperYes(userInfo, "html");
}

} // namespace

void SRMarkupValueConnector::initWithContents(const String* contents, const Dictionary* attributes, SRMarkupCarrier& carrier)
{
    SRMarkupConnector::initWithContents(contents, attributes, carrier);
    sourceIdent_ = identOfSource(attribute("source"));
    targetIdent_ = attribute("target");
    key_ = attribute("key");
    // Whether the control can be edited is read from the attributes the carrier holds for the
    // source ident, not from the connector's own. No "editable" entry counts as editable; any text
    // other than "YES", such as "NO", makes the control display-only.
    String* editable = attributeText(carrier.attributesForIdent(sourceIdent_.get()), "editable");
    editable_ = !editable || editable->isEqualToASCII("YES");
}

void SRMarkupValueConnector::insertValuesFromDisplayGroupIntoString(std::u16string& page, SRMarkupCarrier& carrier, WOPage* owner, const Dictionary* sessionInfo)
{
    // Without a group or a key the placeholder stays in the page. A group without a selected
    // object goes on with a null value, so that its placeholder is still replaced.
    OVDisplayGroup* group = carrier.displayGroupForIdent(targetIdent_.get());
    if (!group || !key_)
        return;
    auto* selected = group->selectedObject();
    Ref<Object> value = selected ? nilForNull(selected->valueForKeyPath(*key_)) : nullptr;
    const auto placeholder = String::format("#%@#", sourceIdent_)->characters();
    // Binary data cannot stand in the page text, so the placeholder becomes the address under
    // which the data is registered. Only the first occurrence is replaced, and a page without one
    // is logged.
    if (auto* data = as<Data>(value.get())) {
        auto* object = as<OVObject>(selected);
        OVEntity* entity = entityOfGroup(group);
        // Entity "Product", primary key 12 and key "image" give "Product$12$image", which tells
        // the same attribute of different records apart.
        auto contentKey = String::format("%@$%@$%@", entity ? entity->name() : String::string().get(), object ? object->primaryKey() : nullptr, key_);
        if (!replaceFirstOccurrence(page, placeholder, contentURLForData(*data, *contentKey, owner, sessionInfo)->characters()))
            SRLog("Cound not find search #%@# in the page", sourceIdent_);
        return;
    }
    // Each radio button has a placeholder of its own that ends in its value: for the ident
    // "id_size" and the value 2, "#id_size_2#" becomes the checked mark. When the page has no such
    // placeholder, the number is handled below like other values.
    if (auto* number = as<Number>(value.get())) {
        auto radio = String::format("#%@_%lld#", sourceIdent_, number->longLongValue());
        if (replaceFirstOccurrence(page, radio->characters(), u"checked=\"checked\""))
            return;
    }
    // A switch shows a state instead of its value, so it has to be caught before the plain text
    // replacement below.
    if (carrier.switchForIdent(sourceIdent_.get()) && page.find(placeholder) != std::u16string::npos) {
        auto* number = as<Number>(value.get());
        // Only a whole part above zero is checked: 1 is, while 0, -1 and 0.5 are not. Other values
        // are judged by the integer of their description, and null is unchecked.
        const bool checked = number ? number->longLongValue() > 0 : (value && descriptionOf(value.get())->intValue() > 0);
        replaceFirstOccurrence(page, placeholder, checked ? u" checked=\"yes\"" : u"");
        return;
    }
    OVEntity* entity = entityOfGroup(group);
    auto attribute = entity ? entity->findAttributeNamed(*key_, true) : nullptr;
    auto html = carrier.htmlRepresentationForValue(value.get(), sourceIdent_.get(), !editable_, attributeAllowsHTML(attribute.get()));
    // Unlike the cases above, a plain value is written at every place where the placeholder
    // stands.
    replaceAllOccurrences(page, placeholder, html->characters());
}

// Writes the posted value into the selected object of the target group. The returned string is
// null on every path, so the effect shows only in the group.
Ref<String> SRMarkupValueConnector::populateValuesForSessionInfo(const Dictionary& sessionInfo, SRMarkupCarrier& carrier)
{
    // Only a control shown editable in the posted form is written; anything else the post carries
    // under its name is not the visitor's to change.
    const Dictionary* shown = carrier.attributesForIdent(sourceIdent_.get());
    // The form check also protects check boxes: since an unchecked box is simply absent from a
    // post, the post of another form would otherwise look like an unchecked box and clear its
    // value.
    if (!editable_ || !shown || !key_ || !carrier.shouldEditElementWithIdent(sourceIdent_.get())
        || !isPostOfFormOfIdent(sessionInfo, carrier, sourceIdent_.get()))
        return nullptr;
    OVDisplayGroup* group = carrier.displayGroupForIdent(targetIdent_.get());
    if (!group || !group->selectedObject())
        return nullptr;
    Object* posted = sessionInfo.objectForKey(*sourceIdent_);
    // A check box left unchecked is not posted; any other control missing from the post keeps
    // its value.
    if (!posted && !carrier.switchForIdent(sourceIdent_.get()))
        return nullptr;
    OVEntity* entity = entityOfGroup(group);
    auto attribute = entity ? entity->findAttributeNamed(*key_, true) : nullptr;
    // Nothing posted can only mean an unchecked switch here. It is stored as null, not as 0, and
    // the page pass shows null as unchecked again.
    auto value = posted ? valueForPostedValue(posted, attribute.get()) : nullptr;
    group->setSelectedObjectValue(value.get(), *key_);
    return nullptr;
}

void SRMarkupPopUpConnector::initWithContents(const String* contents, const Dictionary* attributes, SRMarkupCarrier& carrier)
{
    SRMarkupConnector::initWithContents(contents, attributes, carrier);
    if (String* source = attribute("source"))
        sourceIdent_ = identOfSource(source);
    targetIdent_ = attribute("target");
    key_ = attribute("key");
    // With these two the choice is stored under the foreign key of another group's selected
    // object; without them the choice is the selection of the target group itself.
    selectedObjectIdent_ = attribute("selectedObject");
    foreignKey_ = attribute("foreignKey");
}

void SRMarkupPopUpConnector::insertValuesFromDisplayGroupIntoString(std::u16string& page, SRMarkupCarrier& carrier, WOPage*, const Dictionary*)
{
    OVDisplayGroup* options = carrier.displayGroupForIdent(targetIdent_.get());
    if (!options)
        return;
    // An ident for which the carrier has no group is treated like no ident: the options' own
    // selection is then marked. A chooser without a selected object or foreign key leaves the
    // blank entry as the choice.
    OVDisplayGroup* chooser = selectedObjectIdent_ ? carrier.displayGroupForIdent(selectedObjectIdent_.get()) : nullptr;
    Ref<Object> chosen;
    if (chooser)
        chosen = chooser->selectedObject() && foreignKey_ ? nilForNull(chooser->selectedObject()->valueForKey(*foreignKey_)) : nullptr;
    else
        chosen = options->selectedObject();
    // The blank entry is always marked as selected. When a row below is marked too, the browser
    // shows the last marked option of a single-choice list, so the row wins. Its value -1 is what
    // postedChoice reads as no choice.
    std::u16string list = u"<option value=\"-1\" selected=\"selected\"></option>";
    for (const auto& object : options->displayedObjects().elements()) {
        auto* row = as<OVObject>(object.get());
        Ref<Object> title = nilForNull(object->valueForKeyPath(*key_));
        // The chosen row is recognized by identity: the foreign key's value must be the very
        // object in the displayed list, as an equal copy would not be marked.
        auto option = String::format("<option value=\"%@\"%@>%@</option>", row ? row->primaryKey() : nullptr,
            webText(object.get() == chosen.get() ? " selected=\"selected\"" : ""),
            carrier.htmlRepresentationForValue(title.get(), sourceIdent_.get()));
        list.append(option->characters());
    }
    replaceAllOccurrences(page, String::format("#%@#", sourceIdent_)->characters(), list);
}

// Finds the displayed row whose primary key was posted: "17" gives the row with key 17. A missing
// field, -1 and a key not among the displayed objects all give null, so only offered rows can be
// chosen. The pointer is borrowed from the options group.
Object* SRMarkupPopUpConnector::postedChoice(const Dictionary& sessionInfo, SRMarkupCarrier& carrier, OVDisplayGroup& options) const
{
    auto* posted = sessionInfo.objectForKey(*sourceIdent_);
    long long key = posted ? descriptionOf(posted)->longLongValue() : -1;
    if (key == -1)
        return nullptr;
    // Both sides are compared as numbers read from their descriptions, so it does not matter
    // whether a key is held as a number or as text.
    for (const auto& object : options.displayedObjects().elements())
        if (auto* row = as<OVObject>(object.get()); row && row->primaryKey() && descriptionOf(row->primaryKey().get())->longLongValue() == key)
            return row;
    return nullptr;
}

// Stores the posted row under the foreign key of the chooser's selected object. The field must be
// in the post; choosing the blank entry then writes null and so removes the relation, while a
// missing field changes nothing.
Ref<String> SRMarkupPopUpConnector::populateValuesForSessionInfo(const Dictionary& sessionInfo, SRMarkupCarrier& carrier)
{
    OVDisplayGroup* options = carrier.displayGroupForIdent(targetIdent_.get());
    OVDisplayGroup* chooser = selectedObjectIdent_ ? carrier.displayGroupForIdent(selectedObjectIdent_.get()) : nullptr;
    if (!options || !chooser || !foreignKey_ || !sessionInfo.objectForKey(*sourceIdent_) || !chooser->selectedObject()
        || !isPostOfFormOfIdent(sessionInfo, carrier, sourceIdent_.get()) || !carrier.shouldEditElementWithIdent(sourceIdent_.get()))
        return nullptr;
    chooser->setSelectedObjectValue(postedChoice(sessionInfo, carrier, *options), *foreignKey_);
    return nullptr;
}

// Moves the selection of the options group to the posted row, with or without a chooser. The blank
// entry or an unknown key clears the selection; a post without the field leaves it as it was.
Ref<String> SRMarkupPopUpConnector::doSelectionsWithSessionInfo(const Dictionary& sessionInfo, SRMarkupCarrier& carrier)
{
    OVDisplayGroup* options = carrier.displayGroupForIdent(targetIdent_.get());
    if (!options || !sessionInfo.objectForKey(*sourceIdent_) || !isPostOfFormOfIdent(sessionInfo, carrier, sourceIdent_.get()))
        return nullptr;
    if (Object* choice = postedChoice(sessionInfo, carrier, *options))
        options->selectObject(choice);
    else
        options->clearSelection();
    return nullptr;
}
