/*
 * Feeds a container view from a display group and carries selection, deletion and drag data
 * between the two. The group is bound first and the connection made after, because connecting
 * already looks the group up. From then on the group's changes arrive in subjectChanged, while the
 * view calls back as its delegate and data source. View and group are looked up afresh by each
 * method that needs them, so either may be missing, and the transfer is then skipped.
 */
#include "Appterra/Desktop/Containers/FBContainerViewAssociation.h"

#include "Appterra/Desktop/Associations/FBObjectIDPasteboard.h"
#include "Appterra/Desktop/Containers/FBContainerView.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

DEFINE_CLASS(FBContainerViewAssociation, FBAssociation,
    c.adopts<FBContainerViewDataSourceProtocol>();
    c.adopts<FBContainerViewDelegate>();
    c.method("checkSelection", &FBContainerViewAssociation::checkSelection);
    c.method("setEditingContextEditable:", &FBContainerViewAssociation::setEditingContextEditable););

namespace {

constexpr uint32_t containerValuesChangedMask = 2;
constexpr uint32_t containerListChangedMask = 4;

const String& sourceAspect()
{
    return "source"_key;
}

} // namespace

const Array& FBContainerViewAssociation::aspects() const
{
    static const Ref<Array> list = aspectList({"source"});
    return *list;
}

FBContainerView* FBContainerViewAssociation::containerView() const
{
    return as<FBContainerView>(displayObject());
}

OVDisplayGroup* FBContainerViewAssociation::sourceGroup() const
{
    return displayGroupForAspect(sourceAspect());
}

void FBContainerViewAssociation::establishConnection()
{
    FBAssociation::establishConnection();
    if (FBContainerView* view = containerView()) {
        // Both links are set before checkSelection, so the view already has its delegate and data
        // source when the group's selection is changed there.
        view->setDelegate(this);
        view->setDataSource(this);
    }
    checkSelection();
}

void FBContainerViewAssociation::breakConnection()
{
    // Comes first because the base class's breakConnection can drop the last strong reference, the
    // view's own links being weak.
    keepAliveUntilEndOfEvent();
    if (FBContainerView* view = containerView()) {
        // A link is cleared just when it still points here, so an association that has since taken
        // over the view keeps its place.
        if (view->delegate() == this)
            view->setDelegate(nullptr);
        if (view->dataSource() == this)
            view->setDataSource(nullptr);
    }
    FBAssociation::breakConnection();
}

Ref<Array> FBContainerViewAssociation::containerItems()
{
    OVDisplayGroup* group = sourceGroup();
    // Hands out the group's own array, not a copy; the cast merely lets a Ref hold it, so
    // receivers must not change it.
    return group ? Ref<Array>(const_cast<Array*>(&group->displayedObjects())) : nullptr;
}

void FBContainerViewAssociation::checkSelection()
{
    FBContainerView* view = containerView();
    OVDisplayGroup* group = sourceGroup();
    if (view && group && !view->allowsEmptySelection() && group->numberOfSelectedObjects() == 0)
        group->selectObjectAtIndex(0);
}

void FBContainerViewAssociation::subjectChanged()
{
    FBContainerView* view = containerView();
    OVDisplayGroup* group = sourceGroup();
    if (!view || !group)
        return;
    Ref<FBContainerViewAssociation> kept(this);
    const uint32_t mask = notificationMaskForObject(group);
    // Three cases follow from the mask. With 2, the selection is checked, the view reloads and the
    // marks are set; with 4, the same happens without the check; with neither bit but a nonzero
    // mask, the check and the marks remain. A mask of 0 leaves the check alone.
    if (!(mask & containerListChangedMask))
        checkSelection();
    if (mask & (containerValuesChangedMask | containerListChangedMask))
        view->reloadData();
    // Must follow reloadData, since the item views made there have yet to be marked.
    if (mask != 0)
        view->setSelectionIndexes(*group->selectionIndexes());
}

void FBContainerViewAssociation::containerViewSelectionDidChange(Notification*)
{
    FBContainerView* view = containerView();
    OVDisplayGroup* group = sourceGroup();
    if (!view || !group)
        return;
    // The group's change is the view's own.
    changeUnheard(*group, [&] { group->setSelectionIndexes(*view->selectionIndexes()); });
}

void FBContainerViewAssociation::deleteItems(Object*)
{
    FBContainerView* view = containerView();
    OVDisplayGroup* group = sourceGroup();
    if (!view || !group)
        return;
    if (!view->allowsDeletion()) {
        Application::beep();
        return;
    }
    Ref<FBContainerViewAssociation> kept(this);
    Ref<OVDisplayGroup> keptGroup(group);
    // The user's delete right holds whichever way the objects go, with an editing context or not.
    if (!group->checkDeletePrivilege())
        return;
    // The objects are deleted from their context before the group drops them, while
    // selectedObjects still lists them. With three selected, the third one's context receives each
    // OVObject among them; if the third is no OVObject or has no context, this step is skipped and
    // deleteSelection acts alone.
    OVDataSource* dataSource = group->dataSource();
    if (!(dataSource && dataSource->editingContext()) && editingContextEditable_) {
        Ref<Array> selected = group->selectedObjects();
        auto* last = selected->count() ? as<OVObject>(selected->elements().back().get()) : nullptr;
        if (OVEditingContext* context = last ? last->editingContext() : nullptr)
            for (const Ref<Object>& object : *selected)
                if (auto* business = as<OVObject>(object.get()))
                    context->deleteObject(*business);
    }
    group->deleteSelection();
}

bool FBContainerViewAssociation::isDeleteEnabled()
{
    OVDisplayGroup* group = sourceGroup();
    return group && group->isDeleteEnabled();
}

Ref<Array> FBContainerViewAssociation::pboardTypes()
{
    return Array::withObjects({String::withUTF8(OVObjectIDPboardType)});
}

void FBContainerViewAssociation::pasteboardProvideDataForType(Pasteboard* pasteboard, String* type)
{
    OVDisplayGroup* group = sourceGroup();
    // Another type, or an empty selection below, leaves the pasteboard as it was.
    if (!pasteboard || !type || !group || type->utf8() != OVObjectIDPboardType)
        return;
    Ref<Array> selected = group->selectedObjects();
    if (selected->count() == 0)
        return;
    pasteboard->setData(archivedObjectIDsOfObjects(*selected).get(), *type);
}

void bindToDisplayGroup(FBContainerView& view, OVDisplayGroup* displayGroup, bool)
{
    auto association = FBAssociation::associationWithObject<FBContainerViewAssociation>(&view);
    association->bindAspect(&sourceAspect(), displayGroup, nullptr);
    // Once connected, the association outlives the local reference, because the observer center
    // holds it.
    association->establishConnection();
    OVObserverCenter::notifyObserversObjectWillChange(displayGroup);
}

void destroyAssociations(FBContainerView& view)
{
    // The temporary Ref keeps the association alive through the call that gives up its other
    // owner; a delegate of another class is left connected.
    if (auto* association = as<FBContainerViewAssociation>(view.delegate()))
        Ref<FBContainerViewAssociation>(association)->breakConnection();
}
