// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "YException.h"

#include "Dialogs.h"

YException::YException (const juce::String& text) : message (text) { juce::Logger::writeToLog (message); }

void YException::showErrorDialog() const { Utilities::YMessageBox (message, true); }
