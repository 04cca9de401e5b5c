// The small dense matrices of the least-squares fits: values and their absence, sub-matrices and
// replaced columns, determinants by cofactors and by elimination, powers and the power sums over
// measurement records (dictionaries, and records of a database file).
#include "Docuvane/tests/MatrixTestSupport.h"

#include "Baserik/tests/StringTestSupport.h"
#include "Docuvane/FunctionGraphs/SDMDeterminants.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

// Serves on both sides of the tables: as a matrix entry it makes matrixOfRows skip the position,
// and as an expected result it equals the nullopt that determinantOf gives for nil.
const std::optional<double> absent;

// Keeps the points in the order given, which the index ranges in PowerSumsOverDictionaries rely
// on.
Ref<Array> measurements(std::initializer_list<std::pair<double, double>> points)
{
    auto records = make<MutableArray>();
    for (auto [key, value] : points)
        records->addObject(measurement(key, value).get());
    return records;
}

// Reads the sum without a nil check, so it suits only calls that answer a number or throw; an
// exception passes through to EXPECT_THROW.
double sumOf(uint32_t xPotenz, uint32_t yPotenz, const Array& records) { return SDMMatrix::sumWithXPotenz(xPotenz, yPotenz, records)->doubleValue(); }

} // namespace

TEST(MatrixAlgebra, DeterminantsOfTheSmallCasesAndTheirNilRules)
{
    struct Case {
        const char* what;
        MatrixRows rows;
        std::optional<double> determinant;
    };
    // The 4 × 4 value follows from the first row: 2 · 22 + 1 · 9 + 0 - 3 · 52 = -103. A wrong sign
    // on any of its non-zero terms changes the result. The row exchange case gives -2 · (3 · 5) =
    // -30, although its first entry is 0.
    const Case cases[] = {
        {"2 × 2", {{1, 2}, {3, 4}}, -2},
        {"2 × 2 transposed", {{1, 3}, {2, 4}}, -2},
        {"3 × 3 identity", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1},
        {"1 × 1", {{7}}, 7},
        {"3 × 3 with a row exchange", {{0, 2, 1}, {3, 0, 0}, {0, 0, 5}}, -30},
        {"a singular 3 × 3", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 0},
        {"4 × 4 of the expansion's signs", {{2, -1, 0, 3}, {1, 4, -2, 0}, {0, 5, 1, -1}, {3, 0, 2, 1}}, -103},
        {"2 × 3", {{1, 2, 3}, {4, 5, 6}}, absent},
        {"3 × 2", {{1, 2}, {3, 4}, {5, 6}}, absent},
        {"3 × 3 lacking an entry of the first row", {{1, absent, 0}, {0, 1, 0}, {0, 0, 1}}, absent},
        {"2 × 2 lacking an entry", {{1, 2}, {3, absent}}, absent},
        {"1 × 1 without its entry", {{absent}}, absent},
        {"empty", {}, 0},
    };
    // The comparison is exact, and a nil determinant equals only absent, so a result of 0 cannot
    // pass for a missing one.
    for (const Case& c : cases)
        EXPECT_EQ(determinantOf(*matrixOfRows(c.rows)), c.determinant) << c.what;

    // A 1 × 1 matrix answers its entry itself.
    auto single = make<SDMMatrix>();
    single->initWithColumns(1, 1);
    auto seven = Number::numberWithInt(7);
    single->setValue(seven.get(), 0, 0);
    EXPECT_EQ(single->determinate(), seven);
    // Rows without columns are no square.
    auto flat = make<SDMMatrix>();
    // The empty table entry has 0 columns and 0 rows and gives 0; here 0 columns meet 2 rows, and
    // the answer is nil.
    flat->initWithColumns(0, 2);
    EXPECT_EQ(flat->determinate(), nullptr);
}

TEST(MatrixAlgebra, AnAbsentEntryAnywhereGivesNoDeterminantByExpansionOrElimination)
{
    // The fixed seed repeats the same entries on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(114);
    std::uniform_int_distribution<int> entries(-9, 9);
    // The orders lie on both sides of LargestExpandedOrder, including the two next to the change,
    // so that the rule is checked for either way of computing.
    for (uint32_t order : {3u, 4u, SDMMatrix::LargestExpandedOrder, SDMMatrix::LargestExpandedOrder + 1, 9u}) {
        MatrixRows rows(order, std::vector<std::optional<double>>(order));
        for (auto& row : rows)
            for (auto& entry : row)
                entry = entries(random);
        // Tests that a value is present, not that it differs from 0. With the full matrix known to
        // have a determinant, a nil below can only come from the entry taken out.
        ASSERT_TRUE(determinantOf(*matrixOfRows(rows))) << order;
        for (uint32_t row = 0; row < order; ++row)
            for (uint32_t column = 0; column < order; ++column) {
                // Built anew for each position, so that exactly one entry is missing at a time;
                // order 9 alone makes 81 matrices.
                auto matrix = matrixOfRows(rows);
                matrix->setValue(nullptr, column, row);
                EXPECT_EQ(determinantOf(*matrix), absent) << "order " << order << ", column " << column << ", row " << row;
            }
    }
}

// The determinant of integer matrices by the determinate operation (elimination above order 6)
// against the expansion by cofactors, which is exact for them: within 1e-9 relative, and for
// singular matrices (a row the sum of two others) within 1e-9 of Hadamard's bound, the product
// of the row lengths, which bounds every determinant of the entries' size.
TEST(MatrixAlgebra, EliminationAgreesWithTheExpansionOnRandomIntegerMatrices)
{
    std::mt19937 random(1141);
    std::uniform_int_distribution<int> entries(-20, 20);
    for (uint32_t order : {7u, 9u}) {
        for (int trial = 0; trial < 6; ++trial) {
            // Trials 0 to 3 keep their random rows; trials 4 and 5 are made singular.
            const bool singular = trial >= 4;
            // Row by row in one vector: the entry at (column, row) is values[row * order +
            // column]. The determinant functions called directly take this form, while
            // determinantOf needs the nested rows built below.
            std::vector<double> values(order * order);
            for (double& value : values)
                value = entries(random);
            // The last row becomes the sum of rows 0 and 1. For order 7 it starts at index 42, and
            // values[42] = values[0] + values[7].
            if (singular)
                for (uint32_t column = 0; column < order; ++column)
                    values[(order - 1) * order + column] = values[column] + values[order + column];
            MatrixRows rows(order);
            // Collects the product of the row lengths, each the root of the row's sum of squares.
            // It gives the singular trials a scale for their rounding error, since a tolerance
            // relative to an expected 0 would allow none.
            double hadamard = 1;
            for (uint32_t row = 0; row < order; ++row) {
                double length = 0;
                for (uint32_t column = 0; column < order; ++column) {
                    rows[row].push_back(values[row * order + column]);
                    length += values[row * order + column] * values[row * order + column];
                }
                hadamard *= std::sqrt(length);
            }
            const double expanded = cofactorDeterminant(values, order);
            // Dereferencing needs a determinant: the matrix is square and each entry is set.
            const double eliminated = *determinantOf(*matrixOfRows(rows));
            const std::string what = "order " + std::to_string(order) + ", trial " + std::to_string(trial);
            if (singular) {
                EXPECT_EQ(expanded, 0) << what;
                EXPECT_LE(std::fabs(eliminated), 1e-9 * hadamard) << what << ": " << eliminated;
            } else {
                // The tolerance is a fraction of the expanded value, so a random matrix that
                // happened to be singular has to stop the test here.
                ASSERT_NE(expanded, 0) << what;
                EXPECT_LE(std::fabs(eliminated - expanded), 1e-9 * std::fabs(expanded)) << what << ": " << eliminated << " against " << expanded;
            }
            // Ties the function to the operation: at orders 7 and 9 both must give the same number
            // up to a few units in the last place.
            EXPECT_DOUBLE_EQ(eliminationDeterminant(values, order), eliminated) << what;
        }
    }
}

// Positions are given as column first, then row: in the first matrix (2, 0) holds 3 and (0, 1)
// holds 4.
TEST(MatrixAlgebra, ValuesAreStoredRemovedAndReadOnlyInsideTheMatrix)
{
    auto matrix = matrixOfRows({{1, 2, 3}, {4, 5, 6}});
    EXPECT_EQ(matrix->numberOfColumns(), 3u);
    EXPECT_EQ(matrix->numberOfRows(), 2u);
    EXPECT_EQ(matrix->valueForColumn(2, 0)->doubleValue(), 3);
    EXPECT_EQ(matrix->valueForColumn(0, 1)->doubleValue(), 4);
    // Setting nil removes the entry; the description below then shows it as <null>.
    matrix->setValue(nullptr, 1, 1);
    EXPECT_EQ(matrix->valueForColumn(1, 1), nullptr);
    // Outside the matrix nothing is stored and nothing read, nor does a value spill into the next row.
    matrix->setValue(Number::numberWithInt(9).get(), 3, 0);
    matrix->setValue(Number::numberWithInt(9).get(), 0, 2);
    EXPECT_EQ(matrix->valueForColumn(3, 0), nullptr);
    EXPECT_EQ(matrix->valueForColumn(0, 2), nullptr);
    // With three columns, column 3 of row 0 would fall on the flat index 0 · 3 + 3 = 3, the place
    // of column 0 in row 1. The 4 there shows that the column is checked by itself.
    EXPECT_EQ(matrix->valueForColumn(0, 1)->doubleValue(), 4);
    // The text starts with a line break; each row then writes a tab before each value and ends
    // with a line break. A matrix without rows leaves just the first break.
    EXPECT_EQ(utf8OrNil(matrix->description()), "\n\t1\t2\t3\n\t4\t<null>\t6\n");
    EXPECT_EQ(utf8OrNil(make<SDMMatrix>()->description()), "\n");

    // A copy is a matrix of its own.
    auto copied = as<SDMMatrix>(matrix->copy());
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, matrix);
    // Writing to the copy and then reading the original shows that they do not share their
    // entries; the removed entry is still absent in the copy.
    copied->setValue(Number::numberWithInt(0).get(), 0, 0);
    EXPECT_EQ(matrix->valueForColumn(0, 0)->doubleValue(), 1);
    EXPECT_EQ(utf8OrNil(copied->description()), "\n\t0\t2\t3\n\t4\t<null>\t6\n");
}

TEST(MatrixAlgebra, SubMatricesLeaveOutOneColumnAndOneRow)
{
    auto matrix = matrixOfRows({{1, 2, 3}, {4, 5, 6}, {7, absent, 9}});
    // Without column 1 and row 0, the rows 4 6 and 7 9 remain; the absent entry lies in the
    // dropped column.
    auto sub = matrix->subMatrixByExcludingColumn(1, 0);
    EXPECT_EQ(utf8OrNil(sub->description()), "\n\t4\t6\n\t7\t9\n");
    // Here the absent entry stays in the result and moves from (1, 2) to (0, 1), still absent.
    EXPECT_EQ(utf8OrNil(matrix->subMatrixByExcludingColumn(0, 1)->description()), "\n\t2\t3\n\t<null>\t9\n");
    EXPECT_EQ(utf8OrNil(matrix->subMatrixByExcludingColumn(2, 2)->description()), "\n\t1\t2\n\t4\t5\n");
    // Not square: columns and rows go separately.
    EXPECT_EQ(utf8OrNil(matrixOfRows({{1, 2, 3}, {4, 5, 6}})->subMatrixByExcludingColumn(2, 0)->description()), "\n\t4\t5\n");
    // Index 3 is the first one outside a 3 × 3 matrix. In an empty matrix even 0 is outside, so
    // there is no row or column that could be left out.
    EXPECT_THROW(matrix->subMatrixByExcludingColumn(3, 0), InvalidArgumentException);
    EXPECT_THROW(matrix->subMatrixByExcludingColumn(0, 3), InvalidArgumentException);
    EXPECT_THROW(make<SDMMatrix>()->subMatrixByExcludingColumn(0, 0), InvalidArgumentException);
}

TEST(MatrixAlgebra, ReplacingAColumnTakesTheVectorsValuesRowByRow)
{
    auto matrix = matrixOfRows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    // The vector is a matrix of one column. Its absent middle entry is carried over too and
    // removes the 5 instead of leaving it.
    auto vector = matrixOfRows({{10}, {absent}, {30}});
    EXPECT_EQ(utf8OrNil(matrix->matrixAfterReplacingColumn(1, *vector)->description()), "\n\t1\t10\t3\n\t4\t<null>\t6\n\t7\t30\t9\n");
    // The replacement goes into a new matrix, so several columns can be replaced in turn from the
    // same source.
    EXPECT_EQ(utf8OrNil(matrix->description()), "\n\t1\t2\t3\n\t4\t5\t6\n\t7\t8\t9\n");
    // A shorter vector leaves the rows below it absent; a column outside changes nothing.
    EXPECT_EQ(utf8OrNil(matrix->matrixAfterReplacingColumn(0, *matrixOfRows({{-1}}))->description()), "\n\t-1\t2\t3\n\t<null>\t5\t6\n\t<null>\t8\t9\n");
    EXPECT_EQ(utf8OrNil(matrix->matrixAfterReplacingColumn(3, *vector)->description()), "\n\t1\t2\t3\n\t4\t5\t6\n\t7\t8\t9\n");
}

TEST(MatrixAlgebra, PowersAndFactorsOfNumbers)
{
    auto three = Number::numberWithInt(3);
    EXPECT_EQ(SDMMatrix::poweredNumber(three.get(), 0)->doubleValue(), 1);
    // The exponent 1 hands back the number itself, while the computed power below is a
    // floating-point number even for an integer base.
    EXPECT_EQ(SDMMatrix::poweredNumber(three.get(), 1), three);
    EXPECT_EQ(SDMMatrix::poweredNumber(three.get(), 4)->doubleValue(), 81);
    EXPECT_TRUE(SDMMatrix::poweredNumber(three.get(), 4)->isFloatingPoint());
    EXPECT_EQ(SDMMatrix::poweredNumber(Number::numberWithDouble(-0.5).get(), 3)->doubleValue(), -0.125);
    EXPECT_EQ(SDMMatrix::poweredNumber(nullptr, 2), nullptr);

    EXPECT_EQ(SDMMatrix::poweredNumber(three.get(), 1, 2.5)->doubleValue(), 7.5);
    // The factor multiplies the finished power: -2 · 3² = -18, not (-2 · 3)² = 36. With exponent 0
    // only the factor remains.
    EXPECT_EQ(SDMMatrix::poweredNumber(three.get(), 2, -2)->doubleValue(), -18);
    EXPECT_EQ(SDMMatrix::poweredNumber(three.get(), 0, 4)->doubleValue(), 4);
    EXPECT_EQ(SDMMatrix::poweredNumber(nullptr, 2, 2), nullptr);

    EXPECT_EQ(SDMMatrix::factoredNumber(three.get(), 0.5f)->doubleValue(), 1.5);
    // The expected value is written as the same product because 0.1 * 3 in doubles is not exactly
    // 0.3, and the comparison is exact.
    EXPECT_EQ(SDMMatrix::factoredNumber(Number::numberWithDouble(0.1).get(), 3)->doubleValue(), 0.1 * 3);
    EXPECT_EQ(SDMMatrix::factoredNumber(nullptr, 2), nullptr);
}

TEST(MatrixAlgebra, PowerSumsOverDictionaries)
{
    auto records = measurements({{1, 2}, {2, 3}});
    // The sum of key² · value: 1 · 2 + 4 · 3 = 14. With both exponents 0 each record adds 1, which
    // counts the records.
    EXPECT_EQ(sumOf(2, 1, *records), 14);
    EXPECT_EQ(sumOf(0, 0, *records), 2);
    EXPECT_EQ(sumOf(1, 2, *records), 1 * 4 + 2 * 9);
    EXPECT_EQ(sumOf(3, 0, *Array::array()), 0);
    EXPECT_TRUE(SDMMatrix::sumWithXPotenz(0, 0, *Array::array())->isFloatingPoint());

    auto five = measurements({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, -1}});
    // The last two arguments are the first and last index, both included: 1 to 3 takes the keys 2,
    // 3 and 4, and 4 to 4 just the record 5 · -1.
    EXPECT_EQ(SDMMatrix::sumWithXPotenz(1, 1, *five, 1, 3)->doubleValue(), 2 + 3 + 4);
    EXPECT_EQ(SDMMatrix::sumWithXPotenz(1, 1, *five, 4, 4)->doubleValue(), -5);
    EXPECT_EQ(SDMMatrix::sumWithXPotenz(1, 1, *five, 3, 2)->doubleValue(), 0);
    // A last index before the first means an empty range with sum 0, even where the indexes lie
    // outside the array. Only a range that is not empty throws for reaching outside.
    EXPECT_EQ(SDMMatrix::sumWithXPotenz(1, 1, *five, 7, -3)->doubleValue(), 0);
    EXPECT_THROW(SDMMatrix::sumWithXPotenz(1, 1, *five, 3, 5), RangeException);
    EXPECT_THROW(SDMMatrix::sumWithXPotenz(1, 1, *five, -1, 2), RangeException);
    // A record without a value counts it as 0.
    auto partial = make<MutableArray>();
    partial->addObject(measurement(2, 3).get());
    auto keyOnly = make<MutableDictionary>();
    keyOnly->setObjectForKey(Number::numberWithInt(4).get(), *text("key"));
    partial->addObject(keyOnly.get());
    EXPECT_EQ(sumOf(1, 1, *partial), 6);
    // The value's power 0 is 1 even for the missing value, so the second record adds its key: 2 +
    // 4 = 6. In the sum above it adds 4 · 0, and 2 · 3 = 6 remains.
    EXPECT_EQ(sumOf(1, 0, *partial), 6);
    auto strange = Array::withObjects({text("1 2")});
    EXPECT_THROW(sumOf(1, 1, *strange), InvalidArgumentException);
}

namespace {

// Measurement records "SDM_FunctionGraph2DKeyValuePair" (key, value) on a database file.
class MeasurementRecordsTest : public DatabaseContextTest {
protected:
    // Adds the record entity to the article model. Its attributes have the same names as the keys
    // of measurement(), so one sum can read records and dictionaries alike.
    Ref<OVModel> makeModel() override
    {
        auto model = articleModel();
        auto pair = tableEntity(*model, "SDM_FunctionGraph2DKeyValuePair", "SDM_FUNCTIONGRAPH2DKEYVALUEPAIR", "txobjectId");
        typedAttribute(*pair, "key", "Float");
        typedAttribute(*pair, "value", "Float");
        return model;
    }
};

} // namespace

TEST_F(MeasurementRecordsTest, PowerSumsOverRecordsOfADatabaseFile)
{
    runSQL(*file, "INSERT INTO SDM_FUNCTIONGRAPH2DKEYVALUEPAIR (TXOBJECTID, KEY, VALUE) VALUES (1, 1.5, 2), (2, -2, 0.25), (3, 0.5, 4);");
    auto records = fetch("SDM_FunctionGraph2DKeyValuePair");
    ASSERT_EQ(records->count(), 3u);
    EXPECT_EQ(sumOf(0, 0, *records), 3);
    // 4.5 + 1 + 1 = 6.5. These numbers are exact in binary, so the sum does not depend on the
    // order in which the records are fetched.
    EXPECT_EQ(sumOf(2, 1, *records), 2.25 * 2 + 4 * 0.25 + 0.25 * 4);
    // Records and dictionaries mix.
    auto mixed = make<MutableArray>();
    mixed->addObject(records->objectAtIndex(0));
    mixed->addObject(measurement(3, -1).get());
    // Expects the record with key 1.5 at index 0 of the fetch; the sum is then 3 - 3 = 0.
    EXPECT_EQ(sumOf(1, 1, *mixed), 1.5 * 2 - 3);
}
