#pragma once

#include "Facetta/Markup/GSMarkupTagObject.h"

// The "window" tag: a GSWindow (or the "instanceOf" subclass, such as GSPanel) whose style, sizes,
// size limits and autosave name follow from the attributes and from the minimum size and
// expandability of its content view, the view of its last child tag.
class GSMarkupTagWindow : public GSMarkupTagObject {
    OBJECT_CLASS(GSMarkupTagWindow)
public:
    const Class* defaultPlatformObjectClass() const override;

    // Frame autosaving, by "autosaveName" or by the title, holds for every window tag of the
    // process unless suppressed here (main thread only).
    static void setUseAutoSaveFrame(bool use);
    static void setSuppressAutoSaveFrame(bool suppress);
    static bool isAutoSaveFrameSuppressed();

    void initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier, int kind) override;
    GSMarkupTagObject* rootTagObject() const noexcept { return rootTagObject_.get(); }

protected:
    // Makes the window, sized for its content, with its style, limits, title and saved frame.
    void platformObjectInit() override;
    // The title as autosave name when there is none, the key-view chain and "visible".
    void platformObjectAfterInit() override;

private:
    Ref<GSMarkupTagObject> rootTagObject_;
};
