// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "WindowScale.h"

#include "lib/AppSetting.h"
#include "lib/PictureScale.h"
#include "lib/YXMLDocument.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace
{
/** Swallows what is logged while it is installed. */
struct SilentLog : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

juce::String environment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}
} // namespace

double readSavedScale()
{
    const auto file = K390::AppSetting::getSettingFile();

    if (! file.existsAsFile())
        return 0.0;

    auto* previous = juce::Logger::getCurrentLogger();
    SilentLog silent;
    juce::Logger::setCurrentLogger (&silent);

    K390::AppSetting settings;
    YXMLDocument document (file);
    auto* root = document.getRoot();
    const bool read = root != nullptr && settings.ReadXML (root);

    juce::Logger::setCurrentLogger (previous);
    return read ? settings.Scale : 0.0;
}

K390::UiScale::Choice applyWindowScale (const juce::String& option)
{
    auto& desktop = juce::Desktop::getInstance();
    const auto* display = desktop.getDisplays().getPrimaryDisplay();

    // The display's scale as the framework has it includes the global factor: taken out, it is
    // what the desktop (or the display's DPI) asks for.
    const double global = desktop.getGlobalScaleFactor();
    const double displayScale = display != nullptr && global > 0.0 ? display->scale / global : 1.0;

    K390::UiScale::Inputs inputs;
    inputs.option = option;
    inputs.savedSetting = readSavedScale();
    inputs.qelScale = environment ("QEL_SCALE");
    inputs.gdkScale = environment ("GDK_SCALE");
    inputs.display = displayScale;

    const auto choice = K390::UiScale::choose (inputs);

    // The framework multiplies the display's own scale in: the global factor makes up the rest.
    desktop.setGlobalScaleFactor ((float) (choice.scale / juce::jmax (0.25, displayScale)));
    K390::PictureScale::set (K390::UiScale::wantsDoublePictures (choice.scale) ? 2 : 1);
    return choice;
}
