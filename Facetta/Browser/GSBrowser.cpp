/*
 * Gives the browser its column matrix class at construction; the default constructor goes through
 * the frame one, so both set it.
 */
#include "Facetta/Browser/GSBrowser.h"

#include "Facetta/Browser/GSBrowserMatrix.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(GSBrowser, Browser, );

GSBrowser::GSBrowser()
    : GSBrowser(Rect {})
{
}

GSBrowser::GSBrowser(Rect frame)
    : Browser(frame)
{
    setMatrixClass(GSBrowserMatrix::staticClass());
}

GSBrowser::~GSBrowser() = default;
