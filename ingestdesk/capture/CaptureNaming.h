// The naming rules of a capture: settings keys of the group "capture", clip
// names from file name, reel, scene and take, counters, frame-number fields
// of image sequences, the codec-flag text, and the check that a scripted
// name stays a plain file name inside the capture folder.
#pragma once

#include "media/core/RynRect.h"

#include <QString>

#include <cstdint>

struct UvoCaptureSettings;

// "capture/" followed by the name.
QString captureSettingKey(const QString& name);

// With a sequence folder: true when it holds any entry; else true when the
// file exists in the folder. False when nothing can be read.
bool captureTargetExists(const QString& folder, const QString& sequenceFolder, const QString& fileName);

// "00000000" put in front of the extension; unchanged without one.
QString insertFrameNumberField(const QString& fileName);
// The digit run in front of the extension removed (clip_00000042.dpx -> clip_.dpx).
QString removeFrameNumber(const QString& fileName);
// Names ending in .dpx, .bmp, .tga or .png (case-sensitive).
bool isImageSequenceFileName(const QString& fileName);

// Reads "x=..;y=..;xprime=..;yprime=.." and the pixel aspect of x by y.
void parseCaptureCodecFlag(const UvoCaptureSettings& settings, RynRect* aspect, int64_t* x, int64_t* y,
                           int64_t* xprime, int64_t* yprime);

// Counters.
bool isLetterChar(QChar c);
bool incrementDigitText(QString* digits);
QString bumpCounterText(const QString& text);

// What the clip name is made of (the setup panel's fields).
struct ClipNameParts {
    QString fileName;
    bool useFileName = true;
    QString reelName;
    bool useReel = true;
    QString sceneName;
    bool useScene = false;
    QString takeName;
    bool useTake = true;
    bool isSequence = false;
    QString fileExtension;
    QString capturePath;   // the capture-path preference, with its trailing separator
};

// The clip name; with an override, the override stands for the file name.
QString buildClipName(const ClipNameParts& parts, bool withExtension, bool withCapturePath,
                      const QString* nameOverride = nullptr);

// Longest file name the capture setup accepts from a script.
constexpr int kMaxScriptedNameLength = 200;
// A name that stays a single entry of the capture folder: not empty, no
// separator, not "." or "..", no control character, at most the maximum length.
bool isConfinedFileName(const QString& name);
