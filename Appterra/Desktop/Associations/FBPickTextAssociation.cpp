/*
 * Turns typed text into a qualifier on a display group and applies it to the objects the group
 * already holds. Connecting makes the association the field's delegate, so each change of the text
 * arrives at controlTextDidChange, which builds one pattern per bound key, joins them with OR and
 * refreshes the group. Disconnecting gives up the delegate link and empties the field.
 */
#include "Appterra/Desktop/Associations/FBPickTextAssociation.h"

#include "Appterra/Desktop/Controls/TextFieldOutlets.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Gui/Controls/TextField.h"

DEFINE_CLASS(FBPickTextAssociation, FBAssociation, c.adopts<ControlTextEditingDelegate>(););

const Array& FBPickTextAssociation::aspects() const
{
    static const Ref<Array> list = aspectList({"matchKey1", "matchKey2", "matchKey3", "leftMatchKey1"});
    return *list;
}

void FBPickTextAssociation::establishConnection()
{
    FBAssociation::establishConnection();
    if (auto* field = as<TextField>(displayObject()))
        field->setDelegate(this);
}

void FBPickTextAssociation::breakConnection()
{
    keepAliveUntilEndOfEvent();
    if (auto* field = as<TextField>(displayObject())) {
        // The delegate goes first, so emptying the field cannot come back as a change and filter
        // the group again.
        field->setDelegate(nullptr);
        field->setStringValue(""_key);
        field->setEnabled(true);
    }
    FBAssociation::breakConnection();
}

void FBPickTextAssociation::controlTextDidChange(Notification*)
{
    auto* field = as<TextField>(displayObject());
    if (!field)
        return;
    // The first aspect with a group, in this order, picks the one group to filter; the keys of the
    // other aspects are tested on that group's objects too.
    OVDisplayGroup* target = nullptr;
    for (const Key* aspect : {&"matchKey1"_key, &"matchKey2"_key, &"matchKey3"_key, &"leftMatchKey1"_key})
        if (!target)
            target = displayGroupForAspect(*aspect);
    if (!target)
        return;

    auto text = shownText(*field);
    auto qualifiers = MutableArray::array();
    if (text->length() > 0) {
        // With "ab" typed, matchKey1 on name and leftMatchKey1 on code, an object matches if its
        // name is like *ab* or its code is like ab*.
        auto containing = String::format("*%@*", text.get());
        for (const Key* aspect : {&"matchKey1"_key, &"matchKey2"_key, &"matchKey3"_key})
            if (String* key = displayGroupKeyForAspect(*aspect))
                qualifiers->addObject(OVKeyValueQualifier::qualifierWithKey(*key, qualifier_detail::isLikeSelector(), containing, false).get());
        if (String* key = displayGroupKeyForAspect("leftMatchKey1"_key))
            qualifiers->addObject(
                OVKeyValueQualifier::qualifierWithKey(*key, qualifier_detail::isLikeSelector(), String::format("%@*", text.get()), false).get());
    }
    target->setQualifier(OVOrQualifier::qualifierWithQualifierArray(*qualifiers).get());
    target->updateDisplayedObjects();
}
