#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Graphics/Drawing/CompositingOperation.h"

#include <memory>

class BitmapImageRep;
class Color;
struct AffineTransformStruct;

// A drawing destination (a bitmap or a PDF page) with its graphics state: transform, clip, fill
// and stroke colours, compositing operation and antialiasing. Each thread has its own
// current context; colours, paths, images and texts draw into it. Coordinates are points with
// the origin at the bottom left, unless the context is flipped (origin at the top left).
class GraphicsContext : public Object {
    OBJECT_CLASS(GraphicsContext)
public:
    struct Implementation;

    explicit GraphicsContext(std::unique_ptr<Implementation> implementation);
    ~GraphicsContext() override;

    // The calling thread's current context; nullptr outside drawing.
    static GraphicsContext* currentContext();
    static void setCurrentContext(GraphicsContext* context);
    // The current context; raises InternalInconsistencyException naming the operation without one.
    static GraphicsContext& requireCurrentContext(const char* operation);
    // Saves which context is current and that context's graphics state; restoreGraphicsState puts
    // both back. Raises InternalInconsistencyException for a restore without a save.
    static void saveGraphicsState();
    static void restoreGraphicsState();

    // Draws into the bitmap, one point per pixel, origin at its bottom left.
    static Ref<GraphicsContext> graphicsContextWithBitmapImageRep(BitmapImageRep& bitmap);

    bool isFlipped() const noexcept;
    CompositingOperation compositingOperation() const noexcept;
    void setCompositingOperation(CompositingOperation operation);
    bool shouldAntialias() const noexcept;
    void setShouldAntialias(bool antialias);
    // Completes the drawing: the destination holds everything drawn, and the context draws no more.
    void flushGraphics();

    const Color& fillColor() const noexcept;
    void setFillColor(const Color& color);
    const Color& strokeColor() const noexcept;
    void setStrokeColor(const Color& color);
    // Points go through the matrix first, then through the context's transform.
    void concatTransform(const AffineTransformStruct& matrix);
    // Replaces the transform from user space to the context's base coordinates.
    void setTransform(const AffineTransformStruct& matrix);

    Implementation& implementation() noexcept { return *implementation_; }

private:
    std::unique_ptr<Implementation> implementation_;
};

// Makes a context current for a scope: saves the graphics state, sets the context current, and
// restores both when the scope ends, also by an exception.
class CurrentGraphicsContext {
public:
    explicit CurrentGraphicsContext(GraphicsContext& context);
    ~CurrentGraphicsContext();
    CurrentGraphicsContext(const CurrentGraphicsContext&) = delete;
    CurrentGraphicsContext& operator=(const CurrentGraphicsContext&) = delete;
};
