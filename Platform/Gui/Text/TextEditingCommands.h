#pragma once

#include <optional>

class MenuItem;
class Object;
class Selector;

// The standard editing commands of the text editors (a field's editor, a text view).
enum class TextCommand { Cut, Copy, Paste, Delete, SelectAll, Undo, Redo };

// The command an action stands for: "cut:", "copy:", "paste:", "delete:", "selectAll:", "undo:",
// "redo:"; nothing for any other action or item.
std::optional<TextCommand> textCommandForAction(const Selector& action);
std::optional<TextCommand> textCommandForItem(const MenuItem* item);

// What a text editor answers as menu actions: the clipboard through the general pasteboard (plain
// text), deleting and selecting all, undo and redo; and whether a command can act now, by its
// selection, its text, what the pasteboard holds and its undo stack. An editor adopts it like every
// protocol (`c.adopts<TextEditingCommands>()`) and validates its menu items through it.
class TextEditingCommands {
public:
    virtual ~TextEditingCommands() = default;
    virtual void performTextCommand(TextCommand command) {}
    virtual bool isTextCommandEnabled(TextCommand command) const { return false; }
    // What an editor's validateMenuItem answers for the items of the text commands.
    bool validatesTextCommandItem(const MenuItem* item) const
    {
        auto command = textCommandForItem(item);
        return command && isTextCommandEnabled(*command);
    }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("cut:", +[](TextEditingCommands& editor, Object*) { editor.performTextCommand(TextCommand::Cut); });
        c.method("copy:", +[](TextEditingCommands& editor, Object*) { editor.performTextCommand(TextCommand::Copy); });
        c.method("paste:", +[](TextEditingCommands& editor, Object*) { editor.performTextCommand(TextCommand::Paste); });
        c.method("delete:", +[](TextEditingCommands& editor, Object*) { editor.performTextCommand(TextCommand::Delete); });
        c.method("selectAll:", +[](TextEditingCommands& editor, Object*) { editor.performTextCommand(TextCommand::SelectAll); });
        c.method("undo:", +[](TextEditingCommands& editor, Object*) { editor.performTextCommand(TextCommand::Undo); });
        c.method("redo:", +[](TextEditingCommands& editor, Object*) { editor.performTextCommand(TextCommand::Redo); });
    }
};
