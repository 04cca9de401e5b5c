// A form rendered as markup: the templates, the keys they are filled from, the master box and the
// anchor display group's name in markup.

#include "Desivo/Forms/UIForm.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Templates/NSStringPlaceHolderExtension.h"
#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Desivo/Connections/UIConnection.h"
#include "Desivo/Controllers/UIFilesOwner.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Elements/UIBoxElement.h"
#include "Desivo/Elements/UITabViewElement.h"
#include "Desivo/Markup/UIMarkupTemplates.h"
#include "Platform/Core/Collections/Array.h"

// The template is fetched on the first call and shared by all forms and threads; whatever that
// call yields, null included, stays until the process ends.
Ref<String> UIForm::markupTemplate()
{
    static const Ref<String> cached = markupTemplateNamed("UIForm");
    return cached;
}

// Returns null, after logging, when the template is missing or cannot be filled. The form is
// prepared first because the placeholders are filled from the form itself, through keys such as
// those answered by the template methods below.
Ref<String> UIForm::markupWithBorder(bool border)
{
    Ref<String> markupTemplate = border ? UIForm::markupTemplate() : markupTemplateNamed("UIBorderlessForm");
    prepareForGSMarkup();
    Ref<String> markup = markupTemplate ? stringAfterFillingPlaceHoldersFromObject(*markupTemplate, this, XMLDocumentFormat) : nullptr;
    if (!markup) {
        SRLog("gsmarkup for %@ could not be generated!", this);
        SRLog("template %@", markupTemplate);
    }
    return markup;
}

// Gives the anchor display group the identifier 0 and makes connections to it name "0" as their
// target. Connections are matched by the target object, not by its identifier. For an anchor of
// identifier 7, each connection to it gets "0" and then the anchor itself is renumbered; a second
// call finds 0 and returns at once.
void UIForm::correctTargetIdentForAnchorConnections()
{
    auto* anchor = anchorDisplayGroup_.get();
    if (!anchor || (anchor->hasIdentifier() && anchor->identifierValue() == 0))
        return;
    for (auto* component : componentsIncludingFilesOwner())
        for (const auto& connection : component->connections())
            if (connection->target() == anchor)
                connection->setAlternativeTargetIdent("0"_s.get());
    anchor->setNewIdentifier(0);
}

// The first box without a foundation, in the order elements() gives; null when there is none.
UIBoxElement* UIForm::masterBox() const
{
    for (auto* element : elements())
        if (auto* box = as<UIBoxElement>(element); box && !box->foundation())
            return box;
    return nullptr;
}

// A tab view counts only when it is the sole element of the master box.
UITabViewElement* UIForm::masterTabView() const
{
    auto* master = masterBox();
    auto* tabView = master && master->numberOfElements() == 1 ? as<UITabViewElement>(master->elements().front().get()) : nullptr;
    if (!tabView)
        return nullptr;
    // A single page without a label is looked through: the search goes on in that page's form, and
    // so on inward. One labelled page, or two pages, end it at this tab view.
    if (tabView->numberOfPages() == 1 && !isNonEmpty(tabView->labelForPageAtIndex(0))) {
        auto* pageForm = tabView->formForPageAtIndex(0);
        return pageForm ? pageForm->masterTabView() : nullptr;
    }
    return tabView;
}

// Only a missing title falls back to the full name; an empty one is kept.
Ref<String> UIForm::templateTitle() const { return title_ ? title_ : fullname(); }

Ref<String> UIForm::masterBoxMarkup() const
{
    auto* master = masterBox();
    auto markup = master ? master->markup() : nullptr;
    return markup ? markup : String::string();
}

// The placeholders get an empty list rather than null when no components have been collected.
Ref<Array> UIForm::templateComponents() const { return components_ ? Ref<Array>(components_) : Array::array(); }

Ref<Array> UIForm::templateConnectors() const { return connections_ ? Ref<Array>(connections_) : Array::array(); }

Ref<String> UIForm::instanceString() const { return markupAttribute("instanceOf", instanceOf_.get()); }

Ref<String> UIForm::formActionString() const { return markupAttribute("formAction", formAction_.get()); }

Ref<String> UIForm::suppressMarginString() const { return markupTextIf(suppressMargin_, " suppressMargin=\"YES\""); }

Ref<String> UIForm::additionalAttributes() const
{
    // Only the end of the name counts: "ColorPanel" qualifies, "PanelWindow" does not.
    return markupTextIf(instanceOf_ && instanceOf_->hasSuffix(*"Panel"_s), " closable=\"NO\" miniaturizable=\"NO\"");
}

// A key the form does not know yields null instead of an error.
Ref<Object> UIForm::valueForUndefinedKey(const String&) { return nullptr; }
