#pragma once

#include "Docuvane/Formulas/Parts/SDMSchemePart.h"

#include <map>
#include <optional>
#include <vector>

class SDMFencer;

// Distances between the middle lines of stacked rows: entry 0 from the top edge to the first
// row's middle line, entry i from row i − 1's middle line to row i's, the last from the last
// row's middle line to the bottom edge.
using SDMSublines = std::vector<float>;
// Sublines by the number of rows they are meant for.
using SDMSuggestedSublines = std::map<size_t, SDMSublines>;
// The entry for that many rows, or none.
std::optional<SDMSublines> sublinesForRows(const SDMSuggestedSublines& suggested, size_t rows);
// Whether the notification comes from a part whose size became invalid: kept sublines no longer
// fit.
bool isPostedByResizedPart(Notification& notification);

// Rows stacked vertically and centred, aligned with neighbours on their middle. The distances
// between the rows' middle lines are kept until a row's size changes, and can be imposed from
// outside so that rows of neighbouring stacks line up. Rows are added by initWithNumberOfRows.
class SDMStackPart : public SDMSchemePart {
    OBJECT_CLASS(SDMStackPart)
public:
    // The kind's own construction, with no rows, then that many empty rows.
    void initWithNumberOfRows(size_t rows);

    float middleline() override;
    bool hasAscender() override { return false; }

    // The rows 0.2 × the font size apart, edge to edge.
    SDMSuggestedSublines suggestedVectorSublines();
    // Takes the sublines for the current number of rows (none when the entry is missing, so the
    // next layout suggests its own) and invalidates the size.
    void useVectorSublines(const SDMSuggestedSublines& suggested);
    const std::optional<SDMSublines>& sublines() const noexcept { return sublines_; }
    // A row whose size became invalid drops the sublines.
    void handleNotification(Notification& notification) override;

    Size size() override;

protected:
    // The rows placed by the sublines; a stack without rows takes the size of an empty row.
    Size layOutRows();

private:
    std::optional<SDMSublines> sublines_;
};

// A column vector in round parentheses; 2, 3 and 4 rows are the standard vector classes.
class SDMVectorPart : public SDMStackPart {
    OBJECT_CLASS(SDMVectorPart)
public:
    SDMVectorPart();
    ~SDMVectorPart() override;

    SDMFencer* fencer();
    Size size() override;
    Ref<String> identifierClassName() override;
    void setIdentifierClassesWithIdentifierDic(Dictionary* identifierDic) override;
    Ref<String> latexRepresentation() override;
    // "<vector>" around the rows' MathML.
    Ref<String> mathmlWithSuppressApplyForOperator(OVObject* suppressedOperator) override;

private:
    Ref<SDMFencer> fencer_;
};

// The binomial coefficient: n over k in parentheses, a scalar.
class SDMNOverKPart : public SDMVectorPart {
    OBJECT_CLASS(SDMNOverKPart)
public:
    // Two rows.
    void init() override { initWithNumberOfRows(2); }
    std::string_view tag() const override { return "binom"; }
    // An application of "binom" to both rows, not a vector.
    Ref<String> mathmlWithSuppressApplyForOperator(OVObject* suppressedOperator) override
    {
        return SDMSchemePart::mathmlWithSuppressApplyForOperator(suppressedOperator);
    }
    Ref<String> identifierClassName() override;
    void setIdentifierClassesWithIdentifierDic(Dictionary* identifierDic) override;
    Ref<String> latexRepresentation() override;
};
