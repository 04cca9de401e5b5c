/*
 * Shows a hint in a panel that owns itself. newPanel makes a separate instance on each call, which
 * holds a reference to itself until its window closes. The caller receives a plain pointer, sets
 * the texts and calls show; once the window has closed, that pointer must not be used. Closing
 * ends in windowWillClose, which shuts the carrier down and gives up the self-reference.
 */
#include "Quarivo/Panels/SRAssistancePanelController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Appterra/Desktop/Windows/FBApplication.h"
#include "Baserik/Defaults/SRUserDefaults.h"
#include "Baserik/Logging/SRLog.h"
#include "Facetta/Controls/GSTextField.h"
#include "Facetta/Controls/GSValueViews.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Platform/Gui/Windows/Window.h"

DEFINE_CLASS(SRAssistancePanelController, Object,
    c.adopts<WindowDelegate>();
    c.keySetter("setTextView:", &setPanelOutlet<SRAssistancePanelController, GSTextView, &SRAssistancePanelController::textView_>);
    c.keySetter("setIconView:", &setPanelOutlet<SRAssistancePanelController, GSImageView, &SRAssistancePanelController::iconView_>);
    c.keySetter("setLabelField:", &setPanelOutlet<SRAssistancePanelController, GSTextField, &SRAssistancePanelController::labelField_>);
    c.method("closePanel", &SRAssistancePanelController::closePanel);
    c.method("disableAssistance", &SRAssistancePanelController::disableAssistance););

SRAssistancePanelController* SRAssistancePanelController::newPanel()
{
    assertMainThread();
    auto panel = make<SRAssistancePanelController>();
    // A failed panel has no self-reference yet, so it is released on return.
    if (!panel->loadPanel())
        return nullptr;
    // Without this the object would end with the local reference, and the returned pointer would
    // dangle.
    panel->ownReference_ = panel;
    return panel.get();
}

SRAssistancePanelController::SRAssistancePanelController() = default;
SRAssistancePanelController::~SRAssistancePanelController() = default;

bool SRAssistancePanelController::loadPanel()
{
    markupCarrier_ = loadSmibNamed(*"SRAssistancePanel"_s, this);
    mainWin_ = markupCarrier_ ? as<Window>(markupCarrier_->rootWindow()) : nullptr;
    if (!mainWin_ || !textView_ || !iconView_ || !labelField_) {
        SRLog("The form SRAssistancePanel could not be loaded: no hint is shown");
        // The delegate is not set yet at this point, so windowWillClose will not do the cleanup;
        // the carrier has to be shut down here.
        if (markupCarrier_)
            markupCarrier_->shutdown();
        return false;
    }
    // A process named "Sample" gives the title "Sample Assistant".
    mainWin_->setTitle(*String::format("%@ Assistant", ProcessInfo::processInfo().processName().get()));
    // The self-reference is dropped only through this delegate call; without it the object would
    // never be released.
    mainWin_->setDelegate(this);
    // The application's own file icon: the desktop's icon for the type of the main bundle.
    iconView_->setImage(Workspace::iconForFileType(*Bundle::mainBundle().bundlePath()->pathExtension()).get());
    textView_->setEditable(false);
    textView_->setSelectable(false);
    return true;
}

void SRAssistancePanelController::setMessageText(const String* text)
{
    if (!labelField_)
        return;
    Ref<String> message = text ? Ref<String>(const_cast<String*>(text)) : ""_s;
    labelField_->setFont(Font::boldSystemFontOfSize(12).get());
    labelField_->setStringValue(*message);
    // The number passed is the length of the text: 30 characters ask for 30, an empty or null text
    // for 0.
    labelField_->setMinWidth(double(message->length()));
}

void SRAssistancePanelController::setInformativeText(const String* text)
{
    if (textView_)
        textView_->setString(text ? *text : *""_s);
}

void SRAssistancePanelController::show()
{
    if (!mainWin_)
        return;
    // Positioned before it is ordered in, so the window does not appear in one place and then
    // jump.
    FBApplication::positionNewWindow(mainWin_.get());
    mainWin_->makeKeyAndOrderFront(nullptr);
}

void SRAssistancePanelController::closePanel()
{
    if (mainWin_)
        mainWin_->close();
}

void SRAssistancePanelController::disableAssistance()
{
    // The setting goes to two stores: the standard defaults, and the settings file opened below,
    // which is synchronized before the panel closes.
    UserDefaults::standardUserDefaults().setObjectForKey("NO"_s.get(), *"AssistantEnabled"_s);
    auto settings = SRUserDefaults::withFile(*SRUserDefaults::processFilePath());
    settings->setObjectForKey("NO"_s.get(), *"AssistantEnabled"_s);
    settings->synchronize();
    // Must stay last: closing triggers windowWillClose, which gives up the self-reference, so
    // members should not be touched afterwards.
    closePanel();
}

void SRAssistancePanelController::windowWillClose(Notification*)
{
    // The carrier is shut down and released while the self-reference still holds this object;
    // dropping that reference has to remain the final step. A repeated notification finds no
    // carrier and skips the shutdown.
    if (markupCarrier_)
        markupCarrier_->shutdown();
    markupCarrier_ = nullptr;
    // The window keeps this delegate alive until the notification is delivered.
    ownReference_ = nullptr;
}

// The outlets are weak, so these accessors answer null once the views are gone.
GSTextView* SRAssistancePanelController::textView() const { return textView_.get(); }

GSImageView* SRAssistancePanelController::iconView() const { return iconView_.get(); }

GSTextField* SRAssistancePanelController::labelField() const { return labelField_.get(); }

Window* SRAssistancePanelController::mainWin() const { return mainWin_.get(); }
