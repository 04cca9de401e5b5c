// The drawing side of colours: the value class lives in the core layer, setting it as the current
// colour needs the graphics context.
#include "Platform/Core/Colors/Color.h"

#include "Platform/Graphics/Drawing/GraphicsContext.h"

void Color::set() const
{
    GraphicsContext& context = GraphicsContext::requireCurrentContext("set a colour");
    context.setFillColor(*this);
    context.setStrokeColor(*this);
}

void Color::setFill() const { GraphicsContext::requireCurrentContext("set a fill colour").setFillColor(*this); }

void Color::setStroke() const { GraphicsContext::requireCurrentContext("set a stroke colour").setStrokeColor(*this); }
