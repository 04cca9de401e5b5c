/*
 * Joins pasteboards and views to Qt's clipboard and its drag and drop. Outgoing data is a
 * PasteboardMimeData, which reads its pasteboard when Qt asks; incoming foreign data is copied
 * into a new pasteboard by pasteboardFromMimeData. Both ways rely on the same pair of name
 * mappings, which must stay inverse to each other. handleDragEvent turns Qt's drag events into
 * calls on the view under the pointer, and one process-wide DragUnderWay carries destination, info
 * and last answer from event to event. View::dragImage starts a drag, and drops within the process
 * come back through that same handler.
 */
#include "Platform/Gui/Private/QtDragging.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Pasteboard/Dragging.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/Windows/WindowNative.h"

#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QDropEvent>
#include <QPixmap>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// Carries a private type name inside a MIME type: type X travels as this prefix followed by X, and
// cutting the prefix off gives X back.
const QString ownMimePrefix = QStringLiteral("application/x-tessarine-pasteboard;type=");

// One row of the two-way name table. Both lookups take the first match, so a name on either side
// must stand in one row only for the round trip to hold.
struct KnownType {
    const char* pasteboardType;
    const char* mimeType;
};

// File names are handled apart: a property list of paths, a URI list of file: URLs.
const KnownType knownTypes[] {
    {PasteboardType::String, "text/plain"},
    {PasteboardType::RTF, "text/rtf"},
    {PasteboardType::TIFF, "image/tiff"},
    {PasteboardType::PNG, "image/png"},
    {PasteboardType::PDF, "application/pdf"},
    {PasteboardType::URL, "text/x-moz-url"},
    {PasteboardType::Color, "application/x-color"},
};

const QString uriListMime = QStringLiteral("text/uri-list");

std::vector<QString>& typesSharedThroughClipboard()
{
    static std::vector<QString> types;
    return types;
}

Ref<String> qtTypeName(const QString& type)
{
    return stringFromQt(type);
}

// While this is empty, dragImage runs Qt's own drag loop; a step set here runs in its place.
SystemDragStep& systemDragStep()
{
    static SystemDragStep step;
    return step;
}

// The drag the pointer is over: its destination view and what it knows.
struct DragUnderWay {
    // Weak, because the view may go away between two events.
    WeakRef<View> destination;
    // Null means that no drag is known, and the next event then builds the info.
    Ref<DraggingInfo> info;
    // The destination's last answer, already narrowed to one operation; dropped() relies on it and
    // does not ask again.
    unsigned operation = DragOperationNone;
};

DragUnderWay& dragUnderWay()
{
    static DragUnderWay drag;
    return drag;
}

bool pasteboardHoldsType(Pasteboard& pasteboard, const std::vector<std::string>& types)
{
    Ref<Array> held = pasteboard.types();
    for (const Ref<Object>& type : *held) {
        if (std::find(types.begin(), types.end(), as<String>(type.get())->utf8()) != types.end())
            return true;
    }
    return false;
}

// The registered view under the point (window coordinates) that adopts the destination protocol
// for a type on the pasteboard.
View* destinationAt(Window& window, Point point, Pasteboard& pasteboard)
{
    View* content = window.contentView();
    // Starts at the deepest view hit and climbs, so a view that takes none of the types leaves the
    // drag to an enclosing one that does.
    for (View* view = content ? content->hitTest(point) : nullptr; view; view = view->superview()) {
        if (dynamic_cast<DraggingDestination*>(view) && pasteboardHoldsType(pasteboard, view->registeredDraggedTypes()))
            return view;
    }
    return nullptr;
}

// The one operation a drop carries out of those allowed: copy before link before move.
unsigned chosenOperation(unsigned answer)
{
    // Generic is tried before move, and private last. An answer of copy and move together gives
    // copy; an answer with no bits gives none.
    for (unsigned operation : {unsigned(DragOperationCopy), unsigned(DragOperationLink), unsigned(DragOperationGeneric),
             unsigned(DragOperationMove), unsigned(DragOperationPrivate)}) {
        if (answer & operation)
            return operation;
    }
    return DragOperationNone;
}

// Generic comes out as Qt's move action, since qtDropActionsForMask joins the two. An operation
// without a Qt counterpart gives IgnoreAction.
Qt::DropAction qtDropAction(unsigned operation)
{
    Qt::DropActions actions = qtDropActionsForMask(operation);
    if (actions & Qt::CopyAction)
        return Qt::CopyAction;
    if (actions & Qt::LinkAction)
        return Qt::LinkAction;
    if (actions & Qt::MoveAction)
        return Qt::MoveAction;
    return Qt::IgnoreAction;
}

Ref<DraggingInfo> infoForDrop(Window& window, const QMimeData* data, Qt::DropActions offered)
{
    // Mime data of this class means the drag began in this process: the destination then gets the
    // source's own pasteboard, the source object and the local mask, with nothing copied. Other
    // drags have no source, and their mask comes from the actions Qt offers.
    if (auto* own = dynamic_cast<const PasteboardMimeData*>(data))
        return make<DraggingInfo>(own->pasteboard(), own->source(), own->localMask(), &window);
    Ref<Pasteboard> pasteboard = data ? pasteboardFromMimeData(*data) : make<Pasteboard>(std::string(PasteboardName::Drag));
    return make<DraggingInfo>(*pasteboard, nullptr, maskForQtDropActions(offered), &window);
}

void updateLocations(Window& window, DraggingInfo& info, const QDropEvent& event)
{
    Point location = locationInWindow(window, event.position());
    Point image = location;
    if (auto* own = dynamic_cast<const PasteboardMimeData*>(event.mimeData())) {
        // Window y runs upwards while the hot spot counts down from the image's top, so the height
        // turns one into the other. With the pointer at (100, 200), an image 40 by 30 and hot spot
        // (10, 5), the image's bottom left is (90, 200 - 25) = (90, 175).
        image = makePoint(location.x - own->hotSpot().x(), location.y - (own->imageSize().height() - own->hotSpot().y()));
        info.setDraggedImageSize(makeSize(own->imageSize().width(), own->imageSize().height()));
    }
    info.setLocations(location, image);
}

unsigned askDestination(View& view, DraggingInfo& info, bool entered)
{
    auto* destination = dynamic_cast<DraggingDestination*>(&view);
    // Stays at none when the call ends in an exception, which then counts as a refusal.
    unsigned answer = DragOperationNone;
    Ref<View> keep(&view);
    runCatchingExceptions(view, entered ? "draggingEntered:" : "draggingUpdated:",
        [&] { answer = entered ? destination->draggingEntered(&info) : destination->draggingUpdated(&info); });
    // A destination can't choose what the source does not allow: copy and move answered against a
    // mask of move alone leaves move.
    return answer & info.draggingSourceOperationMask();
}

void leaveDestination(DragUnderWay& drag)
{
    // Held strongly while the view handles the exit. The state is reset afterwards in any case,
    // also when there was no view to tell.
    Ref<View> view(drag.destination.get());
    if (view && drag.info) {
        auto* destination = dynamic_cast<DraggingDestination*>(view.get());
        runCatchingExceptions(*view, "draggingExited:", [&] { destination->draggingExited(drag.info.get()); });
    }
    drag = DragUnderWay {};
}

void dragMoved(Window& window, QDragMoveEvent& event, bool entered)
{
    DragUnderWay& drag = dragUnderWay();
    // Enter starts a new info; a move builds one only when none is stored, as after a leave has
    // reset the state.
    if (entered || !drag.info)
        drag.info = infoForDrop(window, event.mimeData(), event.possibleActions());
    updateLocations(window, *drag.info, event);
    View* view = destinationAt(window, drag.info->draggingLocation(), *drag.info->draggingPasteboard());
    bool changed = view != drag.destination.get();
    if (changed && drag.destination) {
        // leaveDestination clears the whole state, but the drag itself goes on over the next view,
        // so its info is saved and put back.
        Ref<DraggingInfo> info = drag.info;
        leaveDestination(drag);
        drag.info = info;
    }
    drag.destination = view;
    // A view different from the last one gets draggingEntered, the same one draggingUpdated. The
    // old view has already had its exit by now, so a destination never overlaps with the next.
    drag.operation = view ? chosenOperation(askDestination(*view, *drag.info, changed)) : DragOperationNone;
    if (drag.operation == DragOperationNone) {
        event.ignore();
        return;
    }
    event.setDropAction(qtDropAction(drag.operation));
    event.accept();
}

void dropped(Window& window, QDropEvent& event)
{
    DragUnderWay& drag = dragUnderWay();
    if (!drag.info)
        drag.info = infoForDrop(window, event.mimeData(), event.possibleActions());
    updateLocations(window, *drag.info, event);
    // The drop goes to the view found by the last move; the point is not hit-tested again.
    Ref<View> view(drag.destination.get());
    Ref<DraggingInfo> info = drag.info;
    unsigned operation = drag.operation;
    // Everything needed is in locals, so the shared state is emptied before any view code runs. A
    // handler that starts another drag or runs an event loop then meets no remains of this one.
    drag = DragUnderWay {};
    auto* destination = dynamic_cast<DraggingDestination*>(view.get());
    if (!destination) {
        event.ignore();
        return;
    }
    // Runs on every way out below, after the other calls, so draggingEnded comes last for a
    // refused, failed or completed drop alike.
    ScopeGuard ended([&] { runCatchingExceptions(*view, "draggingEnded:", [&] { destination->draggingEnded(info.get()); }); });
    if (operation == DragOperationNone) {
        // A refused drop ends the drag over the destination as leaving it does.
        runCatchingExceptions(*view, "draggingExited:", [&] { destination->draggingExited(info.get()); });
        event.ignore();
        return;
    }
    bool prepared = false;
    bool performed = false;
    runCatchingExceptions(*view, "prepareForDragOperation:", [&] { prepared = destination->prepareForDragOperation(info.get()); });
    // Each step depends on the one before: perform needs a true prepare, and conclude needs a true
    // perform. Both flags start false, so an exception stops the sequence and the drop is ignored.
    if (prepared)
        runCatchingExceptions(*view, "performDragOperation:", [&] { performed = destination->performDragOperation(info.get()); });
    if (!performed) {
        event.ignore();
        return;
    }
    runCatchingExceptions(*view, "concludeDragOperation:", [&] { destination->concludeDragOperation(info.get()); });
    event.setDropAction(qtDropAction(operation));
    event.accept();
}

} // namespace

PasteboardMimeData::PasteboardMimeData(Pasteboard& pasteboard, Object* source, unsigned localMask, QPoint hotSpot, QSize imageSize)
    : pasteboard_(&pasteboard)
    , source_(source)
    , localMask_(localMask)
    , hotSpot_(hotSpot)
    , imageSize_(imageSize)
{
}

PasteboardMimeData::~PasteboardMimeData() = default;

Object* PasteboardMimeData::source() const
{
    return source_.get();
}

// Read from the pasteboard at each call, so the list follows what is declared now. Listing types
// asks no owner for data.
QStringList PasteboardMimeData::formats() const
{
    QStringList formats;
    Ref<Array> types = pasteboard_->types();
    for (const Ref<Object>& type : *types) {
        QString name = qtString(as<String>(type.get()));
        if (onlyClipboardTypes_ && !travelsThroughClipboard(name))
            continue;
        QString mime = mimeTypeForPasteboardType(name);
        // Qt gets each MIME type once, even if several types map to the same one.
        if (!formats.contains(mime))
            formats.append(mime);
    }
    return formats;
}

bool PasteboardMimeData::hasFormat(const QString& mimeType) const
{
    // Goes through formats() so that the clipboard restriction applies here as well.
    return formats().contains(mimeType);
}

QVariant PasteboardMimeData::retrieveData(const QString& mimeType, QMetaType) const
{
    Ref<String> type = qtTypeName(pasteboardTypeForMimeType(mimeType));
    if (type->utf8() == PasteboardType::Filenames) {
        QList<QUrl> urls;
        // paths keeps the list alive through the loop. Elements that are not texts are skipped,
        // and data that is no array gives an empty list of URLs.
        if (Ref<Object> paths = pasteboard_->propertyListForType(*type); auto* list = as<Array>(paths.get())) {
            for (const Ref<Object>& path : *list) {
                if (auto* text = as<String>(path.get()))
                    urls.append(QUrl::fromLocalFile(qtString(text)));
            }
        }
        return QVariant::fromValue(urls);
    }
    // This is the point where a lazy owner is asked, so only formats somebody reads are made.
    Ref<Data> data = pasteboard_->dataForType(*type);
    if (!data)
        return {};
    // QByteArray copies the bytes, so the answer does not depend on the pasteboard's data
    // afterwards.
    return QByteArray(reinterpret_cast<const char*>(data->bytes()), static_cast<qsizetype>(data->length()));
}

// File names are tested first because the table has no row for them. Any type not known there gets
// the private prefix, so this never comes back empty.
QString mimeTypeForPasteboardType(const QString& type)
{
    if (type == QLatin1String(PasteboardType::Filenames))
        return uriListMime;
    for (const KnownType& known : knownTypes) {
        if (type == QLatin1String(known.pasteboardType))
            return QString::fromLatin1(known.mimeType);
    }
    return ownMimePrefix + type;
}

QString pasteboardTypeForMimeType(const QString& mimeType)
{
    if (mimeType == uriListMime)
        return QString::fromLatin1(PasteboardType::Filenames);
    for (const KnownType& known : knownTypes) {
        if (mimeType == QLatin1String(known.mimeType))
            return QString::fromLatin1(known.pasteboardType);
    }
    if (mimeType.startsWith(ownMimePrefix))
        return mimeType.mid(ownMimePrefix.size());
    // An empty name marks a format with no pasteboard type; pasteboardFromMimeData leaves such
    // formats out.
    return {};
}

// Applied in both directions: to the formats offered to the clipboard and to the types taken in
// from it. Drags are not restricted by it.
bool travelsThroughClipboard(const QString& pasteboardType)
{
    if (pasteboardType == QLatin1String(PasteboardType::Filenames))
        return true;
    for (const KnownType& known : knownTypes) {
        if (pasteboardType == QLatin1String(known.pasteboardType))
            return true;
    }
    const auto& shared = typesSharedThroughClipboard();
    return std::find(shared.begin(), shared.end(), pasteboardType) != shared.end();
}

void Pasteboard::shareTypeThroughClipboard(const String& type)
{
    QString name = qtString(type);
    // The test keeps the list free of repeats and of types that travel anyway.
    if (!travelsThroughClipboard(name))
        typesSharedThroughClipboard().push_back(name);
}

Ref<Pasteboard> pasteboardFromMimeData(const QMimeData& data, bool onlyClipboardTypes)
{
    // Not named as the general pasteboard, so declareTypes below does not offer the contents back
    // to the clipboard.
    auto pasteboard = make<Pasteboard>(std::string(PasteboardName::Drag));
    Array::Elements types;
    for (const QString& mime : data.formats()) {
        QString type = pasteboardTypeForMimeType(mime);
        if (!type.isEmpty() && (!onlyClipboardTypes || travelsThroughClipboard(type)))
            types.push_back(stringFromQt(type));
    }
    // Declared before any data is set, since setData refuses undeclared types. There is no owner,
    // because all data is copied in right below; types is not moved from, as the loop still reads
    // it.
    pasteboard->declareTypes(*Array::withElements(types), nullptr);
    for (const Ref<Object>& each : types) {
        // The cast holds because the loop above put only strings in.
        auto& type = static_cast<String&>(*each);
        if (type.utf8() != PasteboardType::Filenames) {
            QByteArray bytes = data.data(mimeTypeForPasteboardType(qtString(type)));
            pasteboard->setData(Data::withBytes(bytes.constData(), static_cast<size_t>(bytes.size())).get(), type);
            continue;
        }
        // Only local files become file names; other URLs are not paths.
        Array::Elements paths;
        for (const QUrl& url : data.urls()) {
            if (url.isLocalFile())
                paths.push_back(stringFromQt(url.toLocalFile()));
        }
        // Set even when no URL was local: the type is then present with an empty list.
        pasteboard->setPropertyList(Array::withElements(std::move(paths)).get(), type);
    }
    return pasteboard;
}

void offerToClipboard(Pasteboard& general)
{
    // Without a GUI application there is no clipboard to use, and the pasteboard works within the
    // process alone.
    if (!dynamic_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    auto* data = new PasteboardMimeData(general, nullptr, DragOperationEvery, {}, {});
    // Set before the hand-over, since Qt may ask for the formats as soon as it has the object. The
    // clipboard then owns it.
    data->setOnlyClipboardTypes(true);
    QGuiApplication::clipboard()->setMimeData(data);
}

void takeClipboardContents(Pasteboard& general)
{
    if (!dynamic_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // The clipboard tells of every change, our own offers included, which need no taking in.
    static bool changed = true;
    // Connected once, on the first call that finds a GUI application. As changed starts true, that
    // call also takes in what was on the clipboard before anyone watched it.
    [[maybe_unused]] static const auto watch = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [] { changed = true; });
    if (!changed)
        return;
    // Cleared before the clipboard is read, so a change signalled during the read is kept for the
    // next call.
    changed = false;
    // What another program put there replaces the contents, also when it is nothing this process
    // takes: the copy before it is gone from the clipboard.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Our own offer reads from the general pasteboard; taking it in would replace its entries by
    // copies of themselves and count a change that never was.
    if (dynamic_cast<const PasteboardMimeData*>(data))
        return;
    const QMimeData nothing;
    // Without mime data an empty one stands in, so the pasteboard is emptied and the change
    // counted like any other.
    general.takeContents(*pasteboardFromMimeData(data ? *data : nothing, true));
}

Qt::DropActions qtDropActionsForMask(unsigned mask)
{
    Qt::DropActions actions;
    if (mask & DragOperationCopy)
        actions |= Qt::CopyAction;
    if (mask & DragOperationLink)
        actions |= Qt::LinkAction;
    // Qt has no generic operation, so it travels as a move. Bits outside these four are dropped.
    if (mask & (DragOperationMove | DragOperationGeneric))
        actions |= Qt::MoveAction;
    return actions;
}

unsigned maskForQtDropActions(Qt::DropActions actions)
{
    unsigned mask = DragOperationNone;
    if (actions & Qt::CopyAction)
        mask |= DragOperationCopy;
    if (actions & Qt::LinkAction)
        mask |= DragOperationLink;
    if (actions & Qt::MoveAction)
        mask |= DragOperationMove | DragOperationGeneric;
    return mask;
}

void setSystemDragStep(SystemDragStep step)
{
    systemDragStep() = std::move(step);
}

// True means the event was a drag event and has been dealt with, not that the drag was accepted;
// acceptance is recorded in the event itself.
bool handleDragEvent(Window& window, QEvent& event)
{
    switch (event.type()) {
    case QEvent::DragEnter:
        // The cast fits because QDragEnterEvent derives from QDragMoveEvent.
        dragMoved(window, static_cast<QDragMoveEvent&>(event), true);
        return true;
    case QEvent::DragMove:
        dragMoved(window, static_cast<QDragMoveEvent&>(event), false);
        return true;
    case QEvent::DragLeave:
        leaveDestination(dragUnderWay());
        return true;
    case QEvent::Drop:
        dropped(window, static_cast<QDropEvent&>(event));
        return true;
    default:
        return false;
    }
}

void View::registerForDraggedTypes(const Array& types)
{
    for (const Ref<Object>& type : types) {
        auto* name = as<String>(type.get());
        if (name && std::find(draggedTypes_.begin(), draggedTypes_.end(), name->utf8()) == draggedTypes_.end())
            draggedTypes_.push_back(name->utf8());
    }
    // Qt sends drag events only to widgets that accept drops. Without a window just the types are
    // recorded.
    if (Window* window = this->window(); window && !draggedTypes_.empty())
        topLevelWidgetOfWindow(*window)->setAcceptDrops(true);
}

// Runs a whole drag and returns only when it has ended, with the one operation carried out, or
// none when it was cancelled or the view has no window.
unsigned View::dragImage(Image& image, Point at, Size offset, Event* event, Pasteboard& pasteboard, Object* source, bool slideBack)
{
    Window* window = this->window();
    if (!window)
        return DragOperationNone;
    // The drag runs an event loop in which other code may release the view or the source, so both
    // are held until the end.
    Ref<View> keep(this);
    Ref<Object> keepSource(source);
    auto* dragSource = dynamic_cast<DraggingSource*>(source);
    // The local mask travels inside the mime data to destinations in this process, while the other
    // one limits what Qt offers. A source without the protocol allows everything locally and only
    // copying elsewhere.
    unsigned localMask = dragSource ? dragSource->draggingSourceOperationMaskForLocal(true) : unsigned(DragOperationEvery);
    unsigned otherMask = dragSource ? dragSource->draggingSourceOperationMaskForLocal(false) : unsigned(DragOperationCopy);
    // The image's rectangle and the pointer in window coordinates; the hot spot counts from the
    // image's top left, as Qt's pixmaps do.
    Point bottomLeft = convertPointToView(at, nullptr);
    Size size = image.size();
    // Without an event the pointer is taken to be at the middle of the image.
    Point pointer = event ? event->locationInWindow() : makePoint(bottomLeft.x + size.width / 2, bottomLeft.y + size.height / 2);
    // With the image's bottom left at (100, 50), size 40 by 30 and the pointer at (110, 70), the
    // hot spot is (10, 50 + 30 - 70) = (10, 10). updateLocations reverses this to find the image
    // again.
    QPoint hotSpot(static_cast<int>(std::lround(pointer.x - bottomLeft.x)), static_cast<int>(std::lround(bottomLeft.y + size.height - pointer.y)));
    QSize imageSize(static_cast<int>(std::ceil(size.width)), static_cast<int>(std::ceil(size.height)));

    QWidget* top = topLevelWidgetOfWindow(*window);
    auto* drag = new QDrag(top);
    // The QDrag takes ownership of the mime data.
    drag->setMimeData(new PasteboardMimeData(pasteboard, source, localMask, hotSpot, imageSize));
    QPixmap pixmap;
    if (Ref<Data> tiff = image.TIFFRepresentation())
        pixmap.loadFromData(reinterpret_cast<const uchar*>(tiff->bytes()), static_cast<uint>(tiff->length()));
    if (pixmap.isNull()) {
        // Stands in when the image gives no usable TIFF. A pixmap without area would be null,
        // hence at least 1 by 1.
        pixmap = QPixmap(imageSize.expandedTo(QSize(1, 1)));
        pixmap.fill(Qt::transparent);
    }
    drag->setPixmap(pixmap);
    drag->setHotSpot(hotSpot);
    Qt::DropActions supported = qtDropActionsForMask(otherMask);
    Qt::DropAction action = systemDragStep() ? systemDragStep()(*drag, supported) : drag->exec(supported, Qt::CopyAction);
    // Deletion waits for the event loop, as Qt may still be using the object when the drag
    // returns.
    drag->deleteLater();
    // Qt's move stands for both move and generic, and the local mask picks what the source allows:
    // with copy and move allowed, a move action gives move.
    unsigned operation = action == Qt::IgnoreAction ? unsigned(DragOperationNone) : maskForQtDropActions(action) & localMask;
    if (dragSource) {
        // The source hears of the end in every case, with none for a cancelled drag.
        runCatchingExceptions(*keepSource, "draggedImage:endedAt:operation:",
            [&] { dragSource->draggedImageEndedAtOperation(&image, pointer, chosenOperation(operation)); });
    }
    return chosenOperation(operation);
}
