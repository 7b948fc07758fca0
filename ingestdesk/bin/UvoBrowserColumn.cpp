// The bin's column table and the genre texts.
#include "ingestdesk/bin/UvoBrowserColumn.h"

#include <QCoreApplication>

namespace {

// Holds the fixed table of bin columns and translates between column ids, text keys, and genre
// values and their texts. A row's first number is both its id and its place in the array: column()
// indexes by it and idForKey() returns it, so a new or moved row needs the numbers kept in step.
// Titles are only marked for translation here and are translated when asked for.
const UvoBrowserColumn kColumns[UvoBrowserColumns::Count] = {
    {0, QT_TRANSLATE_NOOP("UvoBrowserColumn", "Name"), "name", 191, true},
    {1, QT_TRANSLATE_NOOP("UvoBrowserColumn", "Id"), "id", 63, false},
    {2, QT_TRANSLATE_NOOP("UvoBrowserColumn", "Type"), "type", 63, false},
    {3, QT_TRANSLATE_NOOP("UvoBrowserColumn", "Frame Size"), "size", 80, false},
    {4, QT_TRANSLATE_NOOP("UvoBrowserColumn", "Rate"), "rate", 43, false},
    {5, QT_TRANSLATE_NOOP("UvoBrowserColumn", "DF"), "drop_frame", 43, false},
    {6, QT_TRANSLATE_NOOP("UvoBrowserColumn", "Tracks"), "tracks", 53, true},
    {7, QT_TRANSLATE_NOOP("UvoBrowserColumn", "Tape"), "tape", 41, true},
    {8, QT_TRANSLATE_NOOP("UvoBrowserColumn", "Media In"), "media_in", 83, true},
    {9, QT_TRANSLATE_NOOP("UvoBrowserColumn", "Media Out"), "media_out", 83, true},
    {10, QT_TRANSLATE_NOOP("UvoBrowserColumn", "Media Dur"), "media_duration", 83, true},
    {11, QT_TRANSLATE_NOOP("UvoBrowserColumn", "Mark In"), "mark_in", 83, false},
    {12, QT_TRANSLATE_NOOP("UvoBrowserColumn", "Mark Out"), "mark_out", 83, false},
    {13, QT_TRANSLATE_NOOP("UvoBrowserColumn", "Mark Dur"), "mark_duration", 83, false},
    {14, QT_TRANSLATE_NOOP("UvoBrowserColumn", "Video Fmt"), "video_format_name", 90, false},
    {15, QT_TRANSLATE_NOOP("UvoBrowserColumn", "Audio Fmt"), "audio_format_name", 80, false},
    {16, QT_TRANSLATE_NOOP("UvoBrowserColumn", "Video"), "video_fourcc", 46, false},
    {17, QT_TRANSLATE_NOOP("UvoBrowserColumn", "Audio"), "audio_fourcc", 46, false},
    {18, QT_TRANSLATE_NOOP("UvoBrowserColumn", "Genre"), "genre", 51, false},
    {19, QT_TRANSLATE_NOOP("UvoBrowserColumn", "Author"), "meta_author", 60, false},
    {20, QT_TRANSLATE_NOOP("UvoBrowserColumn", "Copyright"), "meta_copyright", 77, false},
    {21, QT_TRANSLATE_NOOP("UvoBrowserColumn", "Online"), "online", 53, false},
    {22, QT_TRANSLATE_NOOP("UvoBrowserColumn", "Seq"), "sequence", 53, false},
    {23, QT_TRANSLATE_NOOP("UvoBrowserColumn", "Status"), "status", 60, false},
};

} // namespace

// The context string has to equal the one in the table's QT_TRANSLATE_NOOP marks, or the lookup
// finds nothing and returns the source title.
QString UvoBrowserColumn::translatedTitle() const
{
    return QCoreApplication::translate("UvoBrowserColumn", title);
}

namespace UvoBrowserColumns {

const UvoBrowserColumn &column(int id)
{
    // An id out of range falls back to the first column, so the -1 of a failed idForKey() would
    // yield Name; callers that care must test for it first.
    if (id < 0 || id >= Count)
        id = 0;
    return kColumns[id];
}

// Compares the whole key, case included: "media_in" gives 8, "Media In" gives -1.
int idForKey(const QString &key)
{
    for (const UvoBrowserColumn &c : kColumns)
        if (key == QLatin1String(c.key))
            return c.id;
    return -1;
}

UVO::BrowserFileGenre genreFromText(const QString &text)
{
    // Relies on the enumerators running without gaps from Video up to Unknown, which ends the
    // search and is the answer for text that matches none.
    for (int g = UVO::Video; g < UVO::Unknown; ++g)
        if (text == QLatin1String(UVO::BrowserFileGenreText(UVO::BrowserFileGenre(g))))
            return UVO::BrowserFileGenre(g);
    return UVO::Unknown;
}

QString genreText(UVO::BrowserFileGenre genre)
{
    return QString::fromLatin1(UVO::BrowserFileGenreText(genre));
}

// Decides which items can be batch captured and which are deleted without the extra non-media
// question; Unknown counts as non-media.
bool isMediaGenre(UVO::BrowserFileGenre genre)
{
    return genre == UVO::Video || genre == UVO::AudioVideo || genre == UVO::Audio;
}

} // namespace UvoBrowserColumns
