/*
 * Turns Qt's screens into Screen objects, flipping rectangles that count y downwards into ones
 * that count it upwards. Both lookups first ensure the Qt application and measure against the
 * primary screen's height; without a primary screen they give nil or an empty list.
 */
#include "Platform/Gui/Windows/Screen.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Private/QtGui.h"

#include <QGuiApplication>
#include <QScreen>

DEFINE_CLASS(Screen, Object);

namespace {

// Qt's screen rectangles have their origin at the top left of the primary screen.
Rect screenRectFromQt(const QRect& rect, int primaryHeight)
{
    // With a primary height of 1080, a rectangle at y 0 and 1040 high gets y 1080 - 0 - 1040 = 40.
    return makeRect(rect.x(), primaryHeight - rect.y() - rect.height(), rect.width(), rect.height());
}

Ref<Screen> screenFromQt(const QScreen& screen, int primaryHeight)
{
    return make<Screen>(screenRectFromQt(screen.geometry(), primaryHeight), screenRectFromQt(screen.availableGeometry(), primaryHeight));
}

} // namespace

Ref<Screen> Screen::mainScreen()
{
    ensureQtApplication();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return nullptr;
    return screenFromQt(*primary, primary->geometry().height());
}

std::vector<Ref<Screen>> Screen::screens()
{
    ensureQtApplication();
    std::vector<Ref<Screen>> screens;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return screens;
    for (QScreen* screen : QGuiApplication::screens())
        screens.push_back(screenFromQt(*screen, primary->geometry().height()));
    return screens;
}
