// Fuzz target of formula text input: every character of the input is a key pressed in a formula
// (Ctrl letters and arrows included), as typed or pasted. What was typed is saved as MathML and
// reopened: the reopened formula must be the one saved.

#include "Docuvane/Formulas/Entry/SDMPasteboard.h"
#include "Docuvane/Formulas/Entry/SDMStrokeManager.h"
#include "Docuvane/Formulas/Keyboard/SDMStroke.h"
#include "Docuvane/fuzz/FormulaFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    static const Ref<SDMStrokeManager> manager = make<SDMStrokeManager>();
    static const Ref<SDMMemoryPasteboard> pasteboard = [] {
        auto made = make<SDMMemoryPasteboard>();
        SDMPasteboard::setCurrentPasteboard(made.get());
        return made;
    }();
    readRefusingQuietly([&] {
        auto root = make<SDMExpressionPart>();
        root->setIdentifierClassesWithIdentifierDic(formulaFuzzTables().identifierDictionary().get());
        root->setCursorToIndex(0);
        auto typed = String::withUTF8(fuzzInputText(data, size));
        for (char16_t character : typed->characters()) {
            Ref<SDMStroke> stroke = manager->strokeForKeyDown(*String::withCharacter(character), true, 0);
            if (stroke && !stroke->prestroke())
                root->handleStroke(*stroke);
        }
        requireReopenedEqual(*root);
    });
    return 0;
}
