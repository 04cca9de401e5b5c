/*
 * Turns drawing code into the bytes of a one-page PDF. A Qt PDF writer fills a memory buffer, a
 * context over it is made current while the drawing function runs, and the bytes are copied once
 * the context is flushed. Pictures take the same path, with a function that draws the image.
 */
#include "Platform/Graphics/Drawing/PDFDrawing.h"

#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Private/QtGraphics.h"

#include <QBuffer>
#include <QPageSize>
#include <QPdfWriter>

#include <cmath>

namespace {

// The writer stamps each file with the second it was written in. A drawing is content, not a document:
// blanking the stamp in place (the cross-reference offsets stay valid) makes the same drawing the same bytes.
void blankCreationDate(QByteArray& bytes)
{
    const qsizetype start = bytes.indexOf("/CreationDate (");
    const qsizetype end = start < 0 ? -1 : bytes.indexOf(')', start);
    // Without a stamp both positions are -1 and nothing is replaced.
    if (end > start)
        bytes.replace(start, end + 1 - start, QByteArray(end + 1 - start, ' '));
}

}

Ref<Data> dataWithPDFInsideRect(Rect rect, const std::function<void()>& drawing)
{
    if (rect.isEmpty() || !std::isfinite(rect.size.width * rect.size.height))
        throw InvalidArgumentException("PDF data needs a rectangle with a width and a height, not " + std::to_string(rect.size.width) + " by "
            + std::to_string(rect.size.height));
    ensureGraphicsApplication();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dots per inch a device pixel is one point, so the base transform needs no scale.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(rect.size.width, rect.size.height), QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Moves the rectangle's top left corner to the page's origin and turns y over: for origin (10,
    // 20) and size 100 by 50, (10, 70) maps to (0, 0) and (10, 20) to (0, 50).
    const QTransform base(1, 0, 0, -1, -rect.origin.x, rect.maxY());
    Ref<GraphicsContext> context = make<GraphicsContext>(std::make_unique<GraphicsContext::Implementation>(writer, base, false, nullptr));
    {
        CurrentGraphicsContext current(*context);
        drawing();
    }
    // Ending the painter completes the PDF; before that the buffer does not hold a whole file.
    context->flushGraphics();
    blankCreationDate(bytes);
    return Data::withBytes(bytes.constData(), static_cast<size_t>(bytes.size()));
}

Ref<Data> dataWithPDFOfPicture(const Data& picture)
{
    auto image = Image::imageWithData(picture);
    if (!image || image->size().width <= 0 || image->size().height <= 0)
        return nullptr;
    const Rect page {Point {}, image->size()};
    return dataWithPDFInsideRect(page, [&] { image->drawInRect(page, Rect {}, CompositingOperation::SourceOver, 1.0); });
}
