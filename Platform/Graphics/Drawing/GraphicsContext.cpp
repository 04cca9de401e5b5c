/*
 * Keeps the current graphics context of each thread and a stack of saved ones, and carries out a
 * context's settings on its QPainter. Colours and the compositing operation are also held in a
 * state of the context's own, which is saved and restored in step with the painter's. Once
 * flushGraphics has ended the painter, requireCurrentContext refuses the context.
 */
#include "Platform/Graphics/Drawing/GraphicsContext.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Graphics/Geometry/AffineTransform.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Private/QtGraphics.h"


DEFINE_CLASS(GraphicsContext, Object);

namespace {

// One saveGraphicsState call. The context may be null; stateSaved tells whether its painter was
// saved too, and so whether the restore has anything to undo there.
struct SavedContext {
    Ref<GraphicsContext> context;
    bool stateSaved;
};

thread_local Ref<GraphicsContext> currentContextOfThread;
thread_local std::vector<SavedContext> savedContextsOfThread;

} // namespace

GraphicsContext::GraphicsContext(std::unique_ptr<Implementation> implementation) : implementation_(std::move(implementation)) {}

GraphicsContext::~GraphicsContext() = default;

GraphicsContext* GraphicsContext::currentContext() { return currentContextOfThread.get(); }

void GraphicsContext::setCurrentContext(GraphicsContext* context) { currentContextOfThread = Ref<GraphicsContext>(context); }

GraphicsContext& GraphicsContext::requireCurrentContext(const char* operation)
{
    if (!currentContextOfThread)
        throw InternalInconsistencyException(std::string("no current graphics context to ") + operation + " in");
    if (!currentContextOfThread->implementation_->painter.isActive())
        throw InternalInconsistencyException(std::string("the current graphics context has been flushed and cannot ") + operation);
    return *currentContextOfThread;
}

void GraphicsContext::saveGraphicsState()
{
    GraphicsContext* context = currentContext();
    // An entry is pushed even without a context or with a flushed one, so that each restore finds
    // the entry of its own save.
    savedContextsOfThread.push_back({Ref<GraphicsContext>(context), context != nullptr && context->implementation_->painter.isActive()});
    if (!savedContextsOfThread.back().stateSaved)
        return;
    Implementation& implementation = *context->implementation_;
    implementation.painter.save();
    // The painter's save does not know the colours kept in state, so they are stacked beside it.
    implementation.savedStates.push_back(implementation.state);
}

void GraphicsContext::restoreGraphicsState()
{
    if (savedContextsOfThread.empty())
        throw InternalInconsistencyException("restoreGraphicsState without a matching saveGraphicsState");
    SavedContext saved = std::move(savedContextsOfThread.back());
    savedContextsOfThread.pop_back();
    // The state goes back to the context that was current at the save, not to the one current now.
    // If it was flushed in between, it only becomes current again.
    if (saved.stateSaved && saved.context->implementation_->painter.isActive()) {
        Implementation& implementation = *saved.context->implementation_;
        implementation.painter.restore();
        implementation.state = std::move(implementation.savedStates.back());
        implementation.savedStates.pop_back();
    }
    currentContextOfThread = std::move(saved.context);
}

Ref<GraphicsContext> GraphicsContext::graphicsContextWithBitmapImageRep(BitmapImageRep& bitmap)
{
    ensureGraphicsApplication();
    QImage& image = bitmap.storage().image;
    return make<GraphicsContext>(std::make_unique<Implementation>(image, unflippedBase(image.height()), false, Ref<BitmapImageRep>(&bitmap)));
}

bool GraphicsContext::isFlipped() const noexcept { return implementation_->flipped; }

CompositingOperation GraphicsContext::compositingOperation() const noexcept { return implementation_->state.compositingOperation; }

void GraphicsContext::setCompositingOperation(CompositingOperation operation)
{
    implementation_->painter.setCompositionMode(qtCompositionMode(operation));
    implementation_->state.compositingOperation = operation;
}

bool GraphicsContext::shouldAntialias() const noexcept
{
    return implementation_->painter.testRenderHint(QPainter::Antialiasing);
}

void GraphicsContext::setShouldAntialias(bool antialias)
{
    implementation_->painter.setRenderHint(QPainter::Antialiasing, antialias);
    implementation_->painter.setRenderHint(QPainter::TextAntialiasing, antialias);
}

void GraphicsContext::flushGraphics()
{
    if (implementation_->painter.isActive())
        implementation_->painter.end();
}

const Color& GraphicsContext::fillColor() const noexcept { return *implementation_->state.fillColor; }

// The colour is shared, not copied, and the painter is not told of it; the cast is there because
// Ref holds a non-const object.
void GraphicsContext::setFillColor(const Color& color) { implementation_->state.fillColor = Ref<Color>(const_cast<Color*>(&color)); }

const Color& GraphicsContext::strokeColor() const noexcept { return *implementation_->state.strokeColor; }

void GraphicsContext::setStrokeColor(const Color& color)
{
    implementation_->state.strokeColor = Ref<Color>(const_cast<Color*>(&color));
}

void GraphicsContext::concatTransform(const AffineTransformStruct& matrix)
{
    implementation_->painter.setWorldTransform(qtTransform(matrix), true);
}

void GraphicsContext::setTransform(const AffineTransformStruct& matrix)
{
    // The painter's transform includes the base, so replacing it means multiplying the base in
    // again, after the matrix. With a base that maps y to 100 - y and a matrix that moves x by 10,
    // the point (0, 0) becomes (10, 0) and then (10, 100).
    implementation_->painter.setWorldTransform(qtTransform(matrix) * implementation_->base);
}

CurrentGraphicsContext::CurrentGraphicsContext(GraphicsContext& context)
{
    // Saving comes first: the other way round, the new context would be recorded as the one to
    // return to.
    GraphicsContext::saveGraphicsState();
    GraphicsContext::setCurrentContext(&context);
}

CurrentGraphicsContext::~CurrentGraphicsContext() { GraphicsContext::restoreGraphicsState(); }
