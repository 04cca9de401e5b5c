#pragma once

// Queries on document text: the section, title, properties, links and attachments at a position
// or in a range. Queries taking one index accept an index equal to the length and then look at
// the last character; for an empty text or an index beyond the length they answer nothing.

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/Range.h"

#include <optional>
#include <vector>

class AttributedString;
class Dictionary;
class OVObject;
class SDMDifferentialSimulationCarrier;
class SDMFigureCarrier;
class SDMFormulaAttachment;
class SDMFormulaCarrier;
class SDMFunctionGraph2DCarrier;
class SDMImageCarrier;
class SDMTextAttachment;
class String;

// Range not found: the location of a range that was not found.
inline constexpr size_t SDMNotFound = static_cast<size_t>(-1);

Dictionary* attributesAtIndex(const AttributedString& self, size_t index);
// Below the length only.
Object* attributeAtIndex(const AttributedString& self, const String& name, size_t index);
// The value and its longest effective range in the whole text; (length, 0) at or beyond the length.
Object* attributeAtIndexLongestEffectiveRange(const AttributedString& self, const String& name, size_t index, Range& range);

OVObject* sectionAtIndex(const AttributedString& self, size_t index);
// With checkLeft, an index equal to the length that finds nothing looks at the character before;
// an index beyond the length gives nothing and (0, 0).
OVObject* sectionAtIndexLongestEffectiveRange(const AttributedString& self, size_t index, Range& range, bool checkLeft = false);
// The section of every section run in the range, in order (a section may repeat).
std::vector<OVObject*> sectionsInRange(const AttributedString& self, Range range);
// An empty range: the section at its start (check-left); else the sections of the runs from the
// range's start until its end is passed.
std::vector<OVObject*> sectionsInEditedRange(const AttributedString& self, Range range);
bool sectionTitleAtIndex(const AttributedString& self, size_t index);
// A title character: its level, and the intersection of its title run and section run within
// `within`; a body character: nothing and the range from the index to the end of its section
// run; no section: nothing and an empty range at the index; nothing at or beyond the length.
std::optional<int> sectionLevelAtIndex(const AttributedString& self, size_t index, Range& range, Range within);
std::optional<int> sectionLevelAtIndex(const AttributedString& self, size_t index, Range& range);
Dictionary* propertyDictionaryAtIndex(const AttributedString& self, size_t index);
std::vector<OVObject*> linksInRange(const AttributedString& self, Range range);
// The records of the attachments in the range, in text order.
std::vector<OVObject*> textObjectsInRange(const AttributedString& self, Range range);
SDMTextAttachment* textAttachementAtIndex(const AttributedString& self, size_t index);
SDMFormulaAttachment* formulaCarrierAtIndex(const AttributedString& self, size_t index);
SDMImageCarrier* imageCarrierAtIndex(const AttributedString& self, size_t index);
SDMFunctionGraph2DCarrier* functionGraph2DCarrierAtIndex(const AttributedString& self, size_t index);
SDMDifferentialSimulationCarrier* differentialSimulationCarrierAtIndex(const AttributedString& self, size_t index);
// The run of the attachment, or (SDMNotFound, 0).
Range rangeOfTextAttachment(const AttributedString& self, const SDMTextAttachment& attachment);
SDMFormulaAttachment* formulaCarrierForFormula(const AttributedString& self, const OVObject& formula);
// The first formula carrier of the whole text, or nil.
SDMFormulaCarrier* firstFormulaCarrier(const AttributedString& self);
// The range widened by up to two characters on each side, then to whole lines (a line ends after
// its line feed).
Range extendedRangeForRange(const String& self, Range range);
// The first figure carrier (image, plug-in, graph, simulation) whose figure is the record.
SDMFigureCarrier* figureCarrierForFigure(const AttributedString& self, const OVObject& figure);

// Whether the first range lies inside the second.
bool SARangeInRange(Range inner, Range outer);
// Not empty, and every character a decimal digit or ".".
bool isDecimal(const String& self);
