/*
 * Copies the properties of a UIValueElement into the controls of its form and back again.
 * activateClient fills the controls from the element; extractValues stores them all and then posts
 * the change. Typing in a text field reaches extractValues through the delegate set in
 * inspectorFormLoaded, while typeMatrixClicked first prepares the format field and then calls it.
 * Since one edit writes every property, the controls must already show the current element before
 * any of them fires.
 */
#include "Quarivo/Designer/SRValueElementInspector.h"

#include "Desivo/Elements/UIValueElement.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Quarivo/Designer/ElementInspectorControls.h"

DEFINE_CLASS(SRValueElementInspector, SRComponentInspector,
    c.keySetter("setFormatterMatrix:", &SRValueElementInspector::setOutlet<Matrix, &SRValueElementInspector::formatterMatrix_>);
    c.keySetter("setAttributeLabelField:", &SRValueElementInspector::setOutlet<TextField, &SRValueElementInspector::attributeLabelField_>);
    c.keySetter("setFormatField:", &SRValueElementInspector::setOutlet<TextField, &SRValueElementInspector::formatField_>);
    c.keySetter("setAlignmentMatrix:", &SRValueElementInspector::setOutlet<Matrix, &SRValueElementInspector::alignmentMatrix_>);
    c.keySetter("setEditableButton:", &SRValueElementInspector::setOutlet<Button, &SRValueElementInspector::editableButton_>);
    c.keySetter("setHorExpandButton:", &SRValueElementInspector::setOutlet<Button, &SRValueElementInspector::horExpandButton_>);
    c.keySetter("setSecureButton:", &SRValueElementInspector::setOutlet<Button, &SRValueElementInspector::secureButton_>);
    c.keySetter("setUploadButton:", &SRValueElementInspector::setOutlet<Button, &SRValueElementInspector::uploadButton_>);
    c.method("extractValues", &SRValueElementInspector::extractValues);
    c.method("typeMatrixClicked", &SRValueElementInspector::typeMatrixClicked););

namespace {

// The matrix orders its cells left, center, right; the element counts 0 left, 1 right, 2 center.
int alignmentCellTag(uint64_t alignment)
{
    // Swaps 1 and 2 and leaves 0 alone, so a centered element (2) selects the middle cell, tag 1.
    // Any other alignment is shown as the left cell.
    return alignment == 1 ? 2 : alignment == 2 ? 1 : 0;
}

uint64_t alignmentOfCellTag(int tag)
{
    switch (tag) {
    case 2:
        return 1;
    case 1:
        return 2;
    case 0:
        return 0;
    // Reached for the -1 that extractValues passes when there is no matrix, and for a tag outside
    // 0 to 2. The result is none of the three alignments above.
    default:
        return 4;
    }
}

} // namespace

SRValueElementInspector::SRValueElementInspector() = default;
SRValueElementInspector::~SRValueElementInspector() = default;

Ref<String> SRValueElementInspector::smibName() const { return "ValueElementInspector"_s; }

// Null when the component is not a value element; both activateClient and extractValues then leave
// without touching anything.
UIValueElement* SRValueElementInspector::element() const { return as<UIValueElement>(component()); }

void SRValueElementInspector::inspectorFormLoaded()
{
    // A field that the form does not connect is null here and is skipped. The delegate is what
    // makes each edit arrive in controlTextDidChange, and so in extractValues.
    for (TextField* field : {attributeLabelField_.get(), formatField_.get()})
        if (field)
            field->setDelegate(this);
}

void SRValueElementInspector::activateClient(Object* client)
{
    // The base class gets the client first, because element() below reads it back through
    // component().
    SRComponentInspector::activateClient(client);
    UIValueElement* element = this->element();
    if (!element)
        return;
    showFlag(editableButton_.get(), element->editable());
    showFlag(horExpandButton_.get(), element->horizontallyExpandable());
    showFlag(secureButton_.get(), element->secure());
    showFlag(uploadButton_.get(), element->upload());
    showText(attributeLabelField_.get(), element->label());
    if (formatterMatrix_)
        formatterMatrix_->selectCellWithTag(element->formatterKind());
    // The format is shown only for a formatter kind other than 0. With kind 0 the field is empty
    // and disabled, even if the element still holds a format. setStringValue takes a reference, so
    // a null format is replaced by the empty string.
    if (formatField_) {
        const bool formatted = element->formatterKind() != 0;
        formatField_->setStringValue(formatted && element->format() ? *element->format() : *String::string());
        formatField_->setEnabled(formatted);
    }
    if (alignmentMatrix_)
        alignmentMatrix_->selectCellWithTag(alignmentCellTag(element->alignment()));
}

void SRValueElementInspector::extractValues()
{
    // Held strongly, so the element outlives the whole row of setters and the notification.
    Ref<UIValueElement> element = this->element();
    if (!element)
        return;
    // Without a matrix the kind counts as 0, which also empties the stored format below.
    const int kind = formatterMatrix_ ? formatterMatrix_->selectedTag() : 0;
    element->setFormatterKind(kind);
    element->setLabel(storedText(attributeLabelField_.get()).get());
    // Kind 0 stores an empty format whatever the field holds. After a change from kind 2 to 0 the
    // disabled field still reads "%d.%m.%Y", and that text is stored again when kind 2 is chosen
    // once more.
    element->setFormat(kind != 0 ? storedText(formatField_.get()).get() : String::string().get());
    element->setAlignment(alignmentOfCellTag(alignmentMatrix_ ? alignmentMatrix_->selectedTag() : -1));
    element->setEditable(flagShown(editableButton_.get()));
    element->setHorizontallyExpandable(flagShown(horExpandButton_.get()));
    element->setSecure(flagShown(secureButton_.get()));
    element->setUpload(flagShown(uploadButton_.get()));
    // Posted last, so that receivers find all eight properties already updated.
    postComponentDidChange();
}

void SRValueElementInspector::typeMatrixClicked()
{
    const int kind = formatterMatrix_ ? formatterMatrix_->selectedTag() : 0;
    // A default goes only into an empty field, so a format already typed is kept. The field must
    // be filled before extractValues runs, since that reads the format from it.
    if (Ref<TextField> field = formatField_.get()) {
        if (field->stringValue()->length() == 0) {
            if (kind == 2)
                field->setStringValue(*"%d.%m.%Y"_s);
            else if (kind == 1)
                field->setStringValue(*"#,###.00;0.00;-#,##0.00"_s);
        }
        field->setEnabled(kind != 0);
    }
    extractValues();
}
