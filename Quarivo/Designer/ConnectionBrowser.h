#pragma once

#include "Facetta/Browser/GSBrowser.h"
#include "Facetta/Browser/GSBrowserMatrix.h"
#include "Facetta/Tables/GSTableView.h"

#include <map>

class Image;

// A browser that shows a view of its own (a pop-up, a combo box) on a column's title instead of the
// title. Owns its header views.
class HeaderBrowser : public GSBrowser {
    OBJECT_CLASS(HeaderBrowser)
public:
    using GSBrowser::GSBrowser;
    ~HeaderBrowser() override;

    // nil removes the column's header view.
    void setHeaderViewForColumn(View* view, long column);
    View* headerViewForColumn(long column) const;
    // Reloads from column 0 and selects the previous path again as far as it still exists.
    void refresh();
    // Places the column's header view on the title's rectangle; the plain title without one.
    void drawTitleOfColumn(long column, const Rect& rect) override;
    void setFrame(Rect frame) override;
    bool acceptsFirstResponder() override { return true; }

private:
    void placeHeaderView(View& view, const Rect& rect);

    std::map<long, Ref<View>> headerViewDic_;
    // The header view placed at each title's x position.
    std::map<long, WeakRef<View>> subviewViewDic_;
};

// A cell of the connections browser: text, and on request the relationship arrow at the left
// (or only the text shifted past its place) and the ball of a connection at the right.
class ConnectionBrowserCell : public BrowserCell {
    OBJECT_CLASS(ConnectionBrowserCell)
public:
    ConnectionBrowserCell();
    ~ConnectionBrowserCell() override;
    // A new text cell with the empty string.
    static Ref<ConnectionBrowserCell> cell();

    bool hasArrow() const { return hasArrow_; }
    void setArrow(bool flag) { hasArrow_ = flag; }
    bool hasBall() const { return hasBall_; }
    void setBall(bool flag) { hasBall_ = flag; }
    bool shiftsText() const { return shiftText_; }
    void shiftText(bool flag) { shiftText_ = flag; }

    // The arrow, text and ball rectangles for the cell's frame.
    void layoutCell(const Rect& frame);
    Rect arrowRect() const { return arrowRect_; }
    void drawWithFrame(const Rect& frame, View& view) override;

    static Image* arrowImage();
    static Image* ballImage();

protected:
    Ref<Cell> emptyCopy() const override { return make<ConnectionBrowserCell>(); }

private:
    bool hasArrow_ = false;
    bool shiftText_ = false;
    bool hasBall_ = false;
    Rect arrowRect_ {};
    Rect textRect_ {};
    Rect ballRect_ {};
};

// What the connections browser tells its delegate beyond filling its columns.
class ConnectionBrowserDelegate {
public:
    virtual ~ConnectionBrowserDelegate() = default;
    // A click on the relationship arrow of the cell titled `name`, before its single-click action.
    virtual void browserArrowClicked(Browser* browser, String* name) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("browserArrowClicked:name:", &ConnectionBrowserDelegate::browserArrowClicked);
    }
};

// The two-column browser of the connections page: ConnectionBrowserCell cells, titles 26 points
// high (the kind pop-up and the path combo box stand there).
class ConnectionBrowser : public HeaderBrowser {
    OBJECT_CLASS(ConnectionBrowser)
public:
    ConnectionBrowser();
    explicit ConnectionBrowser(Rect frame);
    ~ConnectionBrowser() override;
};

// The column matrix of the connections browser: a click on a cell's arrow follows it first.
class ConnectionBrowserMatrix : public GSBrowserMatrix {
    OBJECT_CLASS(ConnectionBrowserMatrix)
public:
    using GSBrowserMatrix::GSBrowserMatrix;
    ~ConnectionBrowserMatrix() override;
    void mouseDown(Event* event) override;
};

// What the connections table tells its delegate after every click.
class ConnectionTableViewDelegate {
public:
    virtual ~ConnectionTableViewDelegate() = default;
    virtual void populateSelectionFromTableViewToBrowser() {}
    virtual void updateBrowserPath() {}
    virtual void createRubberband() {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("populateSelectionFromTableViewToBrowser", &ConnectionTableViewDelegate::populateSelectionFromTableViewToBrowser);
        c.method("updateBrowserPath", &ConnectionTableViewDelegate::updateBrowserPath);
        c.method("createRubberband", &ConnectionTableViewDelegate::createRubberband);
    }
};

// The table of a component's connections: after each click its delegate shows the clicked
// connection in the browser and on the form.
class ConnectionTableView : public GSTableView {
    OBJECT_CLASS(ConnectionTableView)
public:
    using GSTableView::GSTableView;
    ~ConnectionTableView() override;
    bool acceptsFirstMouse(Event*) override { return true; }
    void mouseDown(Event* event) override;
};
