#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <optional>

class Array;
class OVDisplayGroup;
class OVEditingContext;
class OVObject;
class OVQualifier;
class SDMTextPart;

// Chooses operator records ("SDM_Operator") by on-screen text or MathML element name and by the
// identifier classes of the operands. The records are those of an operator display group over
// the log-on editing context; every choice filters its displayed objects in memory.
//
// Before initializeWithEditingContext there is no display group: every choice answers none,
// and the choices that the MathML writer and reader make log "_operatorDisplayGroup should be
// initialized here!" (a raise there would end the program). One shared instance, main thread only.
//
// Files: SDMOperatorManager.cpp (initialisation and choices by on-screen text),
// SDMOperatorManagerTags.cpp (choices by element name).
class SDMOperatorManager : public Object {
    OBJECT_CLASS(SDMOperatorManager)
public:
    SDMOperatorManager();
    ~SDMOperatorManager() override;

    static SDMOperatorManager& sharedManager();
    // A new display group over every operator record of the context, fetching on load, fetched.
    void initializeWithEditingContext(OVEditingContext* context);
    bool isInitialized() const noexcept { return operatorDisplayGroup_ != nullptr; }
    OVDisplayGroup* operatorDisplayGroup() const noexcept { return operatorDisplayGroup_.get(); }

    // By on-screen text -----------------------------------------------------------------------------
    // The operator of the text part's contents between operands of those classes (the choice
    // below, else the equal, minus and plus operators of the text), set as the part's operator;
    // none when no choice answers.
    void determineOperatorForTextPart(SDMTextPart& part, const String* leftClassName, const String* rightClassName);
    // "screen" equals the text (no text: no unicode) and the operand classes are those named (no
    // name: no class); then both classes as "StandardVector" when both names hold "Vector"; then
    // the prefix form without left class. The one record that matches, else none.
    Ref<OVObject> operatorForScreen(const String* text, const String* leftClassName, const String* rightClassName);
    Ref<OVQualifier> operatorQualifierForScreen(const String* text, const String* leftClassName, const String* rightClassName);
    // Both operands of the one class, arity 2; the one record that matches, else none.
    Ref<OVObject> operatorForScreen(const String* text, const String& className);
    // The last record whose screen equals the text.
    Ref<OVObject> anyOperatorForScreen(const String* text);
    // Only for a relation, "-" or "+" text: the last record with that screen.
    Ref<OVObject> equalOperatorForScreen(const String* text);
    Ref<OVObject> minusOperatorForScreen(const String* text);
    Ref<OVObject> plusOperatorForScreen(const String* text);
    // The significance of the last record with that screen (scalar left operands preferred); -1
    // when there is none.
    int significanceForOperatorWithScreen(const String* text);
    bool operatorWithContentsExists(const String* text);

    // By MathML element name (SDMOperatorManagerTags.cpp) ----------------------------------------------
    // The last record of the tag sorted by screen descending, then name ascending.
    Ref<OVObject> anyOperatorForTag(const String& tag);
    // That record's "arity".
    Ref<Object> arityOfOperatorWithTag(const String& tag);
    // Both operands of the class ("StandardScalar" when none).
    Ref<OVObject> operatorForTag(const String& tag, const String* className);
    Ref<OVObject> operatorForTag(const String& tag, const String* leftClassName, const String* rightClassName) { return operatorForTag(tag, leftClassName, rightClassName, false); }
    // The tag, operand classes as named (no name: no class), arity at least 1 with a left operand;
    // several "times" records narrowed to the explicit (unicode) or the invisible form; of several
    // still the last (logged).
    Ref<OVObject> operatorForTag(const String& tag, const String* leftClassName, const String* rightClassName, bool preferExplicit);
    // For a MathML application: the operands' element names, the element names found inside each
    // operand, and each operand's attributes ("identifierClass"). Several "times" records are
    // narrowed by whether the operands are identifiers ("ci") or numbers ("cn"), then by arity;
    // the one record left, else none. The identifier dictionary is accepted and not used.
    Ref<OVObject> operatorForTag(const String& tag, const Array& operandTags, const Array& sequences, const Array& attributeDics,
        const Object* identifierDic = nullptr);

private:
    // The displayed operators the qualifier accepts; empty without display group.
    Ref<Array> filtered(const OVQualifier* qualifier) const;
    // Logs the missing initialisation of a choice; YES when the display group exists.
    bool requireDisplayGroup(const char* operation) const;

    Ref<OVDisplayGroup> operatorDisplayGroup_;
};
