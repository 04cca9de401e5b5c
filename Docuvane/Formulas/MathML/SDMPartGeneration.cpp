/*
 * Builds formula parts from MathML text. Each public function reads its text into an
 * SDMMathMLDocument and lets a PartReader walk down from the first root. partsFor() and partFor()
 * call each other recursively: an apply is sorted by its first child into mapping, factorial,
 * function, structure or operator, an mrow gives the parts of its children, and the other elements
 * go to leafOrStructure(). A missing result means that an element could not be read, and it mostly
 * makes the enclosing element fail as well, while an empty list is a valid reading. Identifier
 * classes are settled on the way up, because the choice of an operator depends on the classes of
 * its operands.
 */
#include "Docuvane/Formulas/MathML/SDMPartGeneration.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Markup/XMLExtension.h"
#include "Docuvane/Formulas/Kinds/SDMBlockParts.h"
#include "Docuvane/Formulas/Kinds/SDMBracketParts.h"
#include "Docuvane/Formulas/Kinds/SDMDerivationParts.h"
#include "Docuvane/Formulas/Kinds/SDMFactorialPart.h"
#include "Docuvane/Formulas/Kinds/SDMFractionPart.h"
#include "Docuvane/Formulas/Kinds/SDMFunctionClusterParts.h"
#include "Docuvane/Formulas/Kinds/SDMFunctionParts.h"
#include "Docuvane/Formulas/Kinds/SDMIntegralParts.h"
#include "Docuvane/Formulas/Kinds/SDMPhysicalValuePart.h"
#include "Docuvane/Formulas/Kinds/SDMRootPart.h"
#include "Docuvane/Formulas/Kinds/SDMScriptParts.h"
#include "Docuvane/Formulas/Kinds/SDMStackParts.h"
#include "Docuvane/Formulas/Kinds/SDMSumParts.h"
#include "Docuvane/Formulas/MathML/SDMMathMLDocument.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/Formulas/Tables/SDMFunction.h"
#include "Docuvane/Formulas/Tables/SDMOperator.h"
#include "Docuvane/Formulas/Tables/SDMOperatorManager.h"
#include "Docuvane/Formulas/Text/SDMTextPart.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

namespace {

using Node = SDMMathMLDocument::Node;
using PartFactory = Ref<SDMSchemePart> (*)();

// Gives every kind a factory of one common signature, so that the table below can hold plain
// function pointers and a part is made only when an element asks for it.
template <class Kind>
Ref<SDMSchemePart> makeKind()
{
    return make<Kind>();
}

// The structure elements and the kinds they build.
const std::unordered_map<std::u16string_view, PartFactory>& bindings()
{
    // Looked up only for the first child of an apply. A pv element that stands by itself is read
    // by physicalValue() instead. The keys are views of literals, which live as long as the
    // program.
    static const std::unordered_map<std::u16string_view, PartFactory> table {
        {u"pv", makeKind<SDMPhysicalValuePart>},
        {u"sub", makeKind<SDMSubPart>},
        {u"power", makeKind<SDMSuperPart>},
        {u"divide", makeKind<SDMFractionPart>},
        {u"int", makeKind<SDMIntegralPart>},
        {u"dint", makeKind<SDMDIntegralPart>},
        {u"sint", makeKind<SDMSIntegralPart>},
        {u"lint", makeKind<SDMLIntegralPart>},
        {u"abs", makeKind<SDMAbsolutePart>},
        {u"rightbar", makeKind<SDMRightBarPart>},
        {u"bracket", makeKind<SDMBracketPart>},
        {u"curly", makeKind<SDMCurlyBracketPart>},
        {u"spiky", makeKind<SDMSpikyBracketPart>},
        {u"determined", makeKind<SDMDeterminedPart>},
        {u"root", makeKind<SDMRootPart>},
        {u"partialdiff", makeKind<SDMPartialDerivationPart>},
        {u"diff", makeKind<SDMDerivationPart>},
        {u"sum", makeKind<SDMSumPart>},
        {u"prod", makeKind<SDMProductPart>},
        {u"binom", makeKind<SDMNOverKPart>},
    };
    return table;
}

// Copies the characters, so the string does not depend on the document's text, which is gone once
// the reading is over.
Ref<String> stringOf(std::u16string_view text) { return String::withCharacters(std::u16string(text)); }

Ref<SDMTextPart> textPart(std::u16string_view contents, int32_t kind)
{
    auto part = make<SDMTextPart>();
    // Every escape starts with "&": text without one reads as it stands.
    Ref<String> text = stringOf(contents);
    part->setContents(contents.find(u'&') == std::u16string_view::npos ? *text : *unquotedXMLString(*text));
    part->setKind(kind);
    return part;
}

// Looks for the word anywhere in the name, so a longer class name that contains it counts too. No
// class name means no vector.
bool isVectorClassName(const String* className) { return className && className->rangeOfString(*"Vector"_s).found(); }

// A value that is missing, null or not a number reads as 0. For the arity this is the same as a
// prefix operator, for "associative" the same as no.
int recordInteger(OVObject& record, const Key& key)
{
    auto value = as<Number>(nilForNull(record.valueForKey(key)));
    return value ? value->intValue() : 0;
}

// Reads parts from the element tree of one document.
class PartReader {
public:
    // Keeps a reference and a plain pointer, so the document and the dictionary must outlive the
    // reader. The dictionary may be absent; the classes named by attributes are then not looked
    // up.
    PartReader(const SDMMathMLDocument& document, Dictionary* identifierDic) : document_(document), identifierDic_(identifierDic) {}

    // No value means that the element could not be read; an empty list is a proper result, as for
    // an mrow without children. The simplify flag is handed on to an apply and a cluster, while
    // the children of an mrow are read without it.
    std::optional<SDMPartList> partsFor(uint32_t index, bool simplify)
    {
        const Node& node = document_.node(index);
        if (node.name == u"apply")
            return applyParts(node, simplify);
        // An empty matrix cell, or elements side by side.
        if (node.name == u"mrow")
            return partsOfChildren(node);
        Ref<SDMPart> part = partFor(index, simplify);
        if (!part)
            return std::nullopt;
        return SDMPartList {part};
    }

    // The same reading as partsFor(), for callers that need exactly one part. An empty list has no
    // part to give and so becomes null here, although partsFor() counts it as read.
    Ref<SDMPart> partFor(uint32_t index, bool simplify)
    {
        const Node& node = document_.node(index);
        if (node.name == u"apply" || node.name == u"mrow") {
            std::optional<SDMPartList> parts = partsFor(index, simplify);
            if (!parts || parts->empty())
                return nullptr;
            if (parts->size() == 1)
                return parts->front();
            // Several parts stand as one in a row of their own.
            auto row = make<SDMExpressionPart>();
            row->setParts(*parts);
            return row;
        }
        return leafOrStructure(node, simplify);
    }

    // The parts of the first element of the node's content; an empty content gives no parts.
    std::optional<SDMPartList> partsOfContent(const Node& node)
    {
        // Bare text has no node, so content made of text alone also ends here with an empty list.
        if (node.firstChild == SDMMathMLDocument::None)
            return SDMPartList {};
        return partsFor(node.firstChild, false);
    }

private:
    bool hasElements(const Node& node) const { return node.firstChild != SDMMathMLDocument::None; }

    Ref<String> attributeText(const Node& node, std::u16string_view name) const
    {
        const std::u16string_view* value = document_.attribute(node, name);
        return value ? stringOf(*value) : nullptr;
    }

    // The class, vector flag and accent an identifier element gives its part. A subscript's and
    // a mapping's go to the text of their base, which is where typing puts them.
    void takeIdentifierAttributes(SDMPart& part, const Node& node)
    {
        Ref<String> className = attributeText(node, u"identifierClass");
        // The attribute holds only a name; the class object comes from the dictionary. Without a
        // dictionary the part's class is left alone, though the vector flag below still follows
        // the name.
        if (className && identifierDic_)
            part.setIdentifierClass(identifierDic_->objectForKey(*className));
        Ref<String> accentName = attributeText(node, u"accentGlyph");
        const int32_t accent = accentName ? SDMTextPart::accentFromStrring(*accentName) : 0;
        auto mark = [&](auto& marked) {
            // Set in both directions: an element without a class, or with one that is no vector's,
            // clears the flag.
            marked.setVector(isVectorClassName(className.get()));
            // An accent of 0 stands for a missing attribute too, so it leaves the accent the part
            // already has.
            if (accent > 0)
                marked.setAccent(accent);
        };
        if (auto* text = as<SDMTextPart>(&part))
            mark(*text);
        else if (auto* mapping = as<SDMMappingPart>(&part))
            mark(*mapping);
        else if (auto* subscript = as<SDMSubPart>(&part))
            mark(*subscript);
    }

    // Handles everything but apply and mrow, which partsFor() and partFor() take first. The
    // simplify flag matters only to a cluster. A name that matches nothing is logged and gives
    // null, which makes most enclosing elements fail.
    Ref<SDMPart> leafOrStructure(const Node& node, bool simplify)
    {
        const std::u16string_view name = node.name;
        if (name == u"cu")
            return textPart(document_.content(node), SDMPart::UnitKind);
        if (name == u"cn" || name == u"mn")
            return textPart(document_.content(node), SDMPart::NumberKind);
        if (name == u"ci")
            return identifier(node);
        // Outside a subscript, where its kind is written bare, a presentation identifier is an
        // identifier.
        if (name == u"mi")
            return presentationIdentifier(node, SDMPart::IdentifierKind);
        // The operand may be bare text or an element: with the text 5 it becomes a number part,
        // with a ci inside, that identifier is read first. Either way factorialOf() needs a text
        // part.
        if (name == u"factorial")
            return factorialOf(hasElements(node) ? partFor(node.firstChild, false) : textPart(document_.content(node), SDMPart::NumberKind));
        if (name == u"msub")
            return subscript(node);
        if (name == u"vector")
            return vector(node);
        if (name == u"matrix")
            return block<SDMMatrixPart>(node);
        if (name == u"casestruc")
            return block<SDMCaseStructurePart>(node);
        if (name == u"pv")
            return physicalValue(node);
        if (name == u"fclusterseg")
            return segment(node);
        if (name == u"fcluster")
            return cluster(node, simplify);
        SRLog("Warning: partForTag %@ withContents %@ attributes %@ leads to nothing. Something is wrong here!!?", stringOf(name),
            stringOf(document_.content(node)), ""_s);
        return nullptr;
    }

    // An identifier holds its name or one element; text beside an element would be lost.
    bool holdsTextBesideElements(const Node& node) const
    {
        // White space between elements does not count, so an indented text is still accepted.
        if (!hasElements(node) || !document_.hasTextBesideChildren(node))
            return false;
        SRLog("Attention: %@ holds text beside its elements: %@", stringOf(node.name), stringOf(document_.content(node)));
        return true;
    }

    Ref<SDMPart> identifier(const Node& node)
    {
        if (holdsTextBesideElements(node))
            return nullptr;
        // Only the first inner element is read. An msub here gives a subscript part, which is then
        // turned into an identifier below.
        Ref<SDMPart> part = hasElements(node) ? partFor(node.firstChild, false) : textPart(document_.content(node), SDMPart::IdentifierKind);
        if (!part)
            return nullptr;
        // Replaces the kind that the inner element brought along; the identifier's kind has to
        // stand before the classes are determined.
        part->setKind(SDMPart::IdentifierKind);
        takeIdentifierAttributes(*part, node);
        SDMExpressionPart::determineOperatorsAndIdentifierClassesForParts({part}, identifierDic_);
        // The class named by the element is set once more, so that it has the last word over
        // whatever the determination above chose.
        Ref<String> className = attributeText(node, u"identifierClass");
        if (className && identifierDic_)
            part->setIdentifierClass(identifierDic_->objectForKey(*className));
        return part;
    }

    Ref<SDMPart> presentationIdentifier(const Node& node, int32_t kind)
    {
        if (holdsTextBesideElements(node))
            return nullptr;
        if (hasElements(node)) {
            // An inner element must give exactly one part, which is returned with its own kind and
            // vector flag. The kind passed in and the type attribute apply to bare text only.
            std::optional<SDMPartList> parts = partsFor(node.firstChild, false);
            if (!parts || parts->size() != 1)
                return nullptr;
            return parts->front();
        }
        auto part = textPart(document_.content(node), kind);
        const std::u16string_view* type = document_.attribute(node, u"type");
        part->setVector(type && *type == u"vector");
        return part;
    }

    Ref<SDMPart> factorialOf(Ref<SDMPart> operand)
    {
        // A factorial takes over a text part and nothing else, so any other kind of operand gives
        // null.
        auto* text = as<SDMTextPart>(operand.get());
        if (!text)
            return nullptr;
        auto factorial = make<SDMFactorialPart>();
        factorial->takeOverTextPart(*text);
        return factorial;
    }

    // A subscript's base and index are rows: their elements may read as several parts (a product
    // of the parts a pair of parentheses held, texts beside a function), which all go into them.
    // Bare text is of the kind given.
    std::optional<SDMPartList> scriptRow(const Node& node, int32_t textKind)
    {
        // The reader of presentation identifiers also makes the text part here, so a type
        // attribute of "vector" marks the base or index of a subscript too.
        if (!hasElements(node)) {
            Ref<SDMPart> text = presentationIdentifier(node, textKind);
            return text ? std::optional<SDMPartList>({text}) : std::nullopt;
        }
        if (holdsTextBesideElements(node))
            return std::nullopt;
        SDMPartList row;
        for (uint32_t child : document_.children(node)) {
            std::optional<SDMPartList> parts = partsFor(child, false);
            if (!parts)
                return std::nullopt;
            row.insert(row.end(), parts->begin(), parts->end());
        }
        // A row can come out empty although it has elements, for instance when it holds just an
        // empty mrow. That counts as a failure, so an empty row never becomes a slot of the
        // subscript.
        return row.empty() ? std::nullopt : std::optional<SDMPartList>(std::move(row));
    }

    Ref<SDMPart> subscript(const Node& node)
    {
        const std::vector<uint32_t> children = document_.children(node);
        // Exactly two mi elements are accepted, base first. The base must have content, while the
        // index may be empty and then becomes an empty text part.
        if (children.size() != 2 || document_.node(children[0]).name != u"mi" || document_.node(children[1]).name != u"mi"
            || (document_.content(document_.node(children[0])).empty())) {
            SRLog("Attention: Could not create msub from %@", stringOf(document_.content(node)));
            return nullptr;
        }
        // For a base x and an index 1, both bare text, x gets MappingIdentifierKind and 1 gets
        // PiecewiseSegmentKind. Parts read from inner elements keep the kinds they have.
        std::optional<SDMPartList> base = scriptRow(document_.node(children[0]), SDMPart::MappingIdentifierKind);
        std::optional<SDMPartList> index = scriptRow(document_.node(children[1]), SDMPart::PiecewiseSegmentKind);
        if (!base || !index) {
            SRLog("Attention: Could not create msub from %@", stringOf(document_.content(node)));
            return nullptr;
        }
        // The order is fixed: slot 0 is the base, slot 1 the index.
        const std::vector<SDMPartList> slots {*base, *index};
        // Its kind is its holder's: an identifier wraps it in <ci>, a typed subscript of a
        // number stands bare.
        return SDMSchemePart::createPart<SDMSubPart>(&slots);
    }

    Ref<SDMPart> vector(const Node& node)
    {
        const std::vector<uint32_t> children = document_.children(node);
        auto part = make<SDMVectorPart>();
        // The rows must exist before the loop, which fills parts() by index. Each child is one
        // row, so three children give the rows 0 to 2.
        part->initWithNumberOfRows(children.size());
        for (size_t row = 0; row < children.size(); ++row) {
            std::optional<SDMPartList> entry = partsFor(children[row], false);
            if (!entry)
                return nullptr;
            // The cast is unchecked: it relies on every row of a vector part being an
            // SDMParentPart. An empty mrow leaves its row without parts.
            static_cast<SDMParentPart&>(*part->parts()[row]).setParts(*entry);
        }
        return part;
    }

    // Matrices and case structures share one layout, rows of cells, and differ only in the kind
    // that is made. One foreign child or one unreadable cell gives up the whole block, so that no
    // cell can silently move to another column.
    template <class Kind>
    Ref<SDMPart> block(const Node& node)
    {
        SDMBlockPart::CellRows rows;
        for (uint32_t rowIndex : document_.children(node)) {
            const Node& row = document_.node(rowIndex);
            if (row.name != u"matrixrow")
                return nullptr;
            std::vector<SDMPartList> cells;
            for (uint32_t cell : document_.children(row)) {
                std::optional<SDMPartList> parts = partsFor(cell, false);
                if (!parts)
                    return nullptr;
                cells.push_back(std::move(*parts));
            }
            rows.push_back(std::move(cells));
        }
        // A block needs at least one row; a row without cells is still let through.
        if (rows.empty())
            return nullptr;
        return SDMBlockPart::blockWithMatrixRows<Kind>(rows);
    }

    // The parts of every child element, in order.
    std::optional<SDMPartList> partsOfChildren(const Node& node)
    {
        SDMPartList all;
        for (uint32_t child : document_.children(node)) {
            std::optional<SDMPartList> parts = partsFor(child, false);
            if (!parts)
                return std::nullopt;
            all.insert(all.end(), parts->begin(), parts->end());
        }
        return all;
    }

    Ref<SDMPart> physicalValue(const Node& node)
    {
        const std::vector<uint32_t> children = document_.children(node);
        // Both children are required, the value first. Either may be empty, since
        // partsOfChildren() then gives an empty list and not a failure.
        if (children.size() != 2 || document_.node(children[0]).name != u"pv_value" || document_.node(children[1]).name != u"pv_unit")
            return nullptr;
        std::optional<SDMPartList> value = partsOfChildren(document_.node(children[0]));
        std::optional<SDMPartList> unit = partsOfChildren(document_.node(children[1]));
        if (!value || !unit)
            return nullptr;
        const std::vector<SDMPartList> slots {*value, *unit};
        return SDMSchemePart::createPart<SDMPhysicalValuePart>(&slots);
    }

    Ref<SDMPart> segment(const Node& node)
    {
        // Both bounds must be present, but their text is not checked here before it is turned into
        // numbers.
        Ref<String> start = attributeText(node, u"start");
        Ref<String> stop = attributeText(node, u"stop");
        if (!start || !stop)
            return nullptr;
        auto part = make<SDMFunctionClusterSegmentPart>();
        part->setStart(start->doubleValue(), stop->doubleValue());
        // The function stays MathML text in the segment; its elements are not read into parts at
        // this point.
        part->setFunctionMathML(*stringOf(document_.content(node)));
        return part;
    }

    Ref<SDMPart> cluster(const Node& node, bool simplify)
    {
        auto part = make<SDMFunctionClusterPart>();
        part->setArgument(attributeText(node, u"argument").get());
        SDMPartList segments;
        for (uint32_t child : document_.children(node)) {
            std::optional<SDMPartList> parts = partsFor(child, simplify);
            // Unlike in a vector or a block, an unreadable child is only logged and left out, so
            // the cluster keeps the segments that could be read.
            if (!parts) {
                SRLog("Warning: Could not generate parts from %@", stringOf(document_.content(document_.node(child))));
                continue;
            }
            segments.insert(segments.end(), parts->begin(), parts->end());
        }
        part->setParts(segments);
        return part;
    }

    // The first child decides how the rest is read, and the first matching branch wins: a name
    // known to the function manager is never looked up among the structures, and only what nothing
    // else claims is treated as an operator. An apply without children fails.
    std::optional<SDMPartList> applyParts(const Node& node, bool simplify)
    {
        const std::vector<uint32_t> children = document_.children(node);
        if (children.empty())
            return std::nullopt;
        const Node& head = document_.node(children[0]);
        std::optional<SDMPartList> parts;
        if (head.name == u"ci")
            parts = mapping(head, children);
        else if (head.name == u"factorial")
            parts = factorialApplication(children);
        else if (Ref<SDMFunction> function = SDMFunctionManager::functionForMathML(*stringOf(head.name)))
            parts = functionApplication(*function, children);
        else if (auto binding = bindings().find(head.name); binding != bindings().end())
            parts = structure(binding->second(), node, children, simplify);
        else
            parts = operatorApplication(head.name, children, simplify);
        // Runs over the finished parts, whichever branch made them. Since inner applies pass
        // through here first, the classes are set from the inside out.
        if (parts) {
            for (const Ref<SDMPart>& part : *parts)
                part->setIdentifierClassesWithIdentifierDic(identifierDic_);
        }
        return parts;
    }

    std::optional<SDMPartList> mapping(const Node& head, const std::vector<uint32_t>& children)
    {
        SDMPartList arguments;
        // Child 0 is the name, so the arguments start at 1. Each must be a single part, which is
        // why several parts are wrapped in a row by partFor(). An unreadable argument is logged
        // and dropped, and the mapping is still made.
        for (size_t index = 1; index < children.size(); ++index) {
            Ref<SDMPart> argument = partFor(children[index], false);
            if (!argument) {
                SRLog("Warning: No variablePart for tag %@ sequence %@", stringOf(document_.node(children[index]).name),
                    stringOf(document_.content(document_.node(children[index]))));
                continue;
            }
            arguments.push_back(argument);
        }
        auto part = make<SDMMappingPart>();
        // A name with an index is kept as a subscript part. Any other name is taken from the
        // element's content as text, with its escapes resolved.
        if (hasElements(head) && document_.node(head.firstChild).name == u"msub") {
            Ref<SDMSubPart> name(as<SDMSubPart>(subscript(document_.node(head.firstChild)).get()));
            if (!name)
                return std::nullopt;
            // The subscript writes the name's element, with its class, when the mapping is written.
            takeIdentifierAttributes(*name, head);
            part->initWithSubPart(name, arguments);
        } else {
            part->initWithName(*unquotedXMLString(*stringOf(document_.content(head))), arguments);
        }
        takeIdentifierAttributes(*part, head);
        // A class named by the element stands; the determination runs only when there is none.
        if (!document_.attribute(head, u"identifierClass"))
            SDMExpressionPart::determineOperatorsAndIdentifierClassesForParts({part}, identifierDic_);
        return SDMPartList {part};
    }

    std::optional<SDMPartList> factorialApplication(const std::vector<uint32_t>& children)
    {
        // The head and one operand are needed, and children after the operand are not looked at.
        if (children.size() < 2)
            return std::nullopt;
        Ref<SDMPart> factorial = factorialOf(partFor(children[1], false));
        if (!factorial)
            return std::nullopt;
        return SDMPartList {factorial};
    }

    std::optional<SDMPartList> functionApplication(SDMFunction& function, const std::vector<uint32_t>& children)
    {
        // Index of the operand among the children. For head, limit, x it is 2; without a limit,
        // for head, x, it is 1.
        size_t operand = 1;
        std::optional<SDMPartList> limitParts;
        if (children.size() > 1 && document_.node(children[1]).name == u"limit") {
            limitParts = partsOfChildren(document_.node(children[1]));
            if (!limitParts)
                return std::nullopt;
            operand = 2;
        }
        auto part = make<SDMFunctionPart>();
        // A null pointer tells the part that there was no limit, whereas a limit element without
        // children passes an empty list.
        part->initWithFunction(&function, limitParts ? &*limitParts : nullptr);
        // A function without an operand is valid and simply gets no sub parts.
        if (operand < children.size()) {
            std::optional<SDMPartList> argument = partsFor(children[operand], false);
            if (!argument)
                return std::nullopt;
            part->setSubParts(*argument);
        }
        return SDMPartList {part};
    }

    // Fills the part in one of two ways, chosen by its kind. Kinds with the qualifier array
    // approach get every child described by a dictionary, in document order. The others get their
    // operands and their named qualifiers in two separate lists. One unreadable child fails the
    // whole structure.
    std::optional<SDMPartList> structure(Ref<SDMSchemePart> part, const Node& node, const std::vector<uint32_t>& children, bool simplify)
    {
        if (part->qualifierArrayApproach()) {
            auto elements = MutableArray::array();
            for (size_t index = 1; index < children.size(); ++index) {
                const Node& child = document_.node(children[index]);
                auto attributes = MutableDictionary::dictionary();
                // The setter takes the value first and the key second, while the attribute pairs
                // hold the name first.
                for (uint32_t attribute = child.firstAttribute; attribute < child.firstAttribute + child.attributeCount; ++attribute)
                    attributes->setObjectForKey(stringOf(document_.attributes()[attribute].second).get(), *stringOf(document_.attributes()[attribute].first));
                auto element = MutableDictionary::dictionary();
                element->setObjectForKey(stringOf(child.name).get(), "tag");
                element->setObjectForKey(stringOf(document_.content(child)).get(), "sequence");
                element->setObjectForKey(attributes.get(), "attributes");
                // A bvar is handed over with its tag, text and attributes alone, so a kind must
                // not expect "parts" for it.
                if (child.name != u"bvar") {
                    // Read here from the tree, so that the kind need not read the text again.
                    std::optional<SDMPartList> parts = partsFor(children[index], false);
                    if (!parts)
                        return parseError(node);
                    auto read = MutableArray::array();
                    for (const Ref<SDMPart>& expressionPart : *parts)
                        read->addObject(expressionPart.get());
                    element->setObjectForKey(read.get(), "parts");
                }
                elements->addObject(element.get());
            }
            // The operands are already among the elements, so the operand list stays empty in this
            // approach.
            const std::vector<SDMPartList> none;
            part->initWithArrayQualifierArray(&none, elements.get(), nullptr);
            return SDMPartList {part};
        }
        const std::vector<std::string_view> accepted = part->acceptedQualifiers();
        SDMQualifiedPartLists qualified;
        std::vector<SDMPartList> operands;
        for (size_t index = 1; index < children.size(); ++index) {
            const Node& child = document_.node(children[index]);
            const std::string name = stringOf(child.name)->utf8();
            // The child's name decides its role. If a kind accepts, say, "degree", a child of that
            // name becomes a qualifier, and every other child becomes an operand in its order.
            if (std::find(accepted.begin(), accepted.end(), name) != accepted.end()) {
                // A qualifier is only a wrapper, so its content is read. An operand below is read
                // as the element itself and also gets the simplify flag.
                std::optional<SDMPartList> parts = partsOfContent(child);
                if (!parts)
                    return parseError(node);
                qualified.emplace_back(stringOf(child.name), std::move(*parts));
                continue;
            }
            std::optional<SDMPartList> parts = partsFor(children[index], simplify);
            if (!parts)
                return parseError(node);
            operands.push_back(std::move(*parts));
        }
        part->initWithArray(&operands, &qualified, nullptr);
        return SDMPartList {part};
    }

    // Always gives no value, so callers can return it directly. The message shows the whole apply
    // element and not the child that failed.
    std::optional<SDMPartList> parseError(const Node& node)
    {
        SRErrorManager::addMessage(*String::format("Parse error: tag = %@, contents = %@", stringOf(node.name), stringOf(document_.content(node))));
        return std::nullopt;
    }

    // Whether a product should take its explicit dot: an operand from the second on that is a
    // number, a physical value or a power of a number, met before any relation.
    bool prefersExplicitOperator(const std::vector<uint32_t>& children)
    {
        // Child 0 is the operator and child 1 the first operand, so 2 is the second operand. For x
        // times 3 the answer is yes, for 3 times x it is no.
        for (size_t index = 2; index < children.size(); ++index) {
            const Node& operand = document_.node(children[index]);
            const std::u16string_view content = document_.content(operand);
            if (SDMOperator::isRelationOperatorString(stringOf(content).get()))
                return false;
            // The 11 characters compared are exactly the length of the literal, so a power counts
            // only if its base directly follows as a cn, with nothing in between.
            if (operand.name == u"cn" || operand.name == u"pv" || (operand.name == u"apply" && content.substr(0, 11) == u"<power/><cn"))
                return true;
        }
        return false;
    }

    // Whether the operator's screen between every two operands is taken for the operator again
    // when the row determines its operators from their classes. An explicit dot stands between
    // all operands or none: between a scalar and a vector (x·3·A), whose product has only the
    // invisible form, the dot is the scalar product.
    bool screenReadsBackBetweenAll(OVObject& record, const std::vector<Ref<String>>& classes)
    {
        Ref<String> screen = SDMOperator::screenRepForOperator(record);
        Ref<String> tag = SDMOperator::mathmlForOperator(record);
        // With nothing to show or to compare there is nothing that could be misread.
        if (!screen || screen->length() == 0 || !tag || classes.empty())
            return true;
        // A scratch part that never enters a row. It starts without a record and gets one from
        // each determination below.
        auto probe = operatorPart(screen.get(), nullptr);
        Ref<String> left = classes.front();
        for (size_t index = 1; index < classes.size(); ++index) {
            SDMOperatorManager::sharedManager().determineOperatorForTextPart(*probe, left.get(), classes[index].get());
            OVObject* found = probe->operatorRecord();
            Ref<String> foundTag = found ? SDMOperator::mathmlForOperator(*found) : nullptr;
            if (!foundTag || !foundTag->isEqualToString(tag.get()))
                return false;
            // The row is followed from left to right: for the classes A, B, C the first test is A
            // with B, the second the class of that result with C.
            left = SDMOperator::resultingClassName(found);
        }
        return true;
    }

    // Looks for the operator that fits the operand classes. A single operand is first tried as one
    // with nothing on its left, then with its class on both sides. From two operands on, the first
    // two decide; two vectors of different classes are tried again as if both had the first one's
    // class. If all this fails, or there are no operands, any operator of that tag is taken.
    Ref<OVObject> chooseOperator(const String& tag, const std::vector<Ref<String>>& classes, bool preferExplicit)
    {
        SDMOperatorManager& manager = SDMOperatorManager::sharedManager();
        Ref<OVObject> record;
        if (classes.size() == 1) {
            record = manager.operatorForTag(tag, nullptr, classes[0].get());
            if (!record)
                record = manager.operatorForTag(tag, classes[0].get(), classes[0].get());
        } else if (classes.size() >= 2) {
            record = manager.operatorForTag(tag, classes[0].get(), classes[1].get(), preferExplicit);
            if (!record && isVectorClassName(classes[0].get()) && isVectorClassName(classes[1].get()))
                record = manager.operatorForTag(tag, classes[0].get(), classes[0].get(), preferExplicit);
        }
        return record ? record : manager.anyOperatorForTag(tag);
    }

    // Both arguments may be null: without a screen the text is empty, and without a record the
    // part is an operator whose record is still open.
    Ref<SDMTextPart> operatorPart(const String* screen, OVObject* record)
    {
        auto part = textPart(screen ? std::u16string_view(screen->characters()) : std::u16string_view(), SDMPart::OperatorKind);
        part->setOperatorRecord(record);
        return part;
    }

    std::optional<SDMPartList> operatorApplication(std::u16string_view headName, const std::vector<uint32_t>& children, bool simplify)
    {
        // Cannot wrap around, because applyParts() has already refused an apply without children.
        const size_t operandCount = children.size() - 1;
        std::vector<std::optional<SDMPartList>> operands(operandCount);
        std::vector<Ref<String>> classes;
        // The classes as the row finds them (none where it finds none), of every operand when an
        // explicit operator is preferred.
        std::vector<Ref<String>> foundClasses;
        const bool preferExplicit = prefersExplicitOperator(children);
        // Two classes are enough to choose the operator, so further operands are read only in the
        // main loop. An explicit operator has to be checked between all of them, so then all are
        // read ahead.
        for (size_t index = 0; index < (preferExplicit ? operandCount : std::min<size_t>(operandCount, 2)); ++index) {
            operands[index] = partsFor(children[index + 1], simplify);
            if (!operands[index]) {
                SRLog("Ouch. We have failure %d in", static_cast<int>(index));
                return std::nullopt;
            }
            Ref<String> className = SDMExpressionPart::determineOperatorsAndIdentifierClassesForParts(*operands[index], identifierDic_);
            // Keeps a missing class as null, while the list for choosing an operator gets the
            // standard scalar in its place, and that for the first two operands only.
            foundClasses.push_back(className);
            if (index < 2)
                classes.push_back(className ? className : SDMPart::standardScalarName());
        }
        bool writtenInFront = false;
        // A star at the end of the tag asks for the operator in front of the first operand as
        // well: "plus*" applied to a and b is looked up as "plus" and gives + a + b.
        if (!headName.empty() && headName.back() == u'*') {
            headName.remove_suffix(1);
            writtenInFront = true;
        }
        const Ref<String> tag = stringOf(headName);
        Ref<OVObject> record = chooseOperator(*tag, classes, preferExplicit);
        // If the explicit sign would be read back as another operator between some pair, the
        // choice is made again without that preference.
        if (record && preferExplicit && !screenReadsBackBetweenAll(*record, foundClasses))
            record = chooseOperator(*tag, classes, false);
        if (!record) {
            SRLog("upsalah... operatorTag %@", tag);
            return std::nullopt;
        }
        Ref<String> screen = SDMOperator::screenRepForOperator(*record);
        const bool hasScreen = screen && screen->length() > 0;
        const int arity = recordInteger(*record, "arity"_key);
        const int significance = recordInteger(*record, "significance"_key);
        const bool associative = recordInteger(*record, "associative"_key) != 0;
        // A prefix operator (arity 0) stands before its one operand; applied to several (MathML's
        // binary minus, b − c) it stands between them, as any other operator does.
        const bool prefix = arity == 0 && operandCount < 2;

        SDMPartList result;
        for (size_t index = 0; index < operandCount; ++index) {
            // Operands read ahead above are used as they are; only the remaining ones are read
            // here.
            if (!operands[index]) {
                operands[index] = partsFor(children[index + 1], simplify);
                if (!operands[index]) {
                    SRLog("Ouch. We have failure %d in", static_cast<int>(index));
                    return std::nullopt;
                }
            }
            SDMPartList& operand = *operands[index];
            // Compared with the operator's own value to decide on parentheses; without a value, 1
            // is assumed. Take a visible operator of significance 3 and an operand of several
            // parts: with 2 it stays bare, with 4 it is enclosed, and with 3 it is enclosed unless
            // simplify is set and the operator is associative.
            Ref<Number> operandSignificance = SDMOperator::significanceForParts(operand);
            const int loosest = operandSignificance ? operandSignificance->intValue() : 1;
            // A prefix operator is written before its operand. One written in front is added here
            // once, since the result is no longer empty afterwards.
            if (hasScreen && (prefix || (writtenInFront && result.empty())))
                result.push_back(operatorPart(screen.get(), record.get()));
            // Only a leading text part can show a sign; its first character is compared, so this
            // covers a signed number as well as a sign that stands as an operator.
            auto* first = operand.empty() ? nullptr : as<SDMTextPart>(operand.front().get());
            const bool signedFirst = first && !first->contents()->characters().empty()
                && (first->contents()->characters().front() == u'-' || first->contents()->characters().front() == u'+');
            // Side by side with the other factors of an invisible product, an operand of several
            // parts would join them: the writer writes a product's factors as one application, so
            // a product within one is what a pair of parentheses held, whatever its operators.
            const bool looser = operand.size() >= 2
                && (!hasScreen || (simplify && associative ? loosest > significance : loosest >= significance));
            // An operator alone (what parentheses holding it write) would join the operators
            // around it: side by side with other operands, or an infix one within a chain. A prefix
            // one after a chain's operator stands as typed ("a + −").
            auto* lone = operand.size() == 1 ? as<SDMTextPart>(operand.front().get()) : nullptr;
            const bool loneOperator = lone && lone->kind() == SDMPart::OperatorKind
                && (!hasScreen || !SDMOperator::isUnaryOperator(lone->operatorRecord()));
            // A row element holding one element is what parentheses held whose minus would
            // otherwise be read as one of the plus around them ("a + (−b)").
            const bool grouped = !operand.empty() && isGroup(document_.node(children[index + 1]));
            // The sign rule holds only for arity 0. A minus before −3 alone gives −(−3), and 5
            // minus −3 gives 5 − (−3), but −3 minus 5 keeps its first operand bare, because no
            // operator stands before it.
            if ((arity == 0 && (prefix || index > 0) && signedFirst) || looser || loneOperator || grouped) {
                const std::vector<SDMPartList> slots {operand};
                result.push_back(SDMSchemePart::createPart<SDMParenthesisPart>(&slots));
            } else {
                // Must come before the insertion, as it may change both the operator at the end of
                // the result and the start of the operand. An operand in parentheses never gets
                // here, so its sign is kept.
                mergeSigns(result, operand);
                result.insert(result.end(), operand.begin(), operand.end());
            }
            // Written between operands only, never after the last one. An invisible operator adds
            // nothing, and the operands simply stand side by side.
            if (hasScreen && index + 1 < operandCount)
                result.push_back(operatorPart(screen.get(), record.get()));
        }
        // An operator typed alone keeps its place.
        if (hasScreen && operandCount == 0)
            result.push_back(operatorPart(screen.get(), record.get()));
        return result;
    }

    // An empty mrow, or one with several children, is not a group and gets no parentheses on this
    // account.
    bool isGroup(const Node& node) const { return node.name == u"mrow" && document_.children(node).size() == 1; }

    // A plus before a negative number becomes a minus; a plus before a minus operator is dropped.
    void mergeSigns(SDMPartList& result, SDMPartList& operand)
    {
        auto* last = result.empty() ? nullptr : as<SDMTextPart>(result.back().get());
        if (!last || last->kind() != SDMPart::OperatorKind || operand.empty())
            return;
        auto* first = as<SDMTextPart>(operand.front().get());
        if (!first)
            return;
        // With a and + in the result and −3 as the operand, the + is replaced by a minus and the
        // operand becomes 3, which reads a − 3.
        if (first->kind() == SDMPart::NumberKind && first->contents()->hasPrefix(*"-"_s) && last->isPlusOperator()) {
            Ref<OVObject> minus = SDMOperatorManager::sharedManager().operatorForTag(*"minus"_s, nullptr, SDMPart::standardScalarName().get());
            // If no minus is found for a scalar, a plain "-" without a record takes its place, so
            // the sign is kept in any case.
            result.back() = operatorPart(minus ? SDMOperator::screenRepForOperator(*minus).get() : "-"_s.get(), minus.get());
            first->removeLeadingMinus();
            return;
        }
        OVObject* lastRecord = last->operatorRecord();
        OVObject* firstRecord = first->kind() == SDMPart::OperatorKind ? first->operatorRecord() : nullptr;
        // The leading operator's own record names the operator it can absorb. Without such an
        // entry both operators stay.
        Ref<OVObject> compatible = firstRecord ? as<OVObject>(nilForNull(firstRecord->valueForKey("compatibleOperator"_key))) : nullptr;
        if (!compatible || !lastRecord)
            return;
        Ref<String> compatibleTag = SDMOperator::mathmlForOperator(*compatible);
        Ref<String> lastTag = SDMOperator::mathmlForOperator(*lastRecord);
        // The tags are compared as well, so that another record of the same operator is also
        // recognised. Only the operator before is removed; the operand's own operator then stands
        // between the two.
        if (compatible.get() == lastRecord || (compatibleTag && lastTag && compatibleTag->isEqualToString(lastTag.get())))
            result.pop_back();
    }

    const SDMMathMLDocument& document_;
    Dictionary* identifierDic_;
};

// The document can be neither copied nor moved, as its nodes point into its own text, so it is
// handed over on the heap. Null means that the text was refused, with the reason in the log.
std::unique_ptr<SDMMathMLDocument> documentFor(const String& text)
{
    auto document = std::make_unique<SDMMathMLDocument>();
    if (!document->read(text.characters())) {
        SRLog("Formula MathML not read (%s)", document->error().c_str());
        return nullptr;
    }
    return document;
}

std::unique_ptr<SDMMathMLDocument> documentForElement(const String& tag, const String& contents, const Dictionary* attributes)
{
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    if (attributes) {
        Ref<Array> keys = attributes->allKeys();
        for (const Ref<Object>& key : keys->elements()) {
            auto* name = as<String>(key.get());
            // Null values and entries whose key or value is not a string are left out, and the
            // element is read without them.
            auto* value = as<String>(nilForNull(attributes->objectForKey(*key)));
            if (name && value)
                pairs.emplace_back(name->characters(), value->characters());
        }
    }
    auto document = std::make_unique<SDMMathMLDocument>();
    if (!document->readElement(tag.characters(), std::move(pairs), contents.characters())) {
        SRLog("Formula MathML not read (%s) in %@", document->error().c_str(), &tag);
        return nullptr;
    }
    return document;
}

} // namespace

// Reads the first top-level element only. Empty text, refused text and text without any element
// all give no value. The document is a local that lives until the reader has finished with it.
std::optional<SDMPartList> SDMPartGeneration::partsForSequence(const String& text, Dictionary* identifierDic)
{
    if (text.length() == 0)
        return std::nullopt;
    std::unique_ptr<SDMMathMLDocument> document = documentFor(text);
    if (!document || document->firstRoot() == SDMMathMLDocument::None)
        return std::nullopt;
    return PartReader(*document, identifierDic).partsFor(document->firstRoot(), false);
}

// Differs from partsForSequence() in joining several parts into one row part, and in giving null
// also when the element was read but has no parts.
Ref<SDMPart> SDMPartGeneration::partForSequence(const String& text, Dictionary* identifierDic)
{
    if (text.length() == 0)
        return nullptr;
    std::unique_ptr<SDMMathMLDocument> document = documentFor(text);
    if (!document || document->firstRoot() == SDMMathMLDocument::None)
        return nullptr;
    return PartReader(*document, identifierDic).partFor(document->firstRoot(), false);
}

// Takes an element in pieces: the tag "cn" with the contents "5" reads like that element written
// out. No test for a root is needed, because a successful readElement() always leaves the
// synthetic one, even for empty contents.
std::optional<SDMPartList> SDMPartGeneration::partsForTag(const String& tag, const String& contents, const Dictionary* attributes, bool simplify,
    Dictionary* identifierDic)
{
    std::unique_ptr<SDMMathMLDocument> document = documentForElement(tag, contents, attributes);
    if (!document)
        return std::nullopt;
    return PartReader(*document, identifierDic).partsFor(document->firstRoot(), simplify);
}

// The single-part form of partsForTag(), with several parts wrapped in a row.
Ref<SDMPart> SDMPartGeneration::partForTag(const String& tag, const String& contents, const Dictionary* attributes, bool simplify, Dictionary* identifierDic)
{
    std::unique_ptr<SDMMathMLDocument> document = documentForElement(tag, contents, attributes);
    if (!document)
        return nullptr;
    return PartReader(*document, identifierDic).partFor(document->firstRoot(), simplify);
}

void SDMPartGeneration::setMathml(SDMExpressionPart& row, const String& text, Dictionary* identifierDic)
{
    std::optional<SDMPartList> parts = partsForSequence(text, identifierDic);
    // Text that cannot be read empties the row, so the parts it held before never survive a failed
    // reading.
    row.setParts(parts ? *parts : SDMPartList {});
    // Needed after setParts(), so that it reaches the new parts, including those that did not come
    // from an apply.
    row.setIdentifierClassesWithIdentifierDic(identifierDic);
}
