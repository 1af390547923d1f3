#pragma once

namespace K390
{

/** What the controller asks of the main component. The GUI library implements it; the engine
    only sees this interface. Message thread only. */
class MainView
{
public:
    virtual ~MainView() = default;

    /** For each section bit set (tab, project, jam, editor, pedal assign, in this order), the
        section updates from the model and redraws. */
    virtual void UpdateAndDraw (int updateState) = 0;

    /** Repaints the whole component when any of the low 16 bits is set, then each named section. */
    virtual void RepaintUI (int repaintState) = 0;

    /** A pitch from the tuner module, in Hz. */
    virtual void pitchDetected (float pitch) = 0;

    /** The effects editor refreshes its tool tip. */
    virtual void updateToolTip() = 0;

    /** Nested requests to pause and resume the jam section's updates. */
    virtual void stopUpdatingJamSection() = 0;
    virtual void startUpdatingJamSection() = 0;
};

} // namespace K390
