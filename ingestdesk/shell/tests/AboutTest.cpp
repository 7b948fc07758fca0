// The about box (its title, labels, flags, size and credits) and its
// version and copyright texts, and the menu label that reports presses.
#include "ShellTestApp.h"

#include "ingestdesk/bin/capture/UvoMenuLabel.h"
#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/shell/UvoAbout.h"
#include "sdk/src/VRDVersion.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

using namespace ShellTest;

namespace {

// A label that is not found gives the text "<missing>", so the comparison fails with a readable
// value instead of dereferencing null.
QString labelText(const UvoAbout &about, const char *name)
{
    const QLabel *label = about.findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

} // namespace

TEST_F(ShellFixture, AboutBoxShowsNameVersionNoticeAndCredits)
{
    UvoAbout about;
    EXPECT_EQ(about.windowTitle(), gAppStrings["about_dialog_title"]);
    // The title is also compared with literal text, because the check against the string table
    // alone would still pass if the table entry changed. 0x2122 is the trade mark sign.
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Zav Stavel") + QChar(0x2122));
    EXPECT_EQ(about.objectName(), QStringLiteral("about"));
    // A tool window with a customised title bar and a close button.
    EXPECT_EQ(int(about.windowFlags()) & 0x0A00000B, 0x0A00000B);
    EXPECT_EQ(about.size(), QSize(380, 400));
    EXPECT_EQ(labelText(about, "aboutName"), gAppStrings["full_app_name"]);
    EXPECT_EQ(labelText(about, "aboutVersion"),
              QStringLiteral("1.3 (SDK %1)").arg(QString::fromStdString(GetVersionString(false))));
    EXPECT_EQ(labelText(about, "aboutCopyright"), gAppStrings["about_copyright_line1"]);
    EXPECT_EQ(labelText(about, "aboutCopyright2"), gAppStrings["about_copyright_line2"]);
    const QLabel *icon = about.findChild<QLabel *>(QStringLiteral("aboutIcon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->pixmap(Qt::ReturnByValue).size(), QSize(48, 48));

    QTextEdit *credits = about.creditsBox();
    EXPECT_TRUE(credits->isReadOnly());
    const QStringList lines = credits->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("VTR/DDR serial control library SDK"));
    EXPECT_FALSE(lines[1].isEmpty());
    EXPECT_TRUE(lines[2].isEmpty());
    // A cursor at position 0 means that filling in the text has not left it at the end of the
    // credits.
    EXPECT_EQ(credits->textCursor().position(), 0);

    // The box closes by its own button where no window manager draws one.
    QDialogButtonBox *buttons = about.findChild<QDialogButtonBox *>(QStringLiteral("aboutButtons"));
    ASSERT_NE(buttons, nullptr);
    QPushButton *close = buttons->button(QDialogButtonBox::Close);
    ASSERT_NE(close, nullptr);
    about.show();
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
    // Close has the reject role in a QDialogButtonBox, so the click ends the dialog as Rejected.
    EXPECT_EQ(about.result(), int(QDialog::Rejected));
}

// The third number is left out when it is zero: 1, 3, 0 gives "1.3", while 1, 3, 2 gives "1.3.2".
// A zero in the second place stays, as in "10.0.11".
TEST(AboutTexts, VersionShowsThePointOnlyWhenNotZero)
{
    EXPECT_EQ(aboutVersionTextFor(1, 3, 0), QStringLiteral("1.3"));
    EXPECT_EQ(aboutVersionTextFor(1, 3, 2), QStringLiteral("1.3.2"));
    EXPECT_EQ(aboutVersionTextFor(10, 0, 11), QStringLiteral("10.0.11"));
    ShellTest::ensureApp();
    // This pins the program's own version, so the text has to change when the version does.
    EXPECT_EQ(aboutVersionText(), QStringLiteral("1.3"));
}

// The match is case-sensitive and replaces each occurrence, so "(C)(C)" becomes two signs and
// "(c)" stays as typed.
TEST(AboutTexts, OnlyUpperCaseCIsTheCopyrightSign)
{
    ShellTest::ensureApp();
    const QString sign = QString(QChar(0x00A9));
    EXPECT_EQ(aboutCopyrightTextFrom(QStringLiteral("(C) 2020 Zav")), sign + QStringLiteral(" 2020 Zav"));
    EXPECT_EQ(aboutCopyrightTextFrom(QStringLiteral("(c) 2020 Zav")), QStringLiteral("(c) 2020 Zav"));
    EXPECT_EQ(aboutCopyrightTextFrom(QStringLiteral("(C)(C)")), sign + sign);
    EXPECT_EQ(aboutCopyrightTextFrom(QString()), gAppStrings["about_copyright_line1"]);
    EXPECT_EQ(aboutCopyrightText(), gAppStrings["about_copyright_line1"]);
}

TEST(AboutMenuLabel, PressReportsTheLabelReleaseNothing)
{
    ShellTest::ensureApp();
    UvoMenuLabel label(QStringLiteral("Codec"));
    label.resize(80, 20);
    QSignalSpy clicks(&label, &UvoMenuLabel::menuClicked);
    // Three presses and three releases must give three signals. If a release reported too, there
    // would be six.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(&label, button);
        QTest::mouseRelease(&label, button);
    }
    ASSERT_EQ(clicks.size(), 3);
    // The second signal argument is the pressed label itself, which lets one receiver serve
    // several labels.
    for (const QList<QVariant> &c : clicks)
        EXPECT_EQ(c[1].value<QWidget *>(), &label);
}
