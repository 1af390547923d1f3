#include "YException.h"

#include "Dialogs.h"

YException::YException (const juce::String& text) : message (text) { juce::Logger::writeToLog (message); }

void YException::showErrorDialog() const { Utilities::YMessageBox (message, true); }
