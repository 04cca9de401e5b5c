// Drops on the graph window as the desktop delivers them: formula records on its formula editor,
// colours on its curve and trace tables, from drags of this process and from elsewhere.
#include "Docuvane/Desktop/tests/FunctionGraphControllerTestSupport.h"

#include "Docuvane/Desktop/SDMDocumentTextView.h"
#include "Docuvane/FunctionGraphs/SDMFunctionGraphFormats.h"
#include "Platform/Gui/Pasteboard/Dragging.h"
#include "Platform/Gui/Private/QtDragging.h"
#include "Platform/Gui/tests/ViewPictureSupport.h"

#include <QColor>
#include <QMimeData>

namespace {

class FunctionGraphDropTest : public FunctionGraphControllerTest {
protected:
    // Drops the data on the point of the view, as the desktop delivers it to the window.
    bool drop(View& target, Point inView, const QMimeData& data)
    {
        View& content = *window->contentView();
        const Point inContent = content.convertPointFromView(target.convertPointToView(inView, nullptr), nullptr);
        const double y = content.isFlipped() ? inContent.y : content.bounds().size.height - inContent.y;
        const bool taken = deliverDrop(*window, inContent.x, y, &data, Qt::CopyAction | Qt::LinkAction | Qt::MoveAction) != Qt::IgnoreAction;
        endOfEvent();
        return taken;
    }
    static Point middleOfRow(const FormTableView& table, long row)
    {
        const Rect rect = table.rectOfRow(row);
        return {rect.midX(), rect.origin.y + rect.size.height / 2};
    }
    // A pasteboard holding one type, written by the function.
    static Ref<Pasteboard> pasteboardWith(const char* type, const std::function<void(Pasteboard&, const String&)>& write)
    {
        static int counter = 0;
        auto pasteboard = Pasteboard::pasteboardWithName(*text(("FunctionGraphDropTest" + std::to_string(++counter)).c_str()));
        pasteboard->declareTypes(*Array::withObjects({text(type)}), nullptr);
        write(*pasteboard, *text(type));
        return pasteboard;
    }
    // What a drag of this process carries (the plot its source).
    std::unique_ptr<PasteboardMimeData> draggedHere(Pasteboard& pasteboard) const
    {
        return std::make_unique<PasteboardMimeData>(pasteboard, view.get(), DragOperationEvery, QPoint(), QSize());
    }
    Ref<OVObject> formulaRecord(const char* mathml)
    {
        auto formula = newTextObjectOfSection(*section, "SDM_Formula");
        formula->takeValueForKey(text(mathml).get(), text("mathxml").get());
        return formula;
    }
    std::vector<OVObject*> formulasOfCurves() const
    {
        std::vector<OVObject*> formulas;
        for (const Ref<Object>& row : curveGroup->displayedObjects())
            formulas.push_back(as<OVObject>(nilForNull(as<OVObject>(row.get())->valueForKey(*text("formula"))).get()));
        return formulas;
    }
};

std::string colorStringOf(OVObject& row)
{
    auto* color = as<String>(nilForNull(row.valueForKey(*text("colorString"))).get());
    return color ? textOf(color) : "";
}

} // namespace

// A formula record dragged here (out of a document) and dropped on the editor becomes a curve,
// once; the same identity dragged from another program names nothing of ours and is refused.
TEST_F(FunctionGraphDropTest, AFormulaDroppedOnTheEditorBecomesACurve)
{
    auto line = curve(Linear, "y");
    open();
    auto parabola = formulaRecord("<apply><eq/><apply><ci>f</ci><ci>x</ci></apply><apply><power/><ci>x</ci><cn>2</cn></apply></apply>");
    context->saveChanges();
    curveGroup->selectObject(line.get());
    becomeKey();
    SDMDocumentTextView& editorView = editor->textView();
    SDMFormulaCarrier* edited = firstFormulaCarrier(controller->textStorage());
    ASSERT_NE(edited, nullptr) << "the editor shows the selected curve";
    ASSERT_EQ(edited->formula(), line->valueForKey(*text("formula")).get());
    // Right of the formula the editor shows: a drop beside it, not on it.
    const Point beside {editorView.bounds().size.width - 10, 8};
    const std::string shown = textOf(edited->mathml().get());
    const Ref<String> identity = parabola->objectID()->stringRepresentation();
    const char* type = "SDMFormulaPboardType";
    const unsigned long beeps = Application::beepCount();

    QMimeData foreign;
    foreign.setData(mimeTypeForPasteboardType(QString::fromLatin1(type)), QByteArray::fromStdString(identity->utf8()));
    EXPECT_FALSE(drop(editorView, beside, foreign)) << "another program's identity";
    EXPECT_EQ(curveGroup->displayedObjects().count(), 1u);

    auto formulaDrag = pasteboardWith(type, [&](Pasteboard& pasteboard, const String& name) { pasteboard.setString(*identity, name); });
    ASSERT_TRUE(drop(editorView, beside, *draggedHere(*formulaDrag)));
    EXPECT_EQ(formulasOfCurves(), (std::vector<OVObject*> {as<OVObject>(line->valueForKey(*text("formula")).get()), parabola.get()}));
    auto* added = as<OVObject>(curveGroup->displayedObjects().lastObject());
    EXPECT_EQ(textOf(added->valueForKey(*text("label")).get()), "f(x)");
    EXPECT_EQ(as<Number>(added->valueForKey(*text("draw")).get())->intValue(), 1);
    SDMFormulaCarrier* nowShown = firstFormulaCarrier(controller->textStorage());
    ASSERT_NE(nowShown, nullptr);
    EXPECT_EQ(nowShown->formula(), parabola.get()) << "the new curve selected, its formula in the editor";
    EXPECT_EQ(textOf(line->valueForKey(*text("formula.mathxml")).get()), shown) << "no substitution into the formula shown before";
    EXPECT_EQ(Application::beepCount(), beeps);

    ASSERT_TRUE(drop(editorView, beside, *draggedHere(*formulaDrag)));
    EXPECT_EQ(curveGroup->displayedObjects().count(), 2u) << "a curve shows the formula already";
}

// A colour dropped on a curve colours its row and its line; on a trace, the trace's row and dots;
// a colour chooser's drag (the desktop's colour text) counts as well as one of this process.
// Drops below the last row change nothing.
TEST_F(FunctionGraphDropTest, ColoursDroppedOnTheTablesColourCurvesAndTraces)
{
    tablesShown = true;
    auto line = curve(Proportional, "y");
    graph->takeValueForKey(text("k=1E0").get(), text("coefficientList").get());
    graph->takeValueForKey(dataForNumberArray(*Array::withObjects({Number::numberWithDouble(-0.5), Number::numberWithDouble(0.5)})).get(),
        text("absciassaValues").get());
    auto trace = insertRecord("SDM_FunctionGraph2DPointTrace");
    trace->takeValueForKey(dataForNumberArray(*Array::withObjects({Number::numberWithDouble(0.5), Number::numberWithDouble(-0.5)})).get(),
        text("ordinateValues").get());
    trace->takeValueForKey(Number::numberWithInt(1).get(), text("draw").get());
    trace->takeValueForKey(text("Measured").get(), text("label").get());
    graph->addObjectToBothSidesOfRelationshipWithKey(trace.get(), *text("pointTraces"));
    open();
    traceGroup->setObjectArray(Array::withObjects({trace}).get());
    controller->updateTraceArray();
    endOfEvent();
    ASSERT_EQ(curveTable->numberOfRows(), 1);
    ASSERT_EQ(traceTable->numberOfRows(), 1);
    auto countOf = [&](auto matches) { return Picture::of(*view).count(matches); };
    auto isBlue = [](Pixel pixel) { return pixel[0] < 60 && pixel[1] < 60 && pixel[2] > 200; };
    auto isGreen = [](Pixel pixel) { return pixel[0] < 60 && pixel[1] > 200 && pixel[2] < 60; };
    ASSERT_EQ(countOf(isBlue), 0u);

    // From the colour chooser: the desktop's text of blue, on the curve.
    QMimeData chosen;
    chosen.setColorData(QColor(0, 0, 255));
    EXPECT_FALSE(drop(*curveTable, middleOfRow(*curveTable, 1), chosen)) << "below the last row";
    EXPECT_EQ(colorStringOf(*line), "");
    ASSERT_TRUE(drop(*curveTable, middleOfRow(*curveTable, 0), chosen));
    EXPECT_EQ(colorStringOf(*line), "0.000000#0.000000#1.000000#1.000000");
    auto cellColour = [&](TableView* table, OVObject& row) {
        auto cell = make<TextFieldCell>();
        controller->tableViewWillDisplayCellForTableColumnObject(table, cell.get(), nullptr, &row);
        return pixelOf(*cell->textColor()->colorUsingColorSpaceName(*text("NSDeviceRGBColorSpace")));
    };
    EXPECT_EQ(cellColour(curveTable.get(), *line), (Pixel {0, 0, 255}));
    EXPECT_GT(countOf(isBlue), 50u) << "the line drawn in blue";

    // From this process: green, on the trace.
    Ref<Color> green = Color::colorWithDeviceRed(0, 1, 0, 1);
    auto colourDrag = pasteboardWith(PasteboardType::Color, [&](Pasteboard& pasteboard, const String&) { pasteboard.setColor(*green); });
    ASSERT_TRUE(drop(*traceTable, middleOfRow(*traceTable, 0), *draggedHere(*colourDrag)));
    EXPECT_EQ(colorStringOf(*trace), "0.000000#1.000000#0.000000#1.000000");
    EXPECT_EQ(colorStringOf(*line), "0.000000#0.000000#1.000000#1.000000") << "the curve keeps its colour";
    ASSERT_EQ(view->traceArray()->count(), 1u);
    auto* drawnTrace = as<Dictionary>(view->traceArray()->objectAtIndex(0));
    EXPECT_EQ(pixelOf(*as<Color>(drawnTrace->objectForKey("color"))), (Pixel {0, 255, 0}));
    EXPECT_EQ(cellColour(traceTable.get(), *trace), (Pixel {0, 255, 0}));
    EXPECT_GT(countOf(isGreen), 0u) << "the trace's dots in green";
}
