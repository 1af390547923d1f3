// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

/*  The VST 2.4 binary interface: effect record, opcodes, time and speaker records.

    This is the only header that includes Debian's fst header. fst describes the binary layout
    but marks constants whose values it has not confirmed as deprecated placeholders (values
    above 100000), emits #warning lines, and leaves a few records out or sized differently from
    what hosts and plug-ins exchange. Here the placeholders are renamed away before fst is read
    and replaced by the values hosts and plug-ins use, and the missing or differing records are
    defined in full.

    The header includes no other header and declares nothing but C records and constants, so
    that the framework's plug-in host can include it inside its own namespace (see
    shim/pluginterfaces/vst2.x/).
*/

// Every name below is produced inside fst by token pasting; defining it as a macro first moves
// fst's placeholder (or its differing record) out of the way under another name.
#define audioMasterCloseWindow qel_fst_audioMasterCloseWindow
#define audioMasterOpenWindow qel_fst_audioMasterOpenWindow
#define audioMasterSetIcon qel_fst_audioMasterSetIcon
#define audioMasterUpdateDisplay qel_fst_audioMasterUpdateDisplay
#define audioMasterGetParameterQuantization qel_fst_audioMasterGetParameterQuantization
#define audioMasterGetNumAutomatableParameters qel_fst_audioMasterGetNumAutomatableParameters
#define audioMasterGetAutomationState qel_fst_audioMasterGetAutomationState
#define audioMasterGetInputLatency qel_fst_audioMasterGetInputLatency
#define audioMasterGetOutputLatency qel_fst_audioMasterGetOutputLatency
#define audioMasterGetDirectory qel_fst_audioMasterGetDirectory
#define audioMasterGetLanguage qel_fst_audioMasterGetLanguage
#define audioMasterGetOutputSpeakerArrangement qel_fst_audioMasterGetOutputSpeakerArrangement
#define audioMasterOfflineGetCurrentMetaPass qel_fst_audioMasterOfflineGetCurrentMetaPass
#define audioMasterOfflineGetCurrentPass qel_fst_audioMasterOfflineGetCurrentPass
#define audioMasterOfflineRead qel_fst_audioMasterOfflineRead
#define audioMasterOfflineStart qel_fst_audioMasterOfflineStart
#define audioMasterOfflineWrite qel_fst_audioMasterOfflineWrite
#define audioMasterGetNextPlug qel_fst_audioMasterGetNextPlug
#define audioMasterGetPreviousPlug qel_fst_audioMasterGetPreviousPlug
#define audioMasterIdle qel_fst_audioMasterIdle
#define audioMasterNeedIdle qel_fst_audioMasterNeedIdle
#define audioMasterIOChanged qel_fst_audioMasterIOChanged
#define audioMasterPinConnected qel_fst_audioMasterPinConnected
#define audioMasterSetOutputSampleRate qel_fst_audioMasterSetOutputSampleRate
#define audioMasterSetTime qel_fst_audioMasterSetTime
#define audioMasterWillReplaceOrAccumulate qel_fst_audioMasterWillReplaceOrAccumulate
#define audioMasterVendorSpecific qel_fst_audioMasterVendorSpecific
#define audioMasterOpenFileSelector qel_fst_audioMasterOpenFileSelector
#define audioMasterCloseFileSelector qel_fst_audioMasterCloseFileSelector
#define audioMasterEditFile qel_fst_audioMasterEditFile
#define audioMasterGetChunkFile qel_fst_audioMasterGetChunkFile
#define audioMasterGetInputSpeakerArrangement qel_fst_audioMasterGetInputSpeakerArrangement
#define effKeysRequired qel_fst_effKeysRequired
#define effEditDraw qel_fst_effEditDraw
#define effEditMouse qel_fst_effEditMouse
#define effEditSleep qel_fst_effEditSleep
#define effEditTop qel_fst_effEditTop
#define effGetNumMidiInputChannels qel_fst_effGetNumMidiInputChannels
#define effGetNumMidiOutputChannels qel_fst_effGetNumMidiOutputChannels
#define effSetBypass qel_fst_effSetBypass
#define effGetTailSize qel_fst_effGetTailSize
#define effConnectInput qel_fst_effConnectInput
#define effConnectOutput qel_fst_effConnectOutput
#define effIdle qel_fst_effIdle
#define effBeginSetProgram qel_fst_effBeginSetProgram
#define effEndSetProgram qel_fst_effEndSetProgram
#define kSpeakerArrStereoSurround qel_fst_kSpeakerArrStereoSurround
#define kSpeakerArrStereoCenter qel_fst_kSpeakerArrStereoCenter
#define kSpeakerArrStereoSide qel_fst_kSpeakerArrStereoSide
#define kSpeakerArrStereoCLfe qel_fst_kSpeakerArrStereoCLfe
#define kSpeakerArr30Cine qel_fst_kSpeakerArr30Cine
#define kSpeakerArr30Music qel_fst_kSpeakerArr30Music
#define kSpeakerArr31Cine qel_fst_kSpeakerArr31Cine
#define kSpeakerArr31Music qel_fst_kSpeakerArr31Music
#define kSpeakerArr40Cine qel_fst_kSpeakerArr40Cine
#define kSpeakerArr40Music qel_fst_kSpeakerArr40Music
#define kSpeakerArr41Cine qel_fst_kSpeakerArr41Cine
#define kSpeakerArr41Music qel_fst_kSpeakerArr41Music
#define kSpeakerArr50 qel_fst_kSpeakerArr50
#define kSpeakerArr51 qel_fst_kSpeakerArr51
#define kSpeakerArr60Cine qel_fst_kSpeakerArr60Cine
#define kSpeakerArr60Music qel_fst_kSpeakerArr60Music
#define kSpeakerArr61Cine qel_fst_kSpeakerArr61Cine
#define kSpeakerArr61Music qel_fst_kSpeakerArr61Music
#define kSpeakerArr70Cine qel_fst_kSpeakerArr70Cine
#define kSpeakerArr70Music qel_fst_kSpeakerArr70Music
#define kSpeakerArr71Cine qel_fst_kSpeakerArr71Cine
#define kSpeakerArr71Music qel_fst_kSpeakerArr71Music
#define kSpeakerArr80Cine qel_fst_kSpeakerArr80Cine
#define kSpeakerArr80Music qel_fst_kSpeakerArr80Music
#define kSpeakerArr81Cine qel_fst_kSpeakerArr81Cine
#define kSpeakerArr81Music qel_fst_kSpeakerArr81Music
#define kSpeakerC qel_fst_kSpeakerC
#define kSpeakerLfe qel_fst_kSpeakerLfe
#define kSpeakerLs qel_fst_kSpeakerLs
#define kSpeakerRs qel_fst_kSpeakerRs
#define kSpeakerLc qel_fst_kSpeakerLc
#define kSpeakerRc qel_fst_kSpeakerRc
#define kSpeakerS qel_fst_kSpeakerS
#define kSpeakerSl qel_fst_kSpeakerSl
#define kSpeakerSr qel_fst_kSpeakerSr
#define kSpeakerTm qel_fst_kSpeakerTm
#define kSpeakerTfl qel_fst_kSpeakerTfl
#define kSpeakerTfc qel_fst_kSpeakerTfc
#define kSpeakerTfr qel_fst_kSpeakerTfr
#define kSpeakerTrl qel_fst_kSpeakerTrl
#define kSpeakerTrc qel_fst_kSpeakerTrc
#define kSpeakerTrr qel_fst_kSpeakerTrr
#define kSpeakerLfe2 qel_fst_kSpeakerLfe2
#define kSpeakerUndefined qel_fst_kSpeakerUndefined
#define kVstAutomationReading qel_fst_kVstAutomationReading
#define kVstAutomationWriting qel_fst_kVstAutomationWriting
#define kVstAutomationUnsupported qel_fst_kVstAutomationUnsupported
#define kVstPinIsActive qel_fst_kVstPinIsActive
#define kVstPinUseSpeaker qel_fst_kVstPinUseSpeaker
#define kVstPinIsStereo qel_fst_kVstPinIsStereo
#define kVstSmpte239fps qel_fst_kVstSmpte239fps
#define kVstSmpte24fps qel_fst_kVstSmpte24fps
#define kVstSmpte249fps qel_fst_kVstSmpte249fps
#define kVstSmpte25fps qel_fst_kVstSmpte25fps
#define kVstSmpte2997dfps qel_fst_kVstSmpte2997dfps
#define kVstSmpte2997fps qel_fst_kVstSmpte2997fps
#define kVstSmpte30dfps qel_fst_kVstSmpte30dfps
#define kVstSmpte30fps qel_fst_kVstSmpte30fps
#define kVstSmpte599fps qel_fst_kVstSmpte599fps
#define kVstSmpte60fps qel_fst_kVstSmpte60fps
#define kVstSmpteFilm16mm qel_fst_kVstSmpteFilm16mm
#define kVstSmpteFilm35mm qel_fst_kVstSmpteFilm35mm
#define kVstProcessLevelUser qel_fst_kVstProcessLevelUser
#define kVstLangEnglish qel_fst_kVstLangEnglish
#define VstSpeakerArrangement qel_fst_VstSpeakerArrangement
#define VstTimeInfo qel_fst_VstTimeInfo

// fst announces its unconfirmed constants through #warning lines and deprecation attributes,
// both only when it sees a GNU-compatible compiler. Hiding the compiler macros while it is read
// keeps them out of every build (a diagnostic pragma cannot silence #warning in GCC 12's C++
// front end, which lexes ahead of pragmas).
#pragma push_macro("__GNUC__")
#pragma push_macro("__clang__")
#undef __GNUC__
#undef __clang__

#define FST2VST 1
#include <pluginterfaces/fst/fst.h>

#pragma pop_macro("__clang__")
#pragma pop_macro("__GNUC__")

#undef audioMasterCloseWindow
#undef audioMasterOpenWindow
#undef audioMasterSetIcon
#undef audioMasterUpdateDisplay
#undef audioMasterGetParameterQuantization
#undef audioMasterGetNumAutomatableParameters
#undef audioMasterGetAutomationState
#undef audioMasterGetInputLatency
#undef audioMasterGetOutputLatency
#undef audioMasterGetDirectory
#undef audioMasterGetLanguage
#undef audioMasterGetOutputSpeakerArrangement
#undef audioMasterOfflineGetCurrentMetaPass
#undef audioMasterOfflineGetCurrentPass
#undef audioMasterOfflineRead
#undef audioMasterOfflineStart
#undef audioMasterOfflineWrite
#undef audioMasterGetNextPlug
#undef audioMasterGetPreviousPlug
#undef audioMasterIdle
#undef audioMasterNeedIdle
#undef audioMasterIOChanged
#undef audioMasterPinConnected
#undef audioMasterSetOutputSampleRate
#undef audioMasterSetTime
#undef audioMasterWillReplaceOrAccumulate
#undef audioMasterVendorSpecific
#undef audioMasterOpenFileSelector
#undef audioMasterCloseFileSelector
#undef audioMasterEditFile
#undef audioMasterGetChunkFile
#undef audioMasterGetInputSpeakerArrangement
#undef effKeysRequired
#undef effEditDraw
#undef effEditMouse
#undef effEditSleep
#undef effEditTop
#undef effGetNumMidiInputChannels
#undef effGetNumMidiOutputChannels
#undef effSetBypass
#undef effGetTailSize
#undef effConnectInput
#undef effConnectOutput
#undef effIdle
#undef effBeginSetProgram
#undef effEndSetProgram
#undef kSpeakerArrStereoSurround
#undef kSpeakerArrStereoCenter
#undef kSpeakerArrStereoSide
#undef kSpeakerArrStereoCLfe
#undef kSpeakerArr30Cine
#undef kSpeakerArr30Music
#undef kSpeakerArr31Cine
#undef kSpeakerArr31Music
#undef kSpeakerArr40Cine
#undef kSpeakerArr40Music
#undef kSpeakerArr41Cine
#undef kSpeakerArr41Music
#undef kSpeakerArr50
#undef kSpeakerArr51
#undef kSpeakerArr60Cine
#undef kSpeakerArr60Music
#undef kSpeakerArr61Cine
#undef kSpeakerArr61Music
#undef kSpeakerArr70Cine
#undef kSpeakerArr70Music
#undef kSpeakerArr71Cine
#undef kSpeakerArr71Music
#undef kSpeakerArr80Cine
#undef kSpeakerArr80Music
#undef kSpeakerArr81Cine
#undef kSpeakerArr81Music
#undef kSpeakerC
#undef kSpeakerLfe
#undef kSpeakerLs
#undef kSpeakerRs
#undef kSpeakerLc
#undef kSpeakerRc
#undef kSpeakerS
#undef kSpeakerSl
#undef kSpeakerSr
#undef kSpeakerTm
#undef kSpeakerTfl
#undef kSpeakerTfc
#undef kSpeakerTfr
#undef kSpeakerTrl
#undef kSpeakerTrc
#undef kSpeakerTrr
#undef kSpeakerLfe2
#undef kSpeakerUndefined
#undef kVstAutomationReading
#undef kVstAutomationWriting
#undef kVstAutomationUnsupported
#undef kVstPinIsActive
#undef kVstPinUseSpeaker
#undef kVstPinIsStereo
#undef kVstSmpte239fps
#undef kVstSmpte24fps
#undef kVstSmpte249fps
#undef kVstSmpte25fps
#undef kVstSmpte2997dfps
#undef kVstSmpte2997fps
#undef kVstSmpte30dfps
#undef kVstSmpte30fps
#undef kVstSmpte599fps
#undef kVstSmpte60fps
#undef kVstSmpteFilm16mm
#undef kVstSmpteFilm35mm
#undef kVstProcessLevelUser
#undef kVstLangEnglish
#undef VstSpeakerArrangement
#undef VstTimeInfo

/** Host opcodes (audio-master callback) that fst leaves as placeholders. */
enum
{
    audioMasterIdle = 3,
    audioMasterPinConnected = 4,
    audioMasterSetTime = 9,
    audioMasterGetNumAutomatableParameters = 11,
    audioMasterGetParameterQuantization = 12,
    audioMasterIOChanged = 13,
    audioMasterNeedIdle = 14,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetPreviousPlug = 20,
    audioMasterGetNextPlug = 21,
    audioMasterWillReplaceOrAccumulate = 22,
    audioMasterGetAutomationState = 24,
    audioMasterOfflineStart = 25,
    audioMasterOfflineRead = 26,
    audioMasterOfflineWrite = 27,
    audioMasterOfflineGetCurrentPass = 28,
    audioMasterOfflineGetCurrentMetaPass = 29,
    audioMasterSetOutputSampleRate = 30,
    audioMasterGetOutputSpeakerArrangement = 31,
    audioMasterVendorSpecific = 35,
    audioMasterSetIcon = 36,
    audioMasterGetLanguage = 38,
    audioMasterOpenWindow = 39,
    audioMasterCloseWindow = 40,
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    audioMasterOpenFileSelector = 45,
    audioMasterCloseFileSelector = 46,
    audioMasterEditFile = 47,
    audioMasterGetChunkFile = 48,
    audioMasterGetInputSpeakerArrangement = 49
};

/** Effect opcodes (effect dispatcher) that fst leaves as placeholders or lacks. */
enum
{
    effGetVu = 9,
    effEditDraw = 16,
    effEditMouse = 17,
    effEditKey = 18,
    effEditTop = 20,
    effEditSleep = 21,
    effGetNumProgramCategories = 28,
    effCopyProgram = 30,
    effConnectInput = 31,
    effConnectOutput = 32,
    effGetCurrentPosition = 36,
    effGetDestinationBuffer = 37,
    effOfflineNotify = 38,
    effOfflinePrepare = 39,
    effOfflineRun = 40,
    effProcessVarIo = 41,
    effSetBlockSizeAndSampleRate = 43,
    effSetBypass = 44,
    effGetErrorText = 46,
    effGetTailSize = 52,
    effIdle = 53,
    effGetIcon = 54,
    effSetViewPosition = 55,
    effGetParameterProperties = 56,
    effKeysRequired = 57,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effSetEditKnobMode = 61,
    effGetMidiProgramName = 62,
    effGetMidiProgramCategory = 64,
    effHasMidiProgramsChanged = 65,
    effGetMidiKeyName = 66,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effSetPanLaw = 74,
    effBeginLoadBank = 75,
    effBeginLoadProgram = 76,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79
};

/** Speaker arrangement types and speaker positions that fst leaves as placeholders. */
enum
{
    kSpeakerArrStereoSurround = 2,
    kSpeakerArrStereoCenter = 3,
    kSpeakerArrStereoSide = 4,
    kSpeakerArrStereoCLfe = 5,
    kSpeakerArr30Cine = 6,
    kSpeakerArr30Music = 7,
    kSpeakerArr31Cine = 8,
    kSpeakerArr31Music = 9,
    kSpeakerArr40Cine = 10,
    kSpeakerArr40Music = 11,
    kSpeakerArr41Cine = 12,
    kSpeakerArr41Music = 13,
    kSpeakerArr50 = 14,
    kSpeakerArr51 = 15,
    kSpeakerArr60Cine = 16,
    kSpeakerArr60Music = 17,
    kSpeakerArr61Cine = 18,
    kSpeakerArr61Music = 19,
    kSpeakerArr70Cine = 20,
    kSpeakerArr70Music = 21,
    kSpeakerArr71Cine = 22,
    kSpeakerArr71Music = 23,
    kSpeakerArr80Cine = 24,
    kSpeakerArr80Music = 25,
    kSpeakerArr81Cine = 26,
    kSpeakerArr81Music = 27,

    kSpeakerC = 3,
    kSpeakerLfe = 4,
    kSpeakerLs = 5,
    kSpeakerRs = 6,
    kSpeakerLc = 7,
    kSpeakerRc = 8,
    kSpeakerS = 9,
    kSpeakerSl = 10,
    kSpeakerSr = 11,
    kSpeakerTm = 12,
    kSpeakerTfl = 13,
    kSpeakerTfc = 14,
    kSpeakerTfr = 15,
    kSpeakerTrl = 16,
    kSpeakerTrc = 17,
    kSpeakerTrr = 18,
    kSpeakerLfe2 = 19,
    kSpeakerUndefined = 0x7fffffff
};

/** Time record flags, automation states, pin flags, SMPTE rates and levels fst lacks. */
enum
{
    kVstAutomationReading = 1 << 6,
    kVstAutomationWriting = 1 << 7,

    kVstAutomationUnsupported = 0,
    kVstAutomationOff = 1,
    kVstAutomationRead = 2,
    kVstAutomationWrite = 3,
    kVstAutomationReadWrite = 4,

    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2,

    kVstSmpte24fps = 0,
    kVstSmpte25fps = 1,
    kVstSmpte2997fps = 2,
    kVstSmpte30fps = 3,
    kVstSmpte2997dfps = 4,
    kVstSmpte30dfps = 5,
    kVstSmpteFilm16mm = 6,
    kVstSmpteFilm35mm = 7,
    kVstSmpte239fps = 10,
    kVstSmpte249fps = 11,
    kVstSmpte599fps = 12,
    kVstSmpte60fps = 13,

    kVstProcessLevelUser = 1,
    kVstLangEnglish = 1
};

/** Parameter property flags (VstParameterProperties::flags). */
enum
{
    kVstParameterIsSwitch = 1 << 0,
    kVstParameterUsesIntegerMinMax = 1 << 1,
    kVstParameterUsesFloatStep = 1 << 2,
    kVstParameterUsesIntStep = 1 << 3,
    kVstParameterSupportsDisplayIndex = 1 << 4,
    kVstParameterSupportsDisplayCategory = 1 << 5,
    kVstParameterCanRamp = 1 << 6
};

/** Longest parameter label and category label, without the terminating NUL. */
enum
{
    kVstMaxCategLabelLen = 24,
    kVstMaxEffectNameLen = 32
};

/** How a parameter is stepped and labelled; asked with effGetParameterProperties (152 bytes). */
typedef struct VstParameterProperties
{
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[64];
    VstInt32 flags;
    VstInt32 minInteger;
    VstInt32 maxInteger;
    VstInt32 stepInteger;
    VstInt32 largeStepInteger;
    char shortLabel[8];
    short displayIndex;
    short category;
    short numParametersInCategory;
    short reserved;
    char categoryLabel[24];
    char future[16];
} VstParameterProperties;

#ifdef __cplusplus
static_assert (sizeof (VstParameterProperties) == 152, "VstParameterProperties must be 152 bytes");
static_assert (__builtin_offsetof (VstParameterProperties, flags) == 76, "VstParameterProperties layout");
static_assert (__builtin_offsetof (VstParameterProperties, shortLabel) == 96, "VstParameterProperties layout");
#endif

/** The host's transport position, answered to audioMasterGetTime (88 bytes). fst's own record
    carries two invented fields and is 96 bytes long. */
typedef struct VstTimeInfo
{
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;
    VstInt32 smpteFrameRate;
    VstInt32 samplesToNextClock;
    VstInt32 flags;
} VstTimeInfo;

#ifdef __cplusplus
static_assert (sizeof (VstTimeInfo) == 88, "VstTimeInfo must be 88 bytes");
#endif

/** A speaker arrangement with room for eight speakers, which is what hosts allocate and fill.
    fst declares the speaker array without a size, so a host writing eight entries into it would
    run past the record. */
typedef struct VstSpeakerArrangement
{
    VstInt32 type;
    VstInt32 numChannels;
    VstSpeakerProperties speakers[8];
} VstSpeakerArrangement;
