/*
 * Turns the elements of a connectors section into connector objects, and implements the outlet and
 * action connectors. A tag gives a kind number and the number gives a class; the new connector
 * reads its attributes and is then registered with the carrier. Outlets do their work while they
 * are set up, by handing their target to the page. Actions wait for a post: a pressed button's
 * name is resolved to an entity action, a display group operation or a selector, tried in this
 * order. An exception on the way becomes a general text for the visitor.
 */
#include "Webbara/Connectors/SRMarkupConnectors.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/DisplayGroups/UIDisplayGroupExtension.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Model/OVAction.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Webbara/Connectors/WebbaraPostedValues.h"
#include "Webbara/HTML/SRMarkupCarrier.h"
#include "Webbara/HTML/WebbaraMarkupElements.h"
#include "Webbara/HTML/WebbaraText.h"
#include "Webbara/Pages/WOPage.h"

#include <string_view>

DEFINE_CLASS(SRMarkupConnector, Object, );
DEFINE_CLASS(SRMarkupOutletConnector, SRMarkupConnector, );
DEFINE_CLASS(SRMarkupActionConnector, SRMarkupConnector, );

namespace {

// A tag's position here is its kind, and newConnectorOfKind switches on that number, so a new tag
// goes at the end together with a new case. "value" (2) and "image" (6) share a class, as do the
// two pop-up tags (3 and 4).
constexpr std::string_view connectorTags[] = {"outlet", "action", "value", "popUpConnector", "comboBoxConnector", "tableColumnConnector", "image",
    "containerRowConnector"};

Ref<SRMarkupConnector> newConnectorOfKind(int kind)
{
    switch (kind) {
    case 0:
        return make<SRMarkupOutletConnector>();
    case 1:
        return make<SRMarkupActionConnector>();
    case 2:
    case 6:
        return make<SRMarkupValueConnector>();
    case 3:
    case 4:
        return make<SRMarkupPopUpConnector>();
    case 5:
        return make<SRMarkupTableColumnConnector>();
    case 7:
        return make<SRMarkupTagContainerRowConnector>();
    default:
        return nullptr;
    }
}

// The display group's own actions, as the web names them and as forms write them ("@insert").
Ref<String> groupOutletForAction(const String& action)
{
    // The match is exact: "insert" becomes "@insert". Of the spellings with a colon only the two
    // below are translated; any other action text passes through unchanged.
    for (const char* own : {"insert", "insertObject", "insertObjects", "delete", "next", "previous", "fetch"})
        if (action.isEqualToASCII(own))
            return String::format("@%@", &action);
    if (action.isEqualToASCII("insertObject:") || action.isEqualToASCII("insertObjects:"))
        return String::format("@%@", &action);
    return Ref<String>(const_cast<String*>(&action));
}

bool isPressed(const Dictionary& sessionInfo, const String& ident)
{
    // An image button posts its click position as "<name>.x" and "<name>.y" instead of its plain
    // name, so one of the three entries is enough.
    return sessionInfo.objectForKey(ident) || sessionInfo.objectForKey(*String::format("%@.x", &ident))
        || sessionInfo.objectForKey(*String::format("%@.y", &ident));
}

} // namespace

Ref<Array> SRMarkupConnector::connectorsForXMLString(const String* markup, SRMarkupCarrier& carrier)
{
    auto connectors = MutableArray::array();
    forEachMarkupElement(markup, [&](const MarkupElement& element) {
        if (auto connector = connectorForTag(*element.tag, element.contents.get(), element.attributes.get(), carrier))
            connectors->addObject(connector.get());
        return true;
    });
    return connectors;
}

int SRMarkupConnector::kindForTag(const String& tag)
{
    for (size_t kind = 0; kind < std::size(connectorTags); ++kind)
        if (tag.isEqualToASCII(connectorTags[kind]))
            return static_cast<int>(kind);
    return -1;
}

Ref<SRMarkupConnector> SRMarkupConnector::connectorForTag(const String& tag, const String* contents, const Dictionary* attributes, SRMarkupCarrier& carrier)
{
    int kind = kindForTag(tag);
    // An unknown tag arrives as kind -1, falls to the default case and is logged with that number.
    auto connector = newConnectorOfKind(kind);
    if (!connector) {
        SRLog("%@ needs to be extended (%d)! tag '%@' is ignored!", webText("connectorForTag:contents:attributes:markupCarrier:"), kind, &tag);
        return nullptr;
    }
    // Set up before it is registered: a pop-up that turns out invalid is dropped without the
    // carrier having it. A table column joins its table in this call, so a newly made table is
    // registered ahead of its first column.
    connector->initWithContents(contents, attributes, carrier);
    if (auto* popUp = as<SRMarkupPopUpConnector>(connector.get()); popUp && !popUp->isValid())
        return nullptr;
    carrier.addConnector(connector.get());
    return connector;
}

void SRMarkupConnector::initWithContents(const String*, const Dictionary* attributes, SRMarkupCarrier&)
{
    attributes_ = attributes ? Ref<Dictionary>(const_cast<Dictionary*>(attributes)) : Dictionary::dictionary();
}

String* SRMarkupConnector::attribute(const char* key) const { return attributeText(attributes_.get(), key); }

void SRMarkupOutletConnector::initWithContents(const String* contents, const Dictionary* attributes, SRMarkupCarrier& carrier)
{
    SRMarkupConnector::initWithContents(contents, attributes, carrier);
    String* target = attribute("target");
    // Ident and key are kept before the checks below, because identForOutlet answers for outlets
    // whose source is not the page too.
    ident_ = String::format("id_%@", target ? target : String::string().get());
    key_ = attribute("key");
    String* source = attribute("source");
    if (!source || !source->isEqualToASCII("NSOwner") || !key_ || !target)
        return;
    WOPage* page = carrier.owner();
    // The target is looked up now and not again later, so the carrier must already know it when
    // the outlet element is read.
    Object* value = carrier.targetForIdent(target);
    if (!page || !value)
        return;
    // Outlets are data of the form: only a setter the page registered for the key is reached.
    if (page->objectClass().keySetter(*key_))
        page->takeValueForKey(value, *key_);
    else
        SRLog("The page %@ has no outlet %@", webText(page->objectClass().name()), key_);
}

Ref<String> SRMarkupOutletConnector::identForOutlet(const String& outlet) const
{
    return key_ && key_->isEqualToString(&outlet) ? ident_ : nullptr;
}

void SRMarkupActionConnector::initWithContents(const String* contents, const Dictionary* attributes, SRMarkupCarrier& carrier)
{
    SRMarkupConnector::initWithContents(contents, attributes, carrier);
    String* source = attribute("source");
    // The source gets the "id_" prefix because it is compared with the names of posted fields; the
    // target stays bare because the carrier is asked for it.
    sourceIdent_ = String::format("id_%@", source ? source : String::string().get());
    targetIdent_ = attribute("target");
    action_ = attribute("action");
}

Ref<String> SRMarkupActionConnector::performActionsForSessionInfo(const Dictionary& sessionInfo, SRMarkupCarrier& carrier, Ref<Dictionary>* responseDic)
{
    // Besides being pressed, the button must belong to the form that was posted; otherwise the
    // connector leaves the post to the others.
    if (!action_ || !isPressed(sessionInfo, *sourceIdent_) || !isPostOfFormOfIdent(sessionInfo, carrier, sourceIdent_.get()))
        return nullptr;
    Object* target = carrier.targetForIdent(targetIdent_.get());
    Ref<Object> receiver(target);
    Ref<String> name = action_;
    std::vector<Ref<Object>> arguments;
    try {
        // For a display group the action text is split into the object that receives it and the
        // name to perform, so receiver and name may both change here.
        if (auto* group = as<OVDisplayGroup>(target)) {
            auto outlet = groupOutletForAction(*action_);
            receiver = receiverForOutlet(*group, *outlet);
            name = selectorForOutlet(*outlet);
            auto* object = as<OVObject>(receiver.get());
            // An action of the receiving object's entity goes before a method of the same name. It
            // changes the object outside the group, so the group's observers are notified by hand.
            if (auto entityAction = object && object->entity() ? object->entity()->findActionNamed(*name) : nullptr) {
                entityAction->performActionOnObject(*object, Array::array().get());
                OVObserverCenter::notifyObserversObjectWillChange(group);
                OVObserverCenter::notifyObserversObjectDidChange(group);
                return nullptr;
            }
        }
        if (!receiver)
            return nullptr;
        if (auto* group = as<OVDisplayGroup>(receiver.get()); group && performDisplayGroupOperation(*group, *name, arguments))
            return nullptr;
        // A name with a colon takes one argument, the posted dictionary; a name without one is
        // performed with no arguments from here.
        if (name->rangeOfString(*webText(":")).location != NotFound)
            arguments.emplace_back(const_cast<Dictionary*>(&sessionInfo));
        auto selector = Selector::existing(name->utf8());
        if (!selector) {
            SRLog("Unknown selector %@", name);
            return nullptr;
        }
        if (!receiver->respondsToSelector(*selector)) {
            SRLog("%@ does not respond to selector %@", receiver, name);
            return nullptr;
        }
        // The result is held by the page class, not by a single page. Clearing it first keeps an
        // earlier action's result out of this answer, even when that action threw and skipped the
        // clearing below.
        WOPage::setActionResultDic(nullptr);
        receiver->perform(*selector, arguments);
        if (responseDic)
            *responseDic = WOPage::actionResultDic();
        WOPage::setActionResultDic(nullptr);
    } catch (const Exception& exception) {
        // The reason may name tables and keys: it goes to the log, the visitor reads a general text.
        SRLog("Action %@ failed: %@", name, &exception.reason());
        // This is the one path that answers an error text; an unknown selector or a missing
        // receiver ends with nil.
        return WOPage::generalFailureText();
    }
    return nullptr;
}
