// Media-handling choices no pane edits: the codec preferred per fourcc (handed
// to the codec collection as a pack of rows), the toolkit preferred per codec
// and the four playback overrides, with the slots an editor for them uses.
#include "ingestdesk/capture/PathConversions.h"
#include "ingestdesk/capture/PreferredToolkits.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/capture/preferences/PreferenceCatalogue.h"
#include "media/core/RynBase.h"
#include "media/core/RynPath.h"
#include "media/core/data/RynDataCodecFeatures.h"
#include "media/core/data/RynDataPack.h"

#include <QComboBox>
#include <QHash>
#include <QSettings>
#include <QStringList>
#include <QVariantMap>

namespace {

// The prefix must agree with what preferredCodecKey() builds: applyPreferredCodecs() finds the
// codes by this prefix but reads each value back through that key.
const char kCodecKeyPrefix[] = "prefs/preferred_codec_for_";

// Borrowed pointer, never deleted here. Its owner must pass null to setCodecPackNode() before the
// node goes away, because every later codec change uses it.
RynBase* gCodecPackNode = nullptr;

// Two decimal numbers separated by one separator; each part that is no
// number reads 0.
bool parsePair(const QString& text, QChar separator, int* first, int* second)
{
    // Empty parts are kept so that "/1001" still splits in two and reads as 0 and 1001, leaving
    // the refusal to the caller's positive check. An empty text gives one part and fails, which is
    // how an unset override is recognised; the outputs then stay untouched.
    const QStringList parts = text.split(separator, Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return false;
    *first = parts[0].toInt();
    *second = parts[1].toInt();
    return true;
}

// Gives null when the sender is no combo box, and also when a slot is called directly instead of
// by a signal; the slots below then do nothing.
QComboBox* senderCombo(QObject* sender) { return qobject_cast<QComboBox*>(sender); }

}  // namespace

// An empty result means no preference for this fourcc, whether the key is absent or was cleared by
// choosing entry 0.
QString UvoPreferences::preferredCodecFor(uint32_t fourcc)
{
    QSettings settings;
    return settings.value(preferredCodecKey(fourcc), QString()).toString();
}

// Setting the node sends nothing to it; applyPreferredCodecs() has to be called afterwards for
// stored choices to reach the collection.
void UvoPreferences::setCodecPackNode(RynBase* packNode) { gCodecPackNode = packNode; }

void UvoPreferences::applyPreferredCodecs()
{
    RynBase* pack = gCodecPackNode;
    if (!pack)
        return;

    // Codec module name -> its index in the collection, from decoding rows;
    // the first row with a name wins.
    RynDataCodecFeatures features;
    pack->Query(&features);
    QHash<QString, int64_t> codecIndex;
    int64_t rows = 0;
    features.QueryType64(RynDataCodecFeatures::kRows, &rows);
    for (int64_t i = 0; i < rows; ++i) {
        int64_t capability = 0;
        // A row is kept only if its direction can be read and has bit 2 set: 2 and 3 pass, 1 is
        // skipped.
        if (features.QueryType64N(RynDataCodecFeatures::kDirection, &capability, unsigned(i)) != 0 || !(capability & 2))
            continue;
        RynPath name;
        int64_t index = -1;
        features.QueryTypePathN(RynDataCodecFeatures::kFamily, &name, unsigned(i));
        features.QueryType64N(RynDataCodecFeatures::kPosition, &index, unsigned(i));
        const QString text = qStringFromRynPath(name);
        if (!codecIndex.contains(text))
            codecIndex.insert(text, index);
    }

    // The codes are collected first, and this settings object is closed before preferredCodecFor()
    // opens its own for each code.
    QStringList codes;
    {
        QSettings settings;
        // The key is taken by value because remove() edits it: "prefs/preferred_codec_for_avc1"
        // becomes "avc1".
        for (QString key : settings.allKeys()) {
            if (key.contains(QLatin1String(kCodecKeyPrefix))) {
                key.remove(QLatin1String(kCodecKeyPrefix));
                codes.append(key);
            }
        }
    }

    RynDataPack preferred;
    // Counts accepted rows rather than codes visited, so skipped codes leave no gaps in the pack.
    unsigned n = 0;
    for (const QString& code : codes) {
        // Fewer than four characters name no fourcc.
        if (code.size() < 4)
            continue;
        uint32_t fourcc = 0;
        // The first character ends up in the highest byte: "avc1" gives 0x61766331. The mask stops
        // a character above 127 from sign-extending over the bytes already placed, and characters
        // after the fourth are ignored.
        for (int c = 0; c < 4; ++c)
            fourcc = (fourcc << 8) | (code.at(c).toLatin1() & 0xff);
        const QString name = preferredCodecFor(fourcc);
        // Drops cleared choices, stored as empty text, and names for which the collection listed
        // no decoding row; the stored setting itself is kept.
        if (name.isEmpty() || !codecIndex.contains(name))
            continue;
        // Codec index and fourcc form one entry by sharing the same n.
        preferred.SetType64N(RynDataPack::kCodec, codecIndex.value(name), n);
        preferred.SetType64N(RynDataPack::kCode, fourcc, n);
        ++n;
    }
    // Set also when empty, so the collection's previous list is replaced.
    pack->Set(&preferred);
}

void UvoPreferences::preferredCodecChanged(int index)
{
    QComboBox* combo = senderCombo(sender());
    if (!combo || index < 0)
        return;
    // The fourcc is read from the chosen item, so every item must carry it, including entry 0,
    // which clears the choice.
    const uint32_t fourcc = uint32_t(combo->itemData(index, Qt::UserRole).toInt());
    // The visible text is what gets stored, so it must equal the codec name that
    // applyPreferredCodecs() looks up.
    const QString codec = index == 0 ? QString() : combo->currentText();
    {
        // The inner scope ends this settings object before the new choice is read back and sent to
        // the collection.
        QSettings settings;
        settings.setValue(preferredCodecKey(fourcc), codec);
    }
    applyPreferredCodecs();
}

void UvoPreferences::preferredToolkitChanged(int index)
{
    QComboBox* combo = senderCombo(sender());
    if (!combo || index < 0)
        return;
    // Here the item data is a codec name, not a fourcc. The choice is only stored; nothing is
    // pushed to the codec collection.
    const QString codec = combo->itemData(index, Qt::UserRole).toString();
    const QString toolkit = index == 0 ? QString() : combo->currentText();
    QSettings settings;
    settings.setValue(preferredToolkitKey(codec), toolkit);
}

void UvoPreferences::playbackBottomToTopChanged(int index)
{
    // Index -1, which a combo box signals when it loses its selection, is ignored. An item whose
    // data is -1 switches the override off, as the getter takes that value for none.
    if (QComboBox* combo = senderCombo(sender()); combo && index >= 0)
        PreferenceCatalogue::write(PreferenceId::OverrideBottomToTop, combo->itemData(index).toInt());
}

void UvoPreferences::playbackInterlaceChanged(int index)
{
    if (QComboBox* combo = senderCombo(sender()); combo && index >= 0)
        PreferenceCatalogue::write(PreferenceId::OverrideInterlace, combo->itemData(index).toInt());
}

void UvoPreferences::playbackTimebaseChanged(int index)
{
    QComboBox* combo = senderCombo(sender());
    if (!combo || index < 0)
        return;
    // A map with num 24000 and den 1001 is stored as "24000/1001". Missing entries read as 0, and
    // the resulting "0/0" is refused by playbackOverrideTimebase(), so such an item means no
    // override.
    const QVariantMap rate = combo->itemData(index).toMap();
    PreferenceCatalogue::write(PreferenceId::OverrideTimebase, QStringLiteral("%1/%2")
                                                                    .arg(rate.value(QStringLiteral("num")).toInt())
                                                                    .arg(rate.value(QStringLiteral("den")).toInt()));
}

void UvoPreferences::playbackAspectChanged(int index)
{
    QComboBox* combo = senderCombo(sender());
    if (!combo || index < 0)
        return;
    // Works like the time base but with a colon, which playbackOverrideAspect() splits on: x 16
    // and y 9 become "16:9".
    const QVariantMap aspect = combo->itemData(index).toMap();
    PreferenceCatalogue::write(PreferenceId::OverrideAspect, QStringLiteral("%1:%2")
                                                                  .arg(aspect.value(QStringLiteral("x")).toInt())
                                                                  .arg(aspect.value(QStringLiteral("y")).toInt()));
}

bool UvoPreferences::playbackOverrideBottomToTop(int* value)
{
    const int stored = PreferenceCatalogue::readInt(PreferenceId::OverrideBottomToTop);
    if (stored == -1)
        return false;
    // Any positive number counts as 1, while 0 and negatives other than -1 count as 0. The pointer
    // may be null when only the presence of an override matters.
    if (value)
        *value = stored > 0 ? 1 : 0;
    return true;
}

bool UvoPreferences::playbackOverrideInterlace(int* value)
{
    const int stored = PreferenceCatalogue::readInt(PreferenceId::OverrideInterlace);
    if (stored == -1)
        return false;
    // 0, 1 and 2 pass through unchanged; everything else, such as 7 or -5, becomes 3.
    if (value)
        *value = stored >= 0 && stored <= 2 ? stored : 3;
    return true;
}

bool UvoPreferences::playbackOverrideTimebase(int64_t* scale, int64_t* duration)
{
    int s = 0, d = 0;
    // A rate needs a positive scale as well as a duration: a zero or negative
    // one would give a clip no usable frame rate.
    if (!parsePair(PreferenceCatalogue::readText(PreferenceId::OverrideTimebase), QLatin1Char('/'), &s, &d) ||
        s <= 0 || d <= 0)
        return false;
    // Outputs are written only after both numbers passed, so on false the caller's values stay as
    // they were.
    if (scale)
        *scale = s;
    if (duration)
        *duration = d;
    return true;
}

// The default empty text has no colon and returns false, so without a stored aspect there is no
// override.
bool UvoPreferences::playbackOverrideAspect(int* x, int* y)
{
    int ax = 0, ay = 0;
    // Both sides positive: a zero or negative side is no picture aspect.
    if (!parsePair(PreferenceCatalogue::readText(PreferenceId::OverrideAspect), QLatin1Char(':'), &ax, &ay) ||
        ax <= 0 || ay <= 0)
        return false;
    if (x)
        *x = ax;
    if (y)
        *y = ay;
    return true;
}
