/*
 * Displays a text in one shared panel that is built on first use and then kept. Callers set the
 * text and a font and show the panel; hiding it leaves the text in place for the next showing.
 * Each method tests the outlet it needs, so after a failed load the calls simply do nothing.
 */
#include "Quarivo/Panels/InfoPanelController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Baserik/Logging/SRLog.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Gui/Text/TextView.h"

DEFINE_CLASS(InfoPanelController, Object,
    c.keySetter("setTextView:", &setPanelOutlet<InfoPanelController, TextView, &InfoPanelController::textView_>););

InfoPanelController& InfoPanelController::controller()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    static InfoPanelController* shared = [] {
        auto* made = new InfoPanelController();
        // Runs inside the static's initialiser, so a failed load is logged once and not repeated.
        made->loadPanel();
        return made;
    }();
    return *shared;
}

InfoPanelController::InfoPanelController() = default;
InfoPanelController::~InfoPanelController() = default;

void InfoPanelController::loadPanel()
{
    // Passing this object as the owner lets the form fill textView_ during the load, so the outlet
    // can be tested only after it.
    markupCarrier_ = loadSmibNamed(*"InfoPanel"_s, this);
    mainWin_ = markupCarrier_ ? as<GSPanel>(markupCarrier_->rootWindow()) : nullptr;
    if (!mainWin_ || !textView_)
        SRLog("The form InfoPanel could not be loaded: the information panel shows nothing");
}

void InfoPanelController::setText(const String* text)
{
    if (textView_)
        textView_->setString(text ? *text : *""_s);
}

void InfoPanelController::normalFont()
{
    if (textView_)
        textView_->setFont(Font::messageFontOfSize(12).get());
}

void InfoPanelController::largeFont()
{
    if (textView_)
        textView_->setFont(Font::boldSystemFontOfSize(14).get());
}

void InfoPanelController::show()
{
    if (mainWin_)
        mainWin_->makeKeyAndOrderFront(nullptr);
}

void InfoPanelController::hide()
{
    if (mainWin_)
        mainWin_->close();
}

// Null when the form did not supply the view, so callers have to test it.
TextView* InfoPanelController::textView() const { return textView_.get(); }

GSPanel* InfoPanelController::mainWin() const { return mainWin_.get(); }
