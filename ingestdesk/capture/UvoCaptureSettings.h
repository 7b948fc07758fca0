// Where a capture goes and under which name: a plain record filled afresh
// from the stored capture settings before each use (the capture setup panel
// is the only writer), with the small operations every capture path shares.
#pragma once

#include "media/core/ZAVAudioBase.h"

#include <QString>

#include <cstdint>

struct UvoCaptureSettings {
    QString fullClipName;      // file to write, with extension
    QString fileName;
    QString capturePath;       // capture folder, trailing separator
    QString sequenceFolder;    // folder of an image-sequence capture, or empty
    QString fileExtension = QStringLiteral("mov");
    QString fileType = QStringLiteral("MOV File");
    QString reelName;
    QString sceneName;
    QString takeName = QStringLiteral("01");
    int32_t useFileName = 2;   // check states: 0 unchecked, 2 checked
    int32_t useReelInClipName = 2;
    int32_t useSceneInClipName = 0;
    int32_t useTakeInClipName = 2;
    int32_t typeIndex = -1;
    bool closedCaptions = false;
    int32_t videoFormatIndex = 0;
    uint32_t videoFormatFourcc = 0x32767579;   // '2vuy', 8 bit YCbCr
    int32_t videoCodecNumber = -1;
    QString videoCodecFlag;
    uint32_t audioFourcc = 0x34326E69;         // 'in24', 24 bit LE PCM
    int32_t audioChannelCount = 16;
    ZAVAudioBase audioChannels;

    UvoCaptureSettings();

    bool isSequenceCapture() const;
    QString captureFolder() const;
    QString captureFileName() const;
    QString captureFilePath() const;
    // Creates the sequence folder when the capture path exists; returns the
    // folder the capture writes into.
    QString prepareCaptureFolder() const;
    bool captureTargetExists() const;
};

// Fills every field from the application's settings and preferences; never
// fails (absent keys give the defaults, non-numbers 0).
void readCaptureSettings(UvoCaptureSettings* settings);
