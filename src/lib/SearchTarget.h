#pragma once

#include "UserData.h"

namespace K390
{

/** A record the search section can find: a name, search keywords and a tooltip. Songs are
    search targets. */
class SearchTarget : public UserData
{
public:
    ~SearchTarget() override = default;

    virtual juce::String GetName() const = 0;

    virtual const juce::StringArray& GetKeywords() const { return keywords; }
    virtual void SetKeywords (const juce::StringArray& newKeywords) { keywords = newKeywords; }

    const juce::String& getTooltip() const noexcept { return tooltip; }
    void setTooltip (const juce::String& text) { tooltip = text; }

protected:
    juce::StringArray keywords;
    juce::String tooltip;
};

} // namespace K390
