#pragma once

#include "Docuvane/Formulas/Parts/SDMParentPart.h"

class Number;
class OVObject;

// Class-level operations on operator records ("SDM_Operator": name, tag, operand and result
// classes, significance, unicode, arity, ...). The record's derived key "screen" is its on-screen
// character, as screenRepForOperator computes it.
class SDMOperator {
public:
    // The largest significance among the operators of those parts that are text parts with an
    // operator; none when there is no such part.
    static Ref<Number> significanceForParts(const SDMPartList& parts);
    // The record's "significance": the higher, the looser the operator binds; 0 when missing.
    static int significanceOf(OVObject& operatorRecord);
    // The record's "tag", the MathML operator element name.
    static Ref<String> mathmlForOperator(OVObject& operatorRecord);
    // The name of the record's "resultingClass"; none without a record or class.
    static Ref<String> resultingClassName(OVObject* operatorRecord);
    // From the record's "unicode": none when empty or missing; "0x" followed by hexadecimal digits
    // names one character; any other text is the character itself.
    static Ref<String> screenRepForOperator(OVObject& operatorRecord);
    // One operand written after it (arity 0).
    static bool isUnaryOperator(OVObject* operatorRecord);
    // Two or more operands (arity 2).
    static bool isNnaryOperator(OVObject* operatorRecord);
    // The record's screen character is a relation ("=", "<", ">", "≈", "≤", "∈", ...).
    static bool isRelationOperator(OVObject* operatorRecord);
    static bool isRelationOperatorString(const String* text);
    // The numeric result of the operator on the values (either may be missing), or none:
    // "+" and the products answer doubles, "-" of two values a single-precision number, "-" of a
    // right value alone its negation; an operator without numeric handling answers none (logged).
    static Ref<Number> scalarForLeftValue(Number* left, Number* right, OVObject& operatorRecord);
};
