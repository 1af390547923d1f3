// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The pedal's audio held by another program: the window's notice says so, the MIDI side works,
// and Device > Connect opens the audio once it is free.

#include "gui/AppCommands.h"
#include "support/GuiRig.h"
#include "audio/MidiMain.h"
#include "main/CommandIds.h"
#include "sim/SimAudioDevice.h"

#include <gtest/gtest.h>

using namespace K390;
using QelTest::AppRig;

namespace
{
const juce::String busyText ("The device \"hw:CARD=CODEC,DEV=0\" is busy (another application is using it).");

/** The simulated pedal's audio interface while another program holds it: it does not open. */
class HeldDevice : public Sim::SimAudioIODevice
{
public:
    using SimAudioIODevice::SimAudioIODevice;

    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return busyText; }
};

/** The simulated pedal's device type, whose device is held while `held` is set. */
class HeldDeviceType : public Sim::SimAudioDeviceType
{
public:
    HeldDeviceType (Sim::SimPedal& p, std::shared_ptr<std::atomic<bool>> isHeld)
        : SimAudioDeviceType (p),
          pedal (p),
          held (std::move (isHeld))
    {
    }

    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String& input) override
    {
        if (held->load())
            return new HeldDevice (pedal, output);

        return SimAudioDeviceType::createDevice (output, input);
    }

private:
    Sim::SimPedal& pedal;
    std::shared_ptr<std::atomic<bool>> held;
};

class HeldAudioBackend : public QelTest::RigBackend
{
public:
    using RigBackend::RigBackend;

    void addAudioDeviceTypes (juce::AudioDeviceManager& manager) override
    {
        manager.addAudioDeviceType (std::make_unique<HeldDeviceType> (getPedal(), held));
    }

    std::shared_ptr<std::atomic<bool>> held = std::make_shared<std::atomic<bool>> (true);
};

/** Device > Connect, as the menu carries it out. */
bool connect (InstController& c)
{
    return AppCommands (c).perform (juce::ApplicationCommandTarget::InvocationInfo (CommandIds::connect));
}

/** GuiRig's application with the held device type. */
struct HeldRig
{
    HeldRig()
    {
        g_pcCommandManager = &commands;
        folders.createUserFolders();
    }

    ~HeldRig()
    {
        controller.reset();
        g_pcCommandManager = nullptr;
    }

    InstController& start()
    {
        controller = std::make_unique<InstController> (backend, ui);
        commands.registerAllCommandsForTarget (ui.main);
        return *controller;
    }

    GuiMain& main() { return *ui.main; }
    juce::String logText() const
    {
        return folders.userFolder ("setting").getChildFile ("ErrLogP4v.log").loadFileAsString();
    }

    QelTest::TempFolders folders;
    Sim::SimPedal pedal{ Sim::SimPedal::AudioClock::stepped };
    HeldAudioBackend backend{ pedal };
    QelTest::GuiUi ui;
    juce::ApplicationCommandManager commands;
    std::unique_ptr<InstController> controller;
};
} // namespace

TEST (PedalAudioNotice, ABusyDeviceIsToldInTheWindowTheMidiSideWorksAndConnectOpensItOnceFree)
{
    HeldRig rig;
    auto& c = rig.start();

    // Attached, but the audio is held: the MIDI side is connected all the same.
    EXPECT_TRUE (c.isPedalAttached());
    EXPECT_FALSE (DspMain::s_isConnected.load());
    EXPECT_EQ (c.pedal().getAudioDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (c.getMidiMain()->hasMidiOutput());
    EXPECT_TRUE (rig.pedal.getMidi().isEditorMode());

    const auto& notice = rig.main().getPedalNotice();
    EXPECT_TRUE (rig.main().isPedalNoticeShown());
    EXPECT_EQ (notice.getTitle(), "The pedal's audio is in use");
    EXPECT_EQ (notice.getDetail(), c.pedal().getAudioBusyNotice().detail);
    EXPECT_TRUE (notice.getDetail().startsWith ("By ")) << notice.getDetail();

    const auto log = rig.logText();
    EXPECT_TRUE (log.contains ("did not open: " + busyText.dropLastCharacters (1))) << log;
    EXPECT_TRUE (log.contains (c.pedal().getAudioBusyNotice().text)) << log;
    EXPECT_TRUE (log.contains (InstController::logAudioInit));

    // Let go: Device > Connect opens the audio and the notice goes.
    rig.backend.held->store (false);
    ASSERT_TRUE (connect (c));
    ASSERT_TRUE (AppRig::waitFor ([&rig] { return ! rig.main().isPedalNoticeShown(); }));
    EXPECT_TRUE (DspMain::s_isConnected.load());
    EXPECT_TRUE (c.pedal().getAudioBusyNotice().isEmpty());
    EXPECT_EQ (c.getSettings().AudioDeviceType, Sim::SimAudioDeviceType::typeName);

    // Held again while closed: Connect closes, the next one finds it busy and says so again.
    ASSERT_TRUE (connect (c));
    rig.backend.held->store (true);
    ASSERT_TRUE (connect (c));
    ASSERT_TRUE (AppRig::waitFor ([&rig] { return rig.main().isPedalNoticeShown(); }));
    EXPECT_EQ (rig.main().getPedalNotice().getTitle(), "The pedal's audio is in use");

    // Unplugged, the notice says that no pedal is attached.
    rig.pedal.unplug();
    ASSERT_TRUE (AppRig::waitFor ([&rig] { return rig.main().getPedalNotice().getTitle() == PedalNotice::title; }));
    EXPECT_TRUE (rig.main().isPedalNoticeShown());
}
