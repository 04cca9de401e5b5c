/*
 * Binds pop-up buttons, combo boxes and pick-text fields to display groups. Each initWithContents
 * finds the control, makes the matching association, binds its aspects and only then calls
 * establish, which connects it and registers the connector. In the first two the titles come from
 * the target group under "key", while the choice is kept in groups named by attributes of their
 * own under "foreignKey", so one control can work with several groups. A return of false comes
 * before establish, so the association is dropped without having been connected.
 */
#include "Facetta/Connectors/GSMarkupListConnectors.h"

#include "Appterra/Desktop/Associations/FBComboAssociation.h"
#include "Appterra/Desktop/Associations/FBPickTextAssociation.h"
#include "Appterra/Desktop/Associations/FBPopUpAssociation.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"

#include <initializer_list>

DEFINE_CLASS(GSMarkupTagPopUpConnector, GSMarkupAssociationConnector, );
DEFINE_CLASS(GSMarkupTagComboBoxConnector, GSMarkupAssociationConnector, );
DEFINE_CLASS(GSMarkupTagPickTextConnector, GSMarkupAssociationConnector, );

namespace {

void logListTargetIsNoDisplayGroup(const Dictionary* attributes)
{
    SRLog("target of value connector must be of kind OVDisplayGroup! _attributes %@", attributes);
}

// Binds each choice aspect, with the foreign key, to the display group that the connector's
// attribute of the same name names; nothing without a foreign key. Answers how many were bound.
int bindListChoiceAspects(FBAssociation& association, std::initializer_list<const char*> aspects, const String* foreignKey,
    const Dictionary* attributes, const GSMarkupCarrier& carrier)
{
    // All the choice aspects share this one key, so an empty key counts like a missing one and the
    // answer is 0.
    if (!foreignKey || !foreignKey->length() || !attributes)
        return 0;
    int bound = 0;
    for (const char* aspect : aspects) {
        // The aspect's name is also the attribute's name: selectedObject="people" binds the aspect
        // selectedObject to the group called people.
        auto* name = as<String>(attributes->objectForKey(std::string_view(aspect)));
        // An attribute that is missing or names something other than a display group is passed
        // over silently and not counted.
        if (auto* displayGroup = as<OVDisplayGroup>(name ? carrier.platformObjectForKey(name) : nullptr)) {
            association.bindAspect(String::withUTF8(aspect).get(), displayGroup, foreignKey);
            ++bound;
        }
    }
    return bound;
}

} // namespace

bool GSMarkupTagPopUpConnector::initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier)
{
    GSMarkupConnector::initWithContents(element, carrier);
    auto* popUp = as<PopUpButton>(platformObjectForAttribute("source", carrier));
    if (!popUp)
        return false;
    Object* target = platformObjectForAttribute("target", carrier);
    String* key = attribute("key");
    auto association = FBAssociation::associationWithObject<FBPopUpAssociation>(popUp);
    // Unlike the two other connectors, a pop-up may do without target or key; it then gets no
    // titles from a group and needs a choice to bind.
    if (target && key) {
        auto* titles = as<OVDisplayGroup>(target);
        if (!titles) {
            logListTargetIsNoDisplayGroup(attributes());
            return false;
        }
        association->bindAspect(String::withUTF8("titles").get(), titles, key);
        // The count is ignored, because with its titles bound the pop-up is worth establishing
        // even without a choice.
        bindListChoiceAspects(*association, {"selectedObject", "selectedTitle", "selectedIndex"}, attribute("foreignKey"),
            attributes(), carrier);
    } else if (!bindListChoiceAspects(*association, {"selectedTitle", "selectedIndex"}, attribute("foreignKey"), attributes(), carrier)) {
        // Neither titles nor a choice could be bound, so nothing is left to establish.
        // selectedObject was not tried on this path; it is bound only together with titles.
        return false;
    }
    return establish(std::move(association), carrier);
}

bool GSMarkupTagComboBoxConnector::initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier)
{
    GSMarkupConnector::initWithContents(element, carrier);
    auto* comboBox = as<ComboBox>(platformObjectForAttribute("source", carrier));
    Object* target = platformObjectForAttribute("target", carrier);
    String* key = attribute("key");
    // Missing parts end here silently; only a target of the wrong kind is logged.
    if (!comboBox || !target || !key)
        return false;
    auto* titles = as<OVDisplayGroup>(target);
    if (!titles) {
        logListTargetIsNoDisplayGroup(attributes());
        return false;
    }
    auto association = FBAssociation::associationWithObject<FBComboAssociation>(comboBox);
    association->bindAspect(String::withUTF8("titles").get(), titles, key);
    // The choice is optional here too, and a combo box has no selectedIndex aspect, as a pop-up
    // has.
    bindListChoiceAspects(*association, {"selectedObject", "selectedTitle"}, attribute("foreignKey"), attributes(), carrier);
    return establish(std::move(association), carrier);
}

bool GSMarkupTagPickTextConnector::initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier)
{
    GSMarkupConnector::initWithContents(element, carrier);
    auto* field = as<TextField>(platformObjectForAttribute("source", carrier));
    Object* target = platformObjectForAttribute("target", carrier);
    String* leftMatchKey = attribute("leftMatchKey1");
    String* matchKey = attribute("matchKey1");
    // One of the two keys is enough, but matchKey2 or matchKey3 alone is not.
    if (!field || !target || (!leftMatchKey && !matchKey))
        return false;
    auto* displayGroup = as<OVDisplayGroup>(target);
    if (!displayGroup) {
        logListTargetIsNoDisplayGroup(attributes());
        return false;
    }
    auto association = FBAssociation::associationWithObject<FBPickTextAssociation>(field);
    // leftMatchKey1 wins: when it is given, matchKey1 to matchKey3 are not read.
    if (leftMatchKey) {
        association->bindAspect(String::withUTF8("leftMatchKey1").get(), displayGroup, leftMatchKey);
    } else {
        // matchKey1 is certain to be present on this path, the other two are optional. A gap does
        // no harm: with matchKey1 and matchKey3 given, two aspects are bound, all to the same
        // group.
        for (const char* aspect : {"matchKey1", "matchKey2", "matchKey3"})
            if (String* matchKeyN = attribute(aspect))
                association->bindAspect(String::withUTF8(aspect).get(), displayGroup, matchKeyN);
    }
    return establish(std::move(association), carrier);
}
