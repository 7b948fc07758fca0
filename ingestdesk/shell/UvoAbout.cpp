// The about box. A Linux program file carries no version resource, so the
// version shown is the one the build stamps into the program (ZAV_APP_VERSION,
// "major.minor.point.build") and otherwise the string table's; the notice is
// the string table's.
#include "ingestdesk/shell/UvoAbout.h"

#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/capture/PathConversions.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/shell/ShellResources.h"
#include "media/core/RynPath.h"
#include "media/core/clip/RynClip.h"
#include "media/core/data/RynDataCodecFeatures.h"
#include "media/core/data/RynDataMediaFeatures.h"
#include "sdk/src/VRDVersion.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QStringList>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Builds a dialog of centred labels above a read-only credits box. The constructor registers the
// images, stacks icon, name, version and notice, and creates m_credits before it calls
// fillCredits, which writes into it. The credits begin with fixed lines and grow by the texts of
// two feature lists, one asked of a clip and one of the data singleton. The version and notice
// texts come from free functions that need no dialog.
QLabel *centredLabel(QVBoxLayout *layout)
{
    QLabel *label = new QLabel;
    layout->addWidget(label, 0, Qt::AlignHCenter);
    return label;
}

// Every text of a feature list: count key, text key, row by row.
template <typename Features>
QStringList featureTexts(Features &features, int countKey, int textKey)
{
    QStringList texts;
    int64_t count = 0;
    // Any result but 0 counts as failure, so a source that cannot answer adds nothing to the
    // credits.
    if (features.QueryType64(countKey, &count) != 0)
        return texts;
    // The reported count is capped at kMaxRows, so the row number stays within the list's limit; a
    // row that cannot be read is skipped and the following ones are still tried.
    for (int64_t i = 0; i < count && i < int64_t(Features::kMaxRows); ++i) {
        RynPath text;
        if (features.QueryTypePathN(textKey, &text, unsigned(i)) == 0)
            texts << qStringFromRynPath(text);
    }
    return texts;
}

} // namespace

// 4, 2, 0 gives "4.2" and 4, 2, 1 gives "4.2.1".
QString aboutVersionTextFor(unsigned major, unsigned minor, unsigned point)
{
    QString text = QStringLiteral("%1.%2").arg(major).arg(minor);
    if (point != 0)
        text += QStringLiteral(".%1").arg(point);
    return text;
}

QString aboutVersionText()
{
    QString text = gAppStrings["app_version"];
#ifdef ZAV_APP_VERSION
    const QStringList parts = QStringLiteral(ZAV_APP_VERSION).split(QLatin1Char('.'));
    if (parts.size() >= 3)
        text = aboutVersionTextFor(parts[0].toUInt(), parts[1].toUInt(), parts[2].toUInt());
#endif
    return text;
}

QString aboutCopyrightTextFrom(const QString &stored)
{
    QString text = stored.isEmpty() ? gAppStrings["about_copyright_line1"] : stored;
    // Only the capital form is replaced; "(c)" stays as it is.
    text.replace(QStringLiteral("(C)"), gAppStrings["copyright_sign"], Qt::CaseSensitive);
    return text;
}

QString aboutCopyrightText()
{
    return aboutCopyrightTextFrom(QString());
}

UvoAbout::UvoAbout(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint)
{
    // Comes before the icon is loaded below: a pixmap from a ":/" path is empty while its
    // resources are not registered.
    initShellResources();
    setWindowTitle(gAppStrings["about_dialog_title"]);
    setObjectName(QStringLiteral("about"));
    setToolTip(QString());
    resize(380, 400);

    QVBoxLayout *layout = new QVBoxLayout(this);
    layout->addSpacing(10);
    QLabel *icon = centredLabel(layout);
    icon->setObjectName(QStringLiteral("aboutIcon"));
    icon->setPixmap(QPixmap(QStringLiteral(":/resources/media/icon-48.png")));
    QLabel *name = centredLabel(layout);
    name->setObjectName(QStringLiteral("aboutName"));
    name->setText(gAppStrings["full_app_name"]);
    name->setStyleSheet(QStringLiteral("font-weight: bold;font-size: 16px;"));
    layout->addSpacing(10);
    QLabel *version = centredLabel(layout);
    version->setObjectName(QStringLiteral("aboutVersion"));
    version->setText(aboutVersionText() + QStringLiteral(" (SDK ") + QString::fromStdString(GetVersionString(false)) +
                     QStringLiteral(")"));
    version->setStyleSheet(QStringLiteral("font-size: 13px;"));
    layout->addSpacing(10);
    QLabel *copyright = centredLabel(layout);
    copyright->setObjectName(QStringLiteral("aboutCopyright"));
    copyright->setText(aboutCopyrightText());
    QLabel *copyright2 = centredLabel(layout);
    copyright2->setObjectName(QStringLiteral("aboutCopyright2"));
    copyright2->setText(gAppStrings["about_copyright_line2"]);
    layout->addSpacing(10);

    m_credits = new QTextEdit;
    m_credits->setReadOnly(true);
    QHBoxLayout *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_credits, 1);
    layout->addLayout(row, 1);
    // A window manager that draws no title-bar button would leave no way
    // to close the box.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->setObjectName(QStringLiteral("aboutButtons"));
    // The Close button has the reject role, so the box reports it through rejected and not through
    // accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    fillCredits();
}

void UvoAbout::fillCredits()
{
    // setPlainText replaces the whole document, so the fixed lines must be set before the lists
    // are appended.
    m_credits->setPlainText(QStringLiteral("VTR/DDR serial control library SDK\n"
                                           "Serial deck control: Zav Video Systems, Inc., https://software.zav.example/\n"));
    QTextCursor cursor(m_credits->document());
    auto append = [&](const QStringList &texts) {
        for (const QString &text : texts) {
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(text + QLatin1Char('\n'));
        }
    };
    RynClip clip;
    RynDataMediaFeatures media;
    if (clip.Query(&media) == 0)
        append(featureTexts(media, RynDataMediaFeatures::kTextCount, RynDataMediaFeatures::kText));
    RynDataCodecFeatures codecs;
    if (UvoDataSingleton::instance()->queryPack(&codecs) == 0)
        append(featureTexts(codecs, RynDataCodecFeatures::kTexts, RynDataCodecFeatures::kText));
    // Puts the box's own cursor at the top, so that the credits are read from their first line.
    m_credits->moveCursor(QTextCursor::Start);
}
