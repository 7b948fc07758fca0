// Which files the bin takes in: media the clip module opens with video or
// audio, the edit lists the batch module reads, and folders of numbered
// image frames (taken in as their first frame). Used before dropped and
// imported files are added.
#pragma once

#include <QFileInfo>
#include <QString>

// True for a supported file; a folder of frames points info at its first frame.
bool isSupportedMediaFile(QFileInfo &info);
// The first *.dpx, *.tga or *.bmp file of a folder by name (regular, readable
// files only, no links), as folder + "/" + name; "" when there is none.
QString firstSequenceFile(const QString &folderPath);

// The description of an edit-list extension (".ale", "edl", ...) from the batch
// module's formats, matched ignoring case; false when no format has it.
bool edlDescriptionForSuffix(const QString &suffix, QString *description);

// The framework's path value of a text.
class RynPath;
RynPath binPath(const QString &text);
