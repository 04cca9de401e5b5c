/*
 * Binds a view to one key of a display group through an association picked by the kind of view.
 * Both inits follow the same path: resolve source, target and key, refuse a target that is no
 * display group, make the association, bind its aspect, and hand it to the inherited establish(),
 * whose answer becomes their own. Binding has to come before establish(), since the association
 * learns its group and key from it.
 */
#include "Facetta/Connectors/GSMarkupValueConnector.h"

#include "Appterra/Desktop/Associations/FBControlAssociation.h"
#include "Appterra/Desktop/Associations/FBImageAssociation.h"
#include "Appterra/Desktop/Associations/FBMatrixAssociations.h"
#include "Appterra/Desktop/Associations/FBTextViewAssociation.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Facetta/Controls/GSMarkupTagValueViews.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Text/TextView.h"

DEFINE_CLASS(GSMarkupValueConnector, GSMarkupAssociationConnector, );
DEFINE_CLASS(GSMarkupImageConnector, GSMarkupAssociationConnector, );

namespace {

// Whether the group's entity keeps the key's attribute as data (shown as rich text).
bool valueConnectorKeyStoresData(const OVDisplayGroup& displayGroup, const String& key)
{
    // Each step may be missing: a group without data source or entity, an unknown key or an
    // attribute without value class all answer false, and the text view then shows plain text.
    OVDataSource* dataSource = displayGroup.dataSource();
    OVEntity* entity = dataSource ? dataSource->entity() : nullptr;
    Ref<OVAttribute> attribute = entity ? entity->findAttributeNamed(key, true) : nullptr;
    return attribute && attribute->valueClassName() && attribute->valueClassName()->isEqualToASCII("NSData");
}

} // namespace

bool GSMarkupValueConnector::initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier)
{
    GSMarkupConnector::initWithContents(element, carrier);
    Object* source = platformObjectForAttribute("source", carrier);
    Object* target = platformObjectForAttribute("target", carrier);
    String* key = attribute("key");
    auto* textView = as<TextView>(source);
    auto* control = as<Control>(source);
    // Incomplete markup, or a source that is neither text view nor control, fails without a log
    // entry; only a target of the wrong class is reported below.
    if (!target || !key || (!textView && !control))
        return false;
    auto* displayGroup = as<OVDisplayGroup>(target);
    if (!displayGroup) {
        SRLog("target %@ of value connector must be of kind OVDisplayGroup! _attributes %@", target, attributes());
        return false;
    }
    Ref<FBAssociation> association;
    const char* aspect = "value";
    if (textView) {
        auto textAssociation = textViewAssociationForView(*textView);
        // Whether the text may be edited is known to the markup tag and not to the view, so the
        // tag is looked up again by the source name. When the name leads to no text view tag, the
        // association is told that the text is not editable.
        auto* tag = as<GSMarkupTagTextView>(carrier.tagObjectForKey(attribute("source")));
        textAssociation->setDisplayObjectIsEditable(tag && tag->displayObjectIsEditable());
        // Set in both directions, so a key that stores no data turns rich text off whatever the
        // view had before.
        textView->setRichText(valueConnectorKeyStoresData(*displayGroup, *key));
        // The specific type is needed for setDisplayObjectIsEditable() above; from here on the
        // association is handled through its base class.
        association = std::move(textAssociation);
    } else if (auto* matrix = as<Matrix>(control); matrix && matrix->mode() == RadioModeMatrix) {
        // Only radio mode has a single selected cell whose tag can stand for the value. With cells
        // tagged 0, 1 and 2, choosing the last one gives the key 2. A matrix in another mode takes
        // the branch below and binds "value" like any control.
        association = FBAssociation::associationWithObject<FBRadioMatrixAssociation>(matrix);
        aspect = "selectedTag";
    } else {
        association = FBAssociation::associationWithObject<FBControlAssociation>(control);
    }
    association->bindAspect(String::withUTF8(aspect).get(), displayGroup, key);
    return establish(std::move(association), carrier);
}

bool GSMarkupImageConnector::initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier)
{
    GSMarkupConnector::initWithContents(element, carrier);
    Object* source = platformObjectForAttribute("source", carrier);
    Object* target = platformObjectForAttribute("target", carrier);
    String* key = attribute("key");
    // The source may be of any class here; unlike the value connector, this one does not check
    // what kind of view it is given.
    if (!source || !target || !key)
        return false;
    auto* displayGroup = as<OVDisplayGroup>(target);
    if (!displayGroup) {
        SRLog("target of value connector must be of kind FBDisplayGroup");
        return false;
    }
    auto association = FBAssociation::associationWithObject<FBImageAssociation>(source);
    association->bindAspect(String::withUTF8("value").get(), displayGroup, key);
    return establish(std::move(association), carrier);
}
