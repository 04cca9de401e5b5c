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

// The line editor of a text field's widget (a line edit, or a combo box's editor); nil without one.
QLineEdit* lineEditOf(const View& view);
// Sends the line editor's edits and Return to the text field its link names.
void connectLineEditToField(QLineEdit& edit, ViewWidgetLink& link);
