#pragma once

// The Qt side of the controls. Include only in .cpp files of Platform/Gui and its tests.

#include "Platform/Core/Runtime/Ref.h"
#include "Platform/Gui/Private/QtGui.h"

#include <QLineEdit>

// The line editor a field editor stands for while its field edits.
struct FieldEditorNative {
    QPointer<QLineEdit> lineEdit;
    bool secure = false;
};

// A widget whose line editor is made when it is first shown or used (a combo box's editor costs
// more than the rest of the combo box, and most of a form's combo boxes are never edited).
class DeferredLineEditor {
public:
    virtual ~DeferredLineEditor() = default;
    // Makes the editor, with the field's settings, the first time.
    virtual QLineEdit& lineEditor() = 0;
};

// The line editor of a text field's widget (a line edit, or a combo box's editor, made now if it
// was deferred); nil without one.
QLineEdit* lineEditOf(const View& view);
// The same without making a deferred editor.
QLineEdit* madeLineEditOf(const View& view);
// Sends the line editor's edits and Return to the text field its link names.
void connectLineEditToField(QLineEdit& edit, ViewWidgetLink& link);
