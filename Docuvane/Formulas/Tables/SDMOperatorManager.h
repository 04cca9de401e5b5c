#pragma once

#include "Entavo/Observing/OVObserving.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

class Array;
class Dictionary;
class OVDisplayGroup;
class OVEditingContext;
class OVObject;
class OVQualifier;
class SDMTextPart;

// Chooses operator records ("SDM_Operator") by on-screen text or MathML element name and by the
// identifier classes of the operands. The records are those of an operator display group over
// the log-on editing context; every choice filters its displayed objects in memory. The records
// are indexed once by "screen" and by "tag" (the keys every choice narrows by first), so a choice
// filters only the few records of its text or tag, and each choice is remembered by its
// arguments. Index and choices are dropped whenever the display group tells its observers that
// it will change or did change (its list or its records' values).
//
// Before initializeWithEditingContext there is no display group: every choice answers none,
// and the choices that the MathML writer and reader make log "_operatorDisplayGroup should be
// initialized here!" (a raise there would end the program). One shared instance, main thread only.
//
// Files: SDMOperatorManager.cpp (initialisation and choices), SDMOperatorIndex.{h,cpp} (the index).
class SDMOperatorIndex;
class SDMOperatorManager : public Object, public OVObserving {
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

    // By MathML element name --------------------------------------------------------------------------
    // The last record of the tag sorted by screen descending, then name ascending.
    Ref<OVObject> anyOperatorForTag(const String& tag);
    // That record's "arity".
    Ref<Object> arityOfOperatorWithTag(const String& tag);
    // Both operands of the class ("StandardScalar" when none).
    Ref<OVObject> operatorForTag(const String& tag, const String* className);
    Ref<OVObject> operatorForTag(const String& tag, const String* leftClassName, const String* rightClassName) { return operatorForTag(tag, leftClassName, rightClassName, false); }
    // The tag, operand classes as named (no name: no class), arity at least 1 with a left operand;
    // several "times" records narrowed to the explicit (unicode) or the invisible form; of several
    // still the last (logged when first chosen).
    Ref<OVObject> operatorForTag(const String& tag, const String* leftClassName, const String* rightClassName, bool preferExplicit);
    // For a MathML application: the operands' element names, the element names found inside each
    // operand, and each operand's attributes ("identifierClass"). Several "times" records are
    // narrowed by whether the operands are identifiers ("ci") or numbers ("cn"), then by arity;
    // the one record left, else none. The identifier dictionary is accepted and not used.
    Ref<OVObject> operatorForTag(const String& tag, const Array& operandTags, const Array& sequences, const Array& attributeDics,
        const Object* identifierDic = nullptr);

    // Changes of the display group drop the index.
    void objectWillChange(Object* object) override;
    void objectWillChange(Object* object, uint32_t mask) override;
    void objectWillChange(Object* object, uint32_t mask, Dictionary* userInfo) override;
    void objectDidChange(Object* object) override;
    void objectDidChange(Object* object, uint32_t mask) override;
    void objectDidChange(Object* object, uint32_t mask, Dictionary* userInfo) override;

private:
    // The displayed operators the qualifier accepts among those of that screen text (no text: those
    // without unicode) or of that tag; empty without display group.
    Ref<Array> filteredByScreen(const String* text, const OVQualifier* qualifier) const;
    Ref<Array> filteredByTag(const String& tag, const OVQualifier* qualifier) const;
    // The index of the displayed records, built on first use.
    SDMOperatorIndex& index() const;
    // The answer remembered for the operation and arguments, else chosen and remembered.
    template <typename Choose>
    Ref<Object> remembered(char16_t operation, std::initializer_list<const String*> arguments, Choose choose);
    void dropIndex() noexcept;
    // Logs the missing initialisation of a choice; YES when the display group exists.
    bool requireDisplayGroup(const char* operation) const;

    Ref<OVDisplayGroup> operatorDisplayGroup_;
    mutable std::unique_ptr<SDMOperatorIndex> index_;
};
