#pragma once

// The Qt side of drag and drop. Include only in .cpp files of Platform/Gui and its tests.

#include "Platform/Core/Runtime/Ref.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

#include <QMimeData>
#include <QPoint>
#include <QSize>
#include <Qt>

#include <functional>

class Object;
class QDrag;
class QEvent;
class Window;

// The data of a drag started here: the pasteboard (read lazily, through its owners), the source
// and its mask for this process, and the hot spot of the image (pixels from its top left).
class PasteboardMimeData : public QMimeData {
public:
    PasteboardMimeData(Pasteboard& pasteboard, Object* source, unsigned localMask, QPoint hotSpot, QSize imageSize);
    ~PasteboardMimeData() override;

    Pasteboard& pasteboard() const { return *pasteboard_; }
    Object* source() const;
    unsigned localMask() const { return localMask_; }
    QPoint hotSpot() const { return hotSpot_; }
    QSize imageSize() const { return imageSize_; }

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

    // Only the types other programs may read: for the desktop's clipboard.
    void setOnlyClipboardTypes(bool only) { onlyClipboardTypes_ = only; }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    Ref<Pasteboard> pasteboard_;
    WeakRef<Object> source_;
    unsigned localMask_;
    QPoint hotSpot_;
    QSize imageSize_;
    bool onlyClipboardTypes_ = false;
};

// The MIME type a pasteboard type travels as, and back: string, RTF, TIFF, PNG, file names
// (file: URLs in a URI list), URLs and colours have the desktop's types; any other type keeps its
// bytes under "application/x-tessarine-pasteboard;type=<name>".
QString mimeTypeForPasteboardType(const QString& type);
QString pasteboardTypeForMimeType(const QString& mimeType);
// The data of a drag from elsewhere as a pasteboard: file names only from file: URLs. With
// onlyClipboardTypes, the types other programs may put on the clipboard alone.
Ref<Pasteboard> pasteboardFromMimeData(const QMimeData& data, bool onlyClipboardTypes = false);
// Whether a pasteboard type travels through the desktop's clipboard: the desktop's own types and
// those shared by name (Pasteboard::shareTypeThroughClipboard).
bool travelsThroughClipboard(const QString& pasteboardType);

// The general pasteboard and the desktop's clipboard: a declaration offers the pasteboard's types
// that travel there (read lazily); what another program put there replaces the pasteboard's
// contents before a read, as far as its types travel.
void offerToClipboard(Pasteboard& general);
void takeClipboardContents(Pasteboard& general);

Qt::DropActions qtDropActionsForMask(unsigned mask);
unsigned maskForQtDropActions(Qt::DropActions actions);

// The one step that hands a drag to the desktop (QDrag::exec by default); answers the action the
// drop took. Offscreen tests replace it with one that delivers the same Qt drag events to a point
// of a window; an empty function restores the default.
using SystemDragStep = std::function<Qt::DropAction(QDrag& drag, Qt::DropActions supported)>;
void setSystemDragStep(SystemDragStep step);

// Takes the Qt drag events (enter, move, leave, drop) to the window's top-level widget to the
// destination views; answers whether the event was one.
bool handleDragEvent(Window& window, QEvent& event);
