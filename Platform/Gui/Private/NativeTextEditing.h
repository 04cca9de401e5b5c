#pragma once

// The Qt side of the text editing commands. Include only in .cpp files of Platform/Gui.

#include "Platform/Gui/Text/TextEditingCommands.h"

#include <QString>

class QLineEdit;
class QTextEdit;

// A native text editor as the commands see it.
class NativeTextEditor {
public:
    virtual ~NativeTextEditor() = default;
    virtual bool isEditable() const = 0;
    // A secure field's text never reaches the pasteboard.
    virtual bool isSecure() const { return false; }
    virtual bool hasText() const = 0;
    virtual QString selectedText() const = 0;
    // Replaces the selection (inserts at the insertion point without one) as typing does.
    virtual void replaceSelection(const QString& text) = 0;
    virtual void selectAll() = 0;
    virtual bool isUndoAvailable() const = 0;
    virtual bool isRedoAvailable() const = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
};

bool isTextCommandEnabled(const NativeTextEditor& editor, TextCommand command);
void performTextCommand(NativeTextEditor& editor, TextCommand command);

// The two native editors.
class LineEditTextEditor : public NativeTextEditor {
public:
    LineEditTextEditor(QLineEdit& edit, bool secure) : edit_(edit), secure_(secure) {}
    bool isEditable() const override;
    bool isSecure() const override { return secure_; }
    bool hasText() const override;
    QString selectedText() const override;
    void replaceSelection(const QString& text) override;
    void selectAll() override;
    bool isUndoAvailable() const override;
    bool isRedoAvailable() const override;
    void undo() override;
    void redo() override;

private:
    QLineEdit& edit_;
    bool secure_;
};

class TextEditTextEditor : public NativeTextEditor {
public:
    explicit TextEditTextEditor(QTextEdit& edit) : edit_(edit) {}
    bool isEditable() const override;
    bool hasText() const override;
    QString selectedText() const override;
    void replaceSelection(const QString& text) override;
    void selectAll() override;
    bool isUndoAvailable() const override;
    bool isRedoAvailable() const override;
    void undo() override;
    void redo() override;

private:
    QTextEdit& edit_;
};
