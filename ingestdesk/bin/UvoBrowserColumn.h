// The bin's column table: the 24 columns every bin item carries, with the key
// under which the media probe reports each value, its header title and its
// default width and visibility. One table serves the model, the bin-file
// reader and writer, the header menu and the probe-result rules, so they
// cannot disagree about the column order.
#pragma once

#include "ingestdesk/engines/UvoEditInfo.h"

#include <QString>

struct UvoBrowserColumn {
    int id;
    const char *title;   // untranslated; title() passes it through tr
    const char *key;
    int defaultWidth;
    bool shownByDefault;

    QString translatedTitle() const;
};

namespace UvoBrowserColumns {

constexpr int Count = 24;
// Positions of an item's data list: 0 is the path, column c sits at c + 1.
constexpr int PathPosition = 0;
constexpr int ItemPositions = Count + 1;

enum Id {
    Name = 0, Id = 1, Type = 2, Size = 3, Rate = 4, DropFrame = 5, Tracks = 6, Tape = 7,
    MediaIn = 8, MediaOut = 9, MediaDuration = 10, MarkIn = 11, MarkOut = 12, MarkDuration = 13,
    VideoFormatName = 14, AudioFormatName = 15, VideoFourcc = 16, AudioFourcc = 17, Genre = 18,
    MetaAuthor = 19, MetaCopyright = 20, Online = 21, Sequence = 22, Status = 23,
};

const UvoBrowserColumn &column(int id);
// The column id of a key, or -1.
int idForKey(const QString &key);
// The data-list position of a column.
constexpr int position(int id) { return id + 1; }

// The genre of a genre text ("Video", "Audio-Video", ...); any other text is Unknown.
UVO::BrowserFileGenre genreFromText(const QString &text);
QString genreText(UVO::BrowserFileGenre genre);
// True for Video, Audio-Video and Audio: the genres with media files.
bool isMediaGenre(UVO::BrowserFileGenre genre);

} // namespace UvoBrowserColumns
