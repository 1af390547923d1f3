#pragma once

#include <juce_core/juce_core.h>

namespace K390
{

/** An object the audio engine asks for one block of stereo audio at a time: the rhythm machine
    or a recorder.

    Items are reference-counted; the audio engine's item collection and every snapshot of it hold
    references, so an item taken out of the collection lives until the last snapshot that holds it
    has been released (on the message thread).

    Threads and g_cLocateLock (Locate.h). A snapshot keeps an item alive; it does not keep its
    state still. Once an item has been published to the audio thread:
    - process(), StreamerStoppedOrLooped() and LocateHadJumped() run on the audio thread with
      g_cLocateLock held by the audio callback;
    - every call from another thread that changes what process() reads (SetPreCnt(),
      readSetting(), the transport commands) is made under g_cLocateLock. readSetting() does its
      slow work (reading files) before it takes the lock and holds the lock only to swap the new
      state in, so the audio thread never waits on a disk;
    - prepare() is called only while no device runs (audioDeviceAboutToStart) or before the item
      is published.
    JamArray keeps to this for the calls it makes.
*/
class PlayableItem : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<PlayableItem>;

    enum PlayableItemType
    {
        RhythmMachine = 0,
        RecorderItem = 1
    };

    explicit PlayableItem (PlayableItemType type) : itemType (type) {}
    ~PlayableItem() override = default;

    PlayableItemType getItemType() const noexcept { return itemType; }

    virtual void SetPreCnt (int beats) = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void Zero() = 0;

    /** Called whenever the device's rate or block size is known or changes (message thread). */
    virtual void prepare (double sampleRate, int blockSize) = 0;

    /** Writes `n` samples of this item's sound into out[0] and out[1] (audio thread). */
    virtual void process (const float** in, float** out, int n) = 0;

    /** The length of the item's song, in samples. */
    virtual juce::uint32 getSongLength() = 0;

    virtual void StreamerStoppedOrLooped() {}
    virtual void LocateHadJumped (juce::uint32 position) { juce::ignoreUnused (position); }

    /** Whether the item follows the shared transport (rather than its own or a parked state). */
    virtual bool followsSharedState() const { return true; }

    /** Reads the item's setting `file` (inside the Tool Set folder `folder`); false when it
        cannot. On a published item: slow work first, then g_cLocateLock for the swap (see the
        class comment). */
    virtual bool readSetting (const juce::String& file, const juce::String& folder) = 0;

    /** Writes the item's setting into the Tool Set folder `folder`; false when it has none to write
        or the write failed. */
    virtual bool writeSetting (const juce::String& folder)
    {
        juce::ignoreUnused (folder);
        return false;
    }

    /** The file name of the item's setting inside the Tool Set folder; empty when it has none. */
    virtual juce::String getSettingFileName() const { return {}; }

    /** Recorders: whether this one is recording or waiting to record. */
    virtual bool isRecOrRecWait() const { return false; }

    /** Recorders: another recorder `exclusive` takes over recording; this one lets go of it. */
    virtual void recorderExcludingControl (PlayableItem* exclusive) { juce::ignoreUnused (exclusive); }

    /** Recorders: parking while a song preview runs. */
    virtual void enterDummyState() {}
    virtual void exitDummyState() {}

    /** Position in the engine's recorder list, kept equal to the array index. */
    void setIndex (int newIndex) noexcept { index = newIndex; }
    int getIndex() const noexcept { return index; }

    void setName (const juce::String& newName) { name = newName; }
    const juce::String& getName() const noexcept { return name; }

private:
    const PlayableItemType itemType;
    int index = 0;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayableItem)
};

} // namespace K390
