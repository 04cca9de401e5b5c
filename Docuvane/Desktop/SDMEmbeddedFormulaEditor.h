#pragma once

#include "Platform/Core/Runtime/Ref.h"
#include "Platform/Core/Runtime/WeakRef.h"

class Dictionary;
class Notification;
class Object;
class OVEditingContext;
class OVObject;
class SDMDocumentScrollView;
class SDMDocumentTextView;
class SDMFormulaCarrier;
class SDMTextStorage;

// The formula editor of the graph and simulation windows: the formula of one formula record in a
// text storage of the window's own, shown and edited by a document text view inside the window.
// The formula stores itself in its record as it is edited; leaving it posts
// SDMLeftFormulaNotification, and `holds` tells the window whether the formula left was its own.
//
// The window's controller owns the editor and is the delegate of its storage and of its text view
// (neither retains it); the scroll view is the form's (weak). Main thread only.
class SDMEmbeddedFormulaEditor {
public:
    explicit SDMEmbeddedFormulaEditor(Object& delegate);
    ~SDMEmbeddedFormulaEditor();
    SDMEmbeddedFormulaEditor(const SDMEmbeddedFormulaEditor&) = delete;
    SDMEmbeddedFormulaEditor& operator=(const SDMEmbeddedFormulaEditor&) = delete;

    // The form's scroll view shows the storage; its text view gets the delegate and the context
    // in which edited formulas are stored.
    void attach(SDMDocumentScrollView* scrollView, OVEditingContext* context);
    // The document's identifier classes, for the formulas shown and for carriers made here.
    void setIdentifierClassesWithIdentifierDic(Dictionary* identifierDic);
    Dictionary* identifierDic() const;
    SDMTextStorage& textStorage() const { return *textStorage_; }
    SDMDocumentTextView* textView() const;

    // The record's formula, entered for editing at its end; a record without MathML gets an empty
    // formula to type in; nil leaves an empty line. The formula being edited is left first.
    void showFormula(OVObject* formula);
    // The same for the formula record of a formula row (a curve of a graph, a row of a set).
    void showFormulaOfRow(Object* row);
    void leaveFormula();
    // Whether the formula left (SDMLeftFormulaNotification, its object the carrier) was this
    // editor's: formulas left in document windows are theirs.
    bool leftHere(const Notification* left) const;
    // The storage is about to replace characters (its notification): a replaced range that is not
    // empty leaves the attachment being edited.
    void storageWillReplaceCharacters(const Notification& notification);

    // A free-standing carrier of the record's MathML; nil without MathML.
    Ref<SDMFormulaCarrier> carrierOfFormula(OVObject& formula) const;
    // The formula record (SDM_Formula) a drop names by its object identifier or the identifier's
    // text, found in the context; nil for anything else.
    static Ref<OVObject> droppedFormula(Object* identifier, OVEditingContext* context);
    // The formula record of a formula row; nil without.
    static OVObject* formulaOfRow(Object* row);

private:
    Object& delegate_;
    Ref<SDMTextStorage> textStorage_;
    WeakRef<SDMDocumentScrollView> scrollView_;
};
