#pragma once

#include "Docuvane/Documents/SDMPlugInCarrier.h"
#include "Platform/Core/Notifications/NotificationName.h"

class Data;

// Posted by the graph window once it stored a new picture in the graph record (the object); user
// information "data", the PDF.
DECLARE_NOTIFICATION_NAME(SDMFunctionGraphPDFModifiedNotification);

// What a graph's attachment asks of the text view showing it when the picture changed.
class SDMFunctionGraphRelayoutProtocol {
public:
    virtual ~SDMFunctionGraphRelayoutProtocol() = default;
    virtual void relayoutFunctionGraph(SDMTextAttachment& attachment) = 0;
};

// The cell of a graph: its picture on white, or a white box outlined in grey while there is none
// (300 × 300). The picture is the PDF of the graph window's plot: the cell takes the page's size
// at once and rasterizes the page when it is first drawn or asked for.
class SDMFunctionGraph2DCell : public SDMPlugInCell {
    OBJECT_CLASS(SDMFunctionGraph2DCell)
public:
    SDMFunctionGraph2DCell();
    ~SDMFunctionGraph2DCell() override;

    // nil, or data that is no PDF with a page size, leaves the picture as it is (logged).
    void setPDFData(const Data* pdf);
    // The picture, rasterized now when it was not yet.
    Ref<Image> picture();
    void drawWithFrame(Rect frame, Object* controlView) override;

private:
    Ref<Data> pendingPDF_;
};

// A function graph (an `SDM_FunctionGraph2D` record among the section's text objects) standing in
// document text, written as "<functionGraph2D txobjectId=...></functionGraph2D>". It shows the
// record's last stored picture and follows SDMFunctionGraphPDFModifiedNotification of its record.
//
// Ownership: the carrier owns its cell and keeps its record; the observer is not retained.
class SDMFunctionGraph2DCarrier : public SDMFigureCarrier {
    OBJECT_CLASS(SDMFunctionGraph2DCarrier)
public:
    SDMFunctionGraph2DCarrier();
    ~SDMFunctionGraph2DCarrier() override;

    // The graph's carrier; with copy a new graph of the section holding the graph's values, its
    // own curve rows (sharing the formula records) and traces; without a graph and without copy
    // none. The figure gets the options "width=12cm" when it has none.
    static Ref<SDMFunctionGraph2DCarrier> carrierWithSection(OVObject& section, OVObject* graph, bool createCopy);

    OVObject* functionGraph() const { return figure(); }
    SDMFunctionGraph2DCell& cell() const { return *cell_; }
    Ref<Image> image() const override;
    Size imageSize() const override { return cell_->cellSize(); }

    // The record's new picture into the cell (when it has one), and the observer lays the
    // attachment out again.
    void handleFunctionGraphPDFModified(Notification* notification);

    std::string elementName() const override { return "functionGraph2D"; }
    const String* kindAttributeName() const override;
    std::vector<ElementAttribute> elementAttributes() const override;

private:
    Ref<SDMFunctionGraph2DCell> cell_;
};
