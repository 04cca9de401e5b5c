#pragma once

#include "Facetta/Markup/GSMarkupTagObject.h"
#include "Platform/Core/Geometry/Geometry.h"

// The base of tags whose platform object is a view: the view may be made with its frame.
class GSMarkupTagView : public GSMarkupTagObject {
    OBJECT_CLASS(GSMarkupTagView)
public:
    const Class* defaultPlatformObjectClass() const override;

    // Like platformObject, with step 2 making the view with the frame.
    Object* platformObjectWithFrame(Rect frame);

protected:
    virtual void platformObjectInitWithFrame(Rect frame);
};
