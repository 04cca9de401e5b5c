#pragma once

// What the formula tests share: fixed font metrics (so layout rules can be checked exactly),
// counters of the parts' notifications, a fixed-slot kind with three slots, and an operator table
// seeded into an editing context in memory (the records' model: FormulaTableSupport.h).

#include "Docuvane/Formulas/Decorations/SDMRectObject.h"
#include "Docuvane/tests/FormulaTableSupport.h"
#include "Docuvane/Formulas/Keyboard/SDMStroke.h"
#include "Docuvane/Formulas/Metrics/SDMFontMetrics.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/Formulas/Parts/SDMSchemePart.h"
#include "Docuvane/Formulas/Tables/SDMOperator.h"
#include "Docuvane/Formulas/Tables/SDMOperatorManager.h"
#include "Docuvane/Formulas/Tables/SDMRealmManager.h"
#include "Docuvane/Formulas/Text/SDMTextPart.h"
#include "Entavo/EditingContexts/OVFlatFileEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVCustomClassProtocol.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/tests/RelationshipTestSupport.h"
#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Every character 0.5 em wide, ascender 0.75 em, descender -0.25 em, x-height 0.5 em, no
// leading; every glyph's box from 0.25 em below the baseline, 0.5 em wide and 1 em high (none
// high for `flatGlyphs`); the font's box from 0.25 em below the baseline, 0.75 em wide and 1.25 em
// high; the minus sign's middle 0.2 em above the baseline. Fonts named in `missing` do not exist.
// Current while the object lives.
class FixedFontMetrics final : public SDMFontMetrics {
public:
    FixedFontMetrics() { SDMFontMetrics::setCurrent(this); }
    ~FixedFontMetrics() override { SDMFontMetrics::setCurrent(nullptr); }
    FixedFontMetrics(const FixedFontMetrics&) = delete;
    FixedFontMetrics& operator=(const FixedFontMetrics&) = delete;

    bool hasFont(const String& name) const override { return !missing.count(name.utf8()); }
    double ascender(const SDMFont& font) const override { return 0.75 * font.size; }
    double descender(const SDMFont& font) const override { return -0.25 * font.size; }
    double xHeight(const SDMFont& font) const override { return 0.5 * font.size; }
    double lineHeight(const SDMFont& font) const override { return font.size; }
    double widthOfText(const SDMFont& font, const String& text) const override { return 0.5 * font.size * static_cast<double>(text.length()); }
    Rect boundingRectForGlyph(const SDMFont& font, uint16_t glyph) const override
    {
        if (flatGlyphs.count(glyph))
            return makeRect(0, 0, 0.5 * font.size, 0);
        return glyph ? makeRect(0, -0.25 * font.size, 0.5 * font.size, font.size) : Rect {};
    }
    Rect boundingRectForFont(const SDMFont& font) const override { return makeRect(0, -0.25 * font.size, 0.75 * font.size, 1.25 * font.size); }
    double axisHeight(const SDMFont& font) const override { return 0.2 * font.size; }

    std::set<std::string> missing;
    // Glyphs whose boxes have no height.
    std::set<uint16_t> flatGlyphs;
};

// Counts the modification and redraw notifications each part posts while the counter lives.
class PartNotificationCounter {
public:
    PartNotificationCounter()
    {
        NotificationCenter& center = NotificationCenter::defaultCenter();
        tokens_.push_back(center.observe(&SDMPartModifiedNotification, nullptr, [this](Notification& n) { ++modified[n.object().get()]; }));
        tokens_.push_back(center.observe(&SDMPartRedrawNotification, nullptr, [this](Notification& n) { ++redrawn[n.object().get()]; }));
    }
    int modifiedCount(const SDMPart& part) const { return countOf(modified, part); }
    int redrawCount(const SDMPart& part) const { return countOf(redrawn, part); }
    void clear()
    {
        modified.clear();
        redrawn.clear();
    }

    std::map<const Object*, int> modified;
    std::map<const Object*, int> redrawn;

private:
    static int countOf(const std::map<const Object*, int>& counts, const SDMPart& part)
    {
        auto found = counts.find(&part);
        return found == counts.end() ? 0 : found->second;
    }
    std::vector<ObserverToken> tokens_;
};

// A fixed-slot kind with two slots and an optional third, the "uplimit" slot. Its layout puts
// the slots side by side, each 10 units wide and 12 high.
class TestSlotPart : public SDMSchemePart {
    OBJECT_CLASS(TestSlotPart)
public:
    int16_t numberOfChildren(bool optionalSlotsPresent) const override { return optionalSlotsPresent ? 3 : 2; }
    std::string_view tag() const override { return "slots"; }
    std::vector<std::string_view> acceptedQualifiers() const override { return {"uplimit"}; }
    std::vector<std::string_view> qualifiers() const override { return {"uplimit"}; }
    std::optional<int32_t> indexForQualifier(std::string_view qualifier) const override
    {
        return qualifier == "uplimit" ? std::optional<int32_t>(2) : std::nullopt;
    }
    Size size() override
    {
        if (isSizeValid())
            return size_;
        rects_.clear();
        for (size_t index = 0; index < parts_.size(); ++index)
            rects_.push_back(make<SDMRectObject>(makeRect(10.0 * static_cast<double>(index), 0, 10, 12)));
        setSize(makeSize(10.0 * static_cast<double>(parts_.size()), 12));
        validateSize();
        return size_;
    }
};

inline DEFINE_CLASS(TestSlotPart, SDMSchemePart);

// The well-known identifier classes and operators seeded into a flat-file context in memory and
// handed to the shared operator manager, as a log-on does; the manager is left uninitialised
// again afterwards.
class OperatorTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tables = std::make_unique<SeededFormulaTables>();
        ASSERT_TRUE(tables->initialized);
        model = tables->model;
        context = tables->context;
        ASSERT_TRUE(SDMOperatorManager::sharedManager().isInitialized());
    }
    void TearDown() override { tables.reset(); }

    Ref<OVObject> identifierClassNamed(const char* name) const { return tables->identifierClassNamed(name); }
    Ref<MutableDictionary> identifierDictionary(std::initializer_list<std::pair<const char*, const char*>> identifiers = {}) const
    {
        return tables->identifierDictionary(identifiers);
    }

    std::unique_ptr<SeededFormulaTables> tables;
    Ref<OVModel> model;
    Ref<OVFlatFileEditingContext> context;
};

// A text part at the level, the characters typed in one by one from an active caret; the
// answer of each stroke is appended to `answers`.
inline Ref<SDMTextPart> typedTextPart(const std::u16string& typed, std::vector<bool>* answers = nullptr, int16_t level = 0)
{
    auto part = make<SDMTextPart>();
    part->setLevel(level);
    part->activateFromLeft(true, true);
    for (char16_t character : typed) {
        auto stroke = SDMStroke::strokeWithUnicode(character);
        const bool handled = part->handleStroke(*stroke);
        if (answers)
            answers->push_back(handled);
    }
    return part;
}

// Formula trees built in code: leaves of a kind, rows of parts, fixed-slot kinds with their slots
// filled in order.
inline Ref<SDMTextPart> formulaLeaf(const char* contents, int32_t kind)
{
    auto part = make<SDMTextPart>();
    part->setContents(*String::withUTF8(contents));
    part->setKind(kind);
    return part;
}
inline Ref<SDMTextPart> identifierLeaf(const char* contents) { return formulaLeaf(contents, SDMPart::IdentifierKind); }
inline Ref<SDMTextPart> numberLeaf(const char* contents) { return formulaLeaf(contents, SDMPart::NumberKind); }
inline Ref<SDMTextPart> operatorLeaf(const char* contents) { return formulaLeaf(contents, SDMPart::OperatorKind); }

inline Ref<SDMExpressionPart> rowWith(const SDMPartList& parts)
{
    auto row = make<SDMExpressionPart>();
    row->setParts(parts);
    return row;
}

// Coefficients: values under identifier names.
inline Ref<Dictionary> coefficientsWith(std::initializer_list<std::pair<const char*, double>> values)
{
    auto dictionary = MutableDictionary::dictionary();
    for (const auto& [name, value] : values)
        dictionary->setObjectForKey(Number::numberWithDouble(value).get(), name);
    return dictionary;
}

template <class Kind>
Ref<Kind> kindWith(const std::vector<SDMPartList>& slots)
{
    return SDMSchemePart::createPart<Kind>(&slots);
}

inline std::string utf8Of(const Object* value) { return value ? descriptionOf(value)->utf8() : "nil"; }
