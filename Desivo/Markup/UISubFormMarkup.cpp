// A sub-form rendered as the window of its embedded form.

#include "Desivo/Controllers/UISubForm.h"

#include "Baserik/Templates/NSStringPlaceHolderExtension.h"
#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Forms/UIForm.h"
#include "Desivo/Markup/UIMarkupTemplates.h"

Ref<String> UISubForm::markupTemplate()
{
    // Read once per process at the first call. A nil from a failed read is kept as well, so later
    // calls do not try again.
    static const Ref<String> cached = markupTemplateNamed("UISubForm");
    return cached;
}

Ref<String> UISubForm::markup() const
{
    auto markupTemplate = UISubForm::markupTemplate();
    // The filler takes a mutable object, hence the const_cast in this const method.
    return markupTemplate ? stringAfterFillingPlaceHoldersFromObject(*markupTemplate, const_cast<UISubForm*>(this), XMLDocumentFormat) : nullptr;
}

Ref<String> UISubForm::subFormIdent() const { return prefixedIdentifierString(); }

// A sub-form without a form fills the place with empty text instead of nil.
Ref<String> UISubForm::masterBoxMarkup() const { return form() ? form()->masterBoxMarkup() : String::string(); }

// The leading space lets the text follow another attribute directly; when the flag is off, nothing
// is left behind.
Ref<String> UISubForm::modalString() const { return markupTextIf(isModal(), " modal=\"YES\""); }

Ref<String> UISubForm::suppressMarginString() const { return markupTextIf(suppressMargin(), " suppressMargin=\"YES\""); }

Ref<String> UISubForm::instanceString() const { return markupAttribute("instanceOf", instanceOf()); }
