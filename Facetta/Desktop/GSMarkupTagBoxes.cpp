/*
 * Builds the layout containers from their tags in two steps. platformObjectInit applies the
 * attributes to the container, and platformObjectAfterInit then gives it the children's views, in
 * markup order where it takes several. On the way a label's view is passed to the child that
 * follows it: registerChildViews finds the pair and handOverLabel sends the message, which the
 * grid and grid row tags answer by passing it further in.
 */
#include "Facetta/Desktop/GSMarkupTagBoxes.h"

#include "Baserik/Logging/SRLog.h"
#include "Facetta/LayoutViews/GSBox.h"
#include "Facetta/LayoutViews/GSBoxView.h"
#include "Facetta/LayoutViews/GSGridViews.h"
#include "Facetta/LayoutViews/GSSpace.h"
#include "Facetta/Markup/GSMarkupMessaging.h"
#include "Facetta/Markup/GSMarkupTagTable.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Containers/TabView.h"

DEFINE_CLASS(GSMarkupTagHBox, GSMarkupTagView, );
DEFINE_CLASS(GSMarkupTagVBox, GSMarkupTagView, );
DEFINE_CLASS(GSMarkupTagGrid, GSMarkupTagObject,
    c.method("setPreceedingLabelField:", &GSMarkupTagGrid::setPreceedingLabelField););
DEFINE_CLASS(GSMarkupTagGridRow, GSMarkupTagObject,
    c.method("setPreceedingLabelField:", &GSMarkupTagGridRow::setPreceedingLabelField););
DEFINE_CLASS(GSMarkupTagBox, GSMarkupTagView, );
DEFINE_CLASS(GSMarkupTagSpace, GSMarkupTagObject, );

namespace {

bool isLabelTag(const GSMarkupTagObject& tag)
{
    return tag.kind() == objectTagKind(u"label");
}

// Sends "setPreceedingLabelField:" with the label when the receiver takes it.
void handOverLabel(Object* receiver, Object* label)
{
    sendIfAnswered(receiver, Selector::existing("setPreceedingLabelField:"), {Ref<Object>(label)});
}

// Who learns the label a child follows: nobody, the child's view, or its tag and its view.
enum class LabelTakers { Nobody, View, TagAndView };

// Registers every child's view with the box in order; `skip` leaves a view out.
void registerChildViews(GSMarkupTagObject& tag, GSBoxView& box, LabelTakers takers, bool (*skip)(View&) = nullptr)
{
    // Only the direct neighbour counts: of a label and two fields, the first field gets the label
    // and the second does not, as its previous child is a field.
    GSMarkupTagObject* previous = nullptr;
    for (const auto& child : tag.tagObjects()) {
        auto* view = as<View>(child->platformObject());
        // A child without a view, or with one left out, is not registered and gets no label.
        if (view && !(skip && skip(*view))) {
            box.registerTagObject(child.get(), *view);
            if (takers != LabelTakers::Nobody && previous && isLabelTag(*previous)) {
                // The tag is told as well because a nested grid passes the label on through its
                // tag: the grid tag tells its row tags, and each row tag tells the view of its
                // first cell.
                if (takers == LabelTakers::TagAndView)
                    handOverLabel(child.get(), previous->platformObject());
                handOverLabel(view, previous->platformObject());
            }
        }
        // Moves on for unregistered children too, so one standing between a label and a field
        // parts the pair.
        previous = child.get();
    }
}

bool isTabViewWithoutPages(View& view)
{
    auto* tabView = as<TabView>(&view);
    // Views of other classes and tab views with at least one page answer false and are kept.
    if (!tabView || tabView->numberOfTabViewItems() > 0)
        return false;
    SRLog("Skipping %@ platformObject since no viewInfos found", &view);
    return true;
}

void applyProportional(const GSMarkupTagObject& tag)
{
    // A missing attribute counts like no, so the box is then set to not proportional.
    if (auto* box = as<GSBoxView>(tag.existingPlatformObject()))
        box->setProportional(tag.boolValueForAttribute("proportional") == GSMarkupFlag::Yes);
}

} // namespace

const Class* GSMarkupTagHBox::defaultPlatformObjectClass() const { return &GSHBox::staticClass(); }

void GSMarkupTagHBox::platformObjectInit()
{
    // The base class goes first; applyProportional then works on the object that exists and does
    // nothing without one.
    GSMarkupTagView::platformObjectInit();
    applyProportional(*this);
}

void GSMarkupTagHBox::platformObjectAfterInit()
{
    // Just the child's view is offered the label here, so a grid tag inside an hbox does not pass
    // it on to its rows.
    if (auto* box = as<GSBoxView>(existingPlatformObject()))
        registerChildViews(*this, *box, LabelTakers::View);
}

const Class* GSMarkupTagVBox::defaultPlatformObjectClass() const { return &GSVBox::staticClass(); }

void GSMarkupTagVBox::platformObjectInit()
{
    GSMarkupTagView::platformObjectInit();
    applyProportional(*this);
}

void GSMarkupTagVBox::platformObjectAfterInit()
{
    // In a vbox no child learns of a label above it.
    if (auto* box = as<GSBoxView>(existingPlatformObject()))
        registerChildViews(*this, *box, LabelTakers::Nobody, &isTabViewWithoutPages);
}

const Class* GSMarkupTagGrid::defaultPlatformObjectClass() const { return &GSGrid::staticClass(); }

void GSMarkupTagGrid::setPreceedingLabelField(Object* label)
{
    // Each row tag gets the same label, so the first cell of every row may end up with it.
    for (const auto& child : tagObjects())
        handOverLabel(child.get(), label);
}

void GSMarkupTagGrid::platformObjectAfterInit()
{
    auto* grid = as<GSGrid>(existingPlatformObject());
    if (!grid)
        return;
    for (const auto& child : tagObjects()) {
        // The grid takes rows, not plain views, so a child whose object is no grid row is passed
        // over.
        if (auto* row = as<GSGridRow>(child->platformObject()))
            grid->registerTagObject(child.get(), *row);
    }
}

const Class* GSMarkupTagGridRow::defaultPlatformObjectClass() const { return &GSGridRow::staticClass(); }

void GSMarkupTagGridRow::setPreceedingLabelField(Object* label)
{
    // The check is needed because front() of an empty list is undefined.
    if (!tagObjects().empty())
        handOverLabel(tagObjects().front()->platformObject(), label);
}

void GSMarkupTagGridRow::platformObjectInit()
{
    GSMarkupTagObject::platformObjectInit();
    applyProportional(*this);
}

void GSMarkupTagGridRow::platformObjectAfterInit()
{
    if (auto* row = as<GSGridRow>(existingPlatformObject()))
        registerChildViews(*this, *row, LabelTakers::TagAndView);
}

const Class* GSMarkupTagBox::defaultPlatformObjectClass() const { return &GSBox::staticClass(); }

void GSMarkupTagBox::platformObjectInit()
{
    GSMarkupTagView::platformObjectInit();
    auto* box = as<GSBox>(existingPlatformObject());
    if (!box)
        return;
    box->setBoxType(BoxPrimary);
    box->setAutoresizesSubviews(true);
    // The box grows in both directions with the view that holds it.
    box->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    if (auto title = localizedStringValueForAttribute("title")) {
        box->setTitle(*title);
    } else {
        box->setTitle(*String::withUTF8(""));
        // Without a title the position is changed too, so that no room for one is shown.
        box->setTitlePosition(NoTitle);
    }
    // 0 draws no border, 1 a line.
    box->setBorderType(boolValueForAttribute("hasBorder") == GSMarkupFlag::No ? 0 : 1);
    // Without the attribute the box's own setting stays untouched, which differs from an explicit
    // no.
    if (auto resizable = setFlagValueForAttribute("resizable"))
        box->setResizable(*resizable);
}

void GSMarkupTagBox::platformObjectAfterInit()
{
    auto* box = as<GSBox>(existingPlatformObject());
    if (!box || tagObjects().empty())
        return;
    // Of three children only the third gives its view; the earlier ones are not registered with
    // the box.
    if (auto* client = as<View>(tagObjects().back()->platformObject()))
        box->setClientView(client);
}

const Class* GSMarkupTagSpace::defaultPlatformObjectClass() const { return &GSSpace::staticClass(); }

void GSMarkupTagSpace::platformObjectInit()
{
    GSMarkupTagObject::platformObjectInit();
    auto* space = as<GSSpace>(existingPlatformObject());
    if (!space)
        return;
    // Testing for the attribute first leaves an unset side at the space's own measure instead of
    // writing a number for it.
    if (valueForAttribute("width"))
        space->setWidth(static_cast<float>(doubleValueForAttribute("width")));
    if (valueForAttribute("height"))
        space->setHeight(static_cast<float>(doubleValueForAttribute("height")));
}
