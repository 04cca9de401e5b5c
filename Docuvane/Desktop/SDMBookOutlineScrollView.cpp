/*
 * Builds the outline with its one column in the frame constructor, to which the default
 * constructor delegates with an empty frame, and hands it to the scroll view as document view.
 */
#include "Docuvane/Desktop/SDMBookOutlineScrollView.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Lists/OutlineView.h"
#include "Platform/Gui/Lists/TableColumn.h"

DEFINE_CLASS(SDMBookOutlineScrollView, ScrollView, );

SDMBookOutlineScrollView::SDMBookOutlineScrollView() : SDMBookOutlineScrollView(Rect {}) {}

SDMBookOutlineScrollView::SDMBookOutlineScrollView(Rect frame) : ScrollView(frame)
{
    setHasVerticalScroller(true);
    setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    outlineView_ = make<OutlineView>(Rect {Point {}, contentSize()});
    outlineView_->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    auto column = make<TableColumn>("title"_s.get());
    // Chapters are renamed through the controller, not by typing into a cell.
    column->setEditable(false);
    column->setWidth(contentSize().width);
    outlineView_->addTableColumn(*column);
    outlineView_->setHeaderView(nullptr);
    setDocumentView(outlineView_.get());
}

SDMBookOutlineScrollView::~SDMBookOutlineScrollView() = default;
