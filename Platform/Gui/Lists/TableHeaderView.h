#pragma once

#include "Platform/Gui/Views/View.h"

class TableView;

// The titles above a table's columns, scrolled sideways with it. A click on a title reaches the
// table (and its delegate); dragging a title moves its column when the table allows it, dragging
// the edge after a title resizes a column the user may resize.
//
// Ownership: the table owns its header view; the header's table is a back link.
class TableHeaderView : public View {
    OBJECT_CLASS(TableHeaderView)
public:
    static constexpr double Height = 17;

    TableHeaderView();
    explicit TableHeaderView(Rect frame);
    ~TableHeaderView() override;

    TableView* tableView() const;
    void setTableView(TableView* tableView);
    long columnAtPoint(Point point) const;
    Rect headerRectOfColumn(long column) const;

    bool isFlipped() const override { return true; }
    void mouseDown(Event* event) override;
    void drawRect(const Rect& dirtyRect) override;

private:
    // The column whose right edge lies under the point (a resize grip), -1 when none.
    long columnEdgeAtPoint(Point point) const;
    void trackResize(long column, Point start);
    void trackClickOrMove(long column, Point start);

    WeakRef<TableView> tableView_;
};
