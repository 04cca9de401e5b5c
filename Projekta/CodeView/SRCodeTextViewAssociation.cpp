/*
 * Carries stored code into the code view and back. Loading turns the bound value into attributed
 * text, with the editing context of the display group's data source if there is one; storing turns
 * the view's text into its stored form again.
 */
#include "Projekta/CodeView/SRCodeTextViewAssociation.h"

#include "Entavo/CodeGeneration/TXCodeAttributedText.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Projekta/CodeView/SRCodeTextView.h"

DEFINE_CLASS(SRCodeTextViewAssociation, FBTextViewAssociation, );

namespace {

// The initialiser does the registering while static objects are set up; the value itself is not
// needed.
[[maybe_unused]] const bool registered = registerTextViewAssociationClass<SRCodeTextViewAssociation>();

} // namespace

void SRCodeTextViewAssociation::subjectChanged()
{
    auto* view = as<SRCodeTextView>(displayObject());
    if (view)
        view->disableEditingNotifications();
    // This runs after the base class has loaded the text, on every way out. Steps recorded during
    // the load are dropped, so Undo cannot go back to the text shown before.
    ScopeGuard announceAgain([view] {
        if (view) {
            view->enableEditingNotifications();
            view->removeAllUndoSteps();
        }
    });
    FBTextViewAssociation::subjectChanged();
}

Ref<AttributedString> SRCodeTextViewAssociation::attributedStringForString(const String* text)
{
    if (!text)
        return nullptr;
    OVDisplayGroup* displayGroup = displayGroupForAspect("value"_key);
    OVDataSource* source = displayGroup ? displayGroup->dataSource() : nullptr;
    return attributedCodeTextWithCodeXMLRepresentation(*text, source ? source->editingContext() : nullptr);
}

bool SRCodeTextViewAssociation::populateToDisplayGroup()
{
    auto* view = as<TextView>(displayObject());
    if (!view)
        return false;
    Ref<String> value = view->textStorage().length() > 0 ? codeXMLRepresentation(view->textStorage()) : nullptr;
    return storeInDisplayGroup(value.get());
}
