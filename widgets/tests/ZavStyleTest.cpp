// The style: colour tables, sheet building per kind, the sheets parse cleanly
// on every widget, the slate check mark and the style hints.
#include "WidgetsTestApp.h"

#include "widgets/ZavApplication.h"
#include "widgets/ZavColorTable.h"
#include "widgets/ZavComboBox.h"
#include "widgets/ZavMenu.h"
#include "widgets/ZavSearchEdit.h"
#include "widgets/ZavSegmentControl.h"
#include "widgets/ZavStyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QGroupBox>
#include <QHeaderView>
#include <QFontInfo>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStyleOption>
#include <QTableWidget>
#include <QTextEdit>
#include <QWindow>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace {

// Returns a pointer into the table itself, valid as long as the table is, or nullptr when no entry
// has exactly this name. A name that is only a prefix does not match.
const ZavColorEntry *find(const std::vector<ZavColorEntry> &t, const char *name)
{
    for (const ZavColorEntry &e : t)
        if (qstrcmp(e.name, name) == 0)
            return &e;
    return nullptr;
}

// Index of the first entry with exactly this name, or -1 when there is none.
int position(const std::vector<ZavColorEntry> &t, const char *name)
{
    for (size_t i = 0; i < t.size(); ++i)
        if (qstrcmp(t[i].name, name) == 0)
            return int(i);
    return -1;
}

}  // namespace

TEST(ZavColorTable, SizesAndSlateMadeOfItsOwnEntriesThenDarkFromTheFourth)
{
    const auto &dark = ZavColorTable::dark();
    const auto &slate = ZavColorTable::slate();
    // The sizes are asserted, not just expected, because the loop below indexes by them. Slate has
    // 17 entries of its own, 0 to 16, followed by dark's entries 3 to 93: 17 + 91 = 108.
    ASSERT_EQ(dark.size(), 94u);
    ASSERT_EQ(slate.size(), 108u);
    EXPECT_STREQ(slate[0].name, "zavslate_defaultTextColorRealBright");
    EXPECT_STREQ(slate[16].name, "zavslate_scrollBarHandleBorder");
    for (size_t i = 3; i < dark.size(); ++i) {
        // dark[3] pairs with slate[17], and the last one, dark[93], with slate[107].
        const ZavColorEntry &s = slate[17 + i - 3];
        EXPECT_STREQ(s.name, dark[i].name);
        EXPECT_EQ(QColor(s.red, s.green, s.blue, s.alpha), QColor(dark[i].red, dark[i].green, dark[i].blue, dark[i].alpha));
    }
    // Slate does not take over the first three dark entries, and this name has to be absent from
    // it.
    EXPECT_EQ(find(slate, "zavdark_defaultTextColor"), nullptr);
}

TEST(ZavColorTable, DarkerEntriesFollowQColorDarker)
{
    struct Case { const char *name; QColor base; int factor; };
    const Case cases[] = {
        {"zavdark_buttonTopBorderDisabled", QColor(94, 107, 111), 170},
        {"zavdark_buttonLeftBorderDisabled", QColor(75, 90, 94), 150},
        {"zavdark_buttonBottomBorderDisabled", QColor(50, 65, 71), 110},
        {"zavdark_mediaButtonDisabledTopBorder", QColor(58, 76, 113), 150},
    };
    for (const Case &c : cases) {
        const ZavColorEntry *e = find(ZavColorTable::dark(), c.name);
        ASSERT_NE(e, nullptr) << c.name;
        // darker() divides the HSV value by factor / 100. For (58, 76, 113) and 150, the largest
        // channel falls from 113 to about 75, and the others shrink in proportion.
        const QColor want = c.base.darker(c.factor);
        EXPECT_EQ(qRgb(e->red, e->green, e->blue), want.rgb()) << c.name;
        // Catches an entry that was given its base colour without the darkening.
        EXPECT_NE(qRgb(e->red, e->green, e->blue), c.base.rgb()) << c.name;
    }
}

TEST(ZavColorTable, LongerNamesComeBeforeTheirPrefixes)
{
    // Replacing names in table order needs this. Were zavslate_defaultTextColor replaced first,
    // zavslate_defaultTextColorRealBright would turn into a colour followed by "RealBright". For
    // each pair, the earlier name must not be a shorter beginning of the later one; the strict
    // length comparison lets equal names pass.
    for (const auto *table : {&ZavColorTable::dark(), &ZavColorTable::slate()}) {
        for (size_t i = 0; i < table->size(); ++i)
            for (size_t j = i + 1; j < table->size(); ++j)
                EXPECT_FALSE(QByteArray((*table)[j].name).startsWith((*table)[i].name) &&
                             qstrlen((*table)[j].name) > qstrlen((*table)[i].name))
                    << (*table)[i].name << " precedes " << (*table)[j].name;
    }
    EXPECT_LT(position(ZavColorTable::slate(), "zavslate_defaultTextColorRealBright"),
              position(ZavColorTable::slate(), "zavslate_defaultTextColor"));
}

TEST(ZavStyle, SheetPerKind)
{
    struct Case { int kind; bool empty; const char *name; };
    // Only kinds 1 to 3 have a sheet. Numbers on either side of that range, including a negative
    // one, must give an empty string and not some default sheet. The NAME text comes from the
    // header comment at the top of each sheet.
    const Case cases[] = {{0, true, nullptr}, {4, true, nullptr}, {-1, true, nullptr},
                          {1, false, "NAME=grey"}, {2, false, "NAME=dark"}, {3, false, "NAME=slate"}};
    for (const Case &c : cases) {
        ZavStyle style(c.kind);
        const QString sheet = style.styleSheet();
        EXPECT_EQ(sheet.isEmpty(), c.empty) << c.kind;
        if (c.name) {
            EXPECT_TRUE(sheet.contains(QLatin1String(c.name))) << c.kind;
        }
    }
}

TEST(ZavStyle, GreySheetIsTheResourceUnchanged)
{
    const QByteArray file = WidgetsTest::sourceResource(QStringLiteral("zavapp/styles/grey.css"));
    ASSERT_FALSE(file.isEmpty());
    // Equality with the file means that no colour replacement touches the grey sheet, unlike the
    // dark and slate ones.
    EXPECT_EQ(ZavStyle(ZavStyle::Grey).styleSheet(), QString::fromUtf8(file));
}

TEST(ZavStyle, NoPlaceholderLeftAndLongNamesReplacedWhole)
{
    for (int kind : {1, 2, 3}) {
        const QString sheet = ZavStyle(kind).styleSheet();
        EXPECT_FALSE(sheet.contains(QLatin1String("zavdark_"))) << kind;
        EXPECT_FALSE(sheet.contains(QLatin1String("zavslate_"))) << kind;
    }
    // The raw slate sheet uses the long name; after replacement it must be the
    // long name's own colour, not the prefix's colour followed by "RealBright".
    const QByteArray raw = WidgetsTest::sourceResource(QStringLiteral("zavapp/styles/slate.css"));
    // Without this the checks below could pass merely because the sheet no longer uses the long
    // name.
    ASSERT_TRUE(raw.contains("zavslate_defaultTextColorRealBright"));
    const QString slate = ZavStyle(ZavStyle::Slate).styleSheet();
    EXPECT_TRUE(slate.contains(QLatin1String("rgb(206,206,206)")));
    EXPECT_FALSE(slate.contains(QLatin1String("RealBright")));
    // This is what a name ending in "ColorBright" would leave behind if only its prefix had been
    // replaced.
    EXPECT_FALSE(slate.contains(QLatin1String("rgb(136,136,136)Bright")));
}

// The sheets are built in one pass; each must read as replacing every entry
// of its table, in table order, in the whole text.
TEST(ZavStyle, OnePassReplacementEqualsReplacingEntryByEntry)
{
    // Writes a colour as the sheets expect it: rgb() when opaque, otherwise rgba() with the alpha
    // as stored, from 0 to 255, not as a fraction.
    const auto colour = [](const ZavColorEntry &e) {
        return e.alpha == 255 ? QStringLiteral("rgb(%1,%2,%3)").arg(e.red).arg(e.green).arg(e.blue)
                              : QStringLiteral("rgba(%1,%2,%3,%4)").arg(e.red).arg(e.green).arg(e.blue).arg(e.alpha);
    };
    // The plain reference method: one full pass over the text for each entry, in table order. It
    // is slow but easy to trust as the definition of the result. The text is taken by value, so
    // the caller's raw sheet stays unchanged for the second comparison.
    const auto byEntry = [&](QString text, const std::vector<ZavColorEntry> &table) {
        for (const ZavColorEntry &e : table)
            text.replace(QLatin1String(e.name), colour(e), Qt::CaseSensitive);
        return text;
    };
    struct Sheet { int kind; const char *file; const std::vector<ZavColorEntry> &table; };
    const Sheet sheets[] = {{ZavStyle::Dark, "zavapp/styles/dark.css", ZavColorTable::dark()},
                            {ZavStyle::Slate, "zavapp/styles/slate.css", ZavColorTable::slate()}};
    for (const Sheet &s : sheets) {
        const QString raw = QString::fromUtf8(WidgetsTest::sourceResource(QString::fromLatin1(s.file)));
        ASSERT_FALSE(raw.isEmpty()) << s.file;
        const QString expected = byEntry(raw, s.table);
        // The first check covers the whole way from kind to finished sheet, the second the
        // replacement function alone, so a failure shows which of the two is off.
        EXPECT_EQ(ZavStyle(s.kind).styleSheet(), expected) << s.file;
        EXPECT_EQ(ZavStyle::replacePlaceholders(raw, s.table), expected) << s.file;
    }
    // Edges: names at both ends, back to back, a name and its prefix, a
    // "zav" that starts no name, names of the other table, lone "z".
    const char *texts[] = {"",
                           "zav",
                           "zavslate_defaultTextColorRealBright",
                           "a:zavslate_defaultTextColor;b:zavslate_defaultTextColorRealBright;",
                           "zavdark_charcoalGreyColorAlpha0zavdark_charcoalGreyColorzavdark_charcoalGreyColorAlpha100",
                           "zavzavdark_mediumGreyColorzavda zavslate_ zavdark_mediumGreyColorX z",
                           "color: zavdark_defaultTextColorBright; zavdark_defaultTextColor"};
    for (const char *t : texts) {
        // Each text runs through both tables, as the right answer can differ.
        // zavdark_defaultTextColor, for example, is no entry of slate. In
        // "zavzavdark_mediumGreyColorzavda" the first "zav" begins no name, so a scan has to go on
        // from just behind its start and still find the name at index 3.
        for (const auto *table : {&ZavColorTable::dark(), &ZavColorTable::slate()}) {
            const QString text = QString::fromLatin1(t);
            EXPECT_EQ(ZavStyle::replacePlaceholders(text, *table), byEntry(text, *table)) << t;
        }
    }
}

TEST(ZavStyle, AlphaIsWrittenAsRgbaOnlyWhenNotOpaque)
{
    const QByteArray raw = WidgetsTest::sourceResource(QStringLiteral("zavapp/styles/dark.css"));
    ASSERT_TRUE(raw.contains("zavdark_charcoalGreyColorAlpha0"));
    // The semicolon matters: without it, zavdark_charcoalGreyColorAlpha0 would satisfy this check
    // too, and the opaque colour might not be in the sheet at all.
    ASSERT_TRUE(raw.contains("zavdark_charcoalGreyColor;"));
    const QString dark = ZavStyle(ZavStyle::Dark).styleSheet();
    EXPECT_TRUE(dark.contains(QLatin1String("rgba(27,32,36,0)")));
    EXPECT_TRUE(dark.contains(QLatin1String("rgba(27,32,36,100)")));
    EXPECT_TRUE(dark.contains(QLatin1String("rgb(27,32,36)")));
    // An opaque colour must not be written in the long form.
    EXPECT_FALSE(dark.contains(QLatin1String("rgba(27,32,36,255)")));
}

TEST(ZavStyle, SheetsHoldTheirRuleCountsAndNamedRules)
{
    const QString slate = ZavStyle(ZavStyle::Slate).styleSheet();
    for (const char *needle : {"segmentedControlStart", "playPauseButton:checked", "remoteCheckbox", "bigThumbMode",
                               "hiddenSplitter", "UvoTimeCodeEdit", "checkColorEnabled", "searchField"})
        EXPECT_TRUE(slate.contains(QLatin1String(needle))) << needle;
    const QString dark = ZavStyle(ZavStyle::Dark).styleSheet();
    // These selectors match the "cloaked" property that ZavPushButton and ZavComboBox declare. The
    // sheet compares it as text, hence the quoted "true". The slate sheet has no such rule, so
    // there the property changes nothing in the look.
    EXPECT_TRUE(dark.contains(QLatin1String("ZavPushButton[cloaked=\"true\"]")));
    EXPECT_TRUE(dark.contains(QLatin1String("ZavComboBox[cloaked=\"true\"]")));
    EXPECT_FALSE(slate.contains(QLatin1String("cloaked")));
}

// Every widget class the sheets name, in its main states, so that each rule
// is parsed and applied.
static QWidget *everyWidget()
{
    // The caller owns the returned widget. The layout makes everything added to it a child of w,
    // so deleting w frees the whole set.
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    l->addWidget(new QLabel(QStringLiteral("label")));
    auto *chk = new QCheckBox(QStringLiteral("check"));
    // Checked, so that the rules for the checked indicator and its image are used as well.
    chk->setChecked(true);
    l->addWidget(chk);
    l->addWidget(new QRadioButton(QStringLiteral("radio")));
    l->addWidget(new QPushButton(QStringLiteral("push")));
    auto *combo = new ZavComboBox;
    combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    l->addWidget(combo);
    l->addWidget(new QSpinBox);
    l->addWidget(new QTextEdit);
    l->addWidget(new ZavSearchEdit);
    l->addWidget(new QSlider(Qt::Horizontal));
    l->addWidget(new QProgressBar);
    l->addWidget(new QScrollBar(Qt::Vertical));
    auto *tree = new QTreeWidget;
    tree->setHeaderLabels({QStringLiteral("x")});
    l->addWidget(tree);
    l->addWidget(new QTableWidget(2, 2));
    l->addWidget(new QGroupBox(QStringLiteral("group")));
    l->addWidget(new QSplitter);
    l->addWidget(new QMdiArea);
    auto *seg = new ZavSegmentControl(nullptr, 80);
    seg->addSegment(QStringLiteral("CAPTURE"));
    seg->addSegment(QStringLiteral("Playback"));
    seg->addSegment(QStringLiteral("edit to tape"));
    l->addWidget(seg);
    // Rules that select by object name apply only to a widget bearing that name, so each of these
    // names gets a button of its own.
    for (const char *name : {"playButton", "playPauseButton", "loopButton", "plusButton", "aboutButton"}) {
        auto *b = new QPushButton;
        b->setObjectName(QLatin1String(name));
        l->addWidget(b);
    }
    return w;
}

TEST(ZavStyle, EverySheetParsesWithoutWarnings)
{
    for (int kind : {1, 2, 3}) {
        // Created before the sheet is set, so that messages from parsing are recorded too, and
        // anew for each kind, so that a warning counts against the sheet that caused it.
        WidgetsTest::MessageRecorder recorder;
        const QString sheet = ZavStyle(kind).styleSheet();
        ASSERT_FALSE(sheet.isEmpty());
        qApp->setStyleSheet(sheet);
        QWidget *w = everyWidget();
        // Showing and grabbing make Qt polish and paint the widgets. Only then are the rules
        // matched and their images loaded, which is when the warnings appear.
        w->show();
        (void)w->grab();
        auto *menu = new ZavMenu(w);
        menu->addItem(QStringLiteral("item"));
        // The menu is never popped up, so it is polished by hand before it is drawn.
        menu->ensurePolished();
        (void)menu->grab();
        delete w;
        // Qt reports unreadable sheets and images it cannot load (such as
        // "none" taken for a file name); both mean a broken look.
        for (const char *bad : {"Could not parse", "Could not create pixmap"})
            EXPECT_FALSE(recorder.contains(QLatin1String(bad))) << kind << ": "
                << recorder.messages().join(QLatin1Char('\n')).toStdString();
    }
    // The application object is shared by the tests in this program. Others rely on the slate
    // sheet being installed, such as InstallsStyleAndSlateSheet below, so it is put back after the
    // last kind.
    qApp->setStyleSheet(ZavStyle(ZavStyle::Slate).styleSheet());
}

TEST(ZavStyle, BrokenSheetIsDetectedByTheWarningCheck)
{
    // Guards the check above: a broken sheet must produce the warning.
    WidgetsTest::MessageRecorder recorder;
    QWidget w;
    // The rule's closing brace is left out on purpose.
    w.setStyleSheet(QStringLiteral("QPushButton { color: red; "));
    // Polishing makes Qt read the sheet without the widget having to be shown.
    w.ensurePolished();
    EXPECT_TRUE(recorder.contains(QStringLiteral("Could not parse")));
}

TEST(ZavStyle, SlateCheckMarkIsTheImageAtFiveTwo)
{
    ZavStyle style(ZavStyle::Slate);
    const QImage mark(QStringLiteral(":/zavapp/media/slate/checkmark.png"));
    // Also proves that the resource was found: a missing image would be null and have an empty
    // size, and drawing it would leave both canvases black and equal.
    ASSERT_EQ(mark.size(), QSize(12, 12));
    QImage canvas(40, 30, QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    {
        // The inner block ends the painter before the canvas is compared.
        QPainter p(&canvas);
        QStyleOption opt;
        // The rectangle starts away from the origin, so the test tells an offset within the
        // rectangle from a fixed position: (3, 4) plus (5, 2) gives the (8, 6) used for the
        // expected image.
        opt.rect = QRect(3, 4, 20, 20);
        opt.state = QStyle::State_On | QStyle::State_Enabled;
        style.drawPrimitive(QStyle::PE_IndicatorMenuCheckMark, &opt, &p, nullptr);
    }
    QImage expected(40, 30, QImage::Format_ARGB32);
    expected.fill(Qt::black);
    {
        QPainter p(&expected);
        p.drawImage(QPoint(8, 6), mark);
    }
    EXPECT_EQ(canvas, expected);
}

TEST(ZavStyle, FocusRectDrawsNothingAndHints)
{
    ZavStyle style(ZavStyle::Slate);
    QImage canvas(20, 20, QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    {
        QPainter p(&canvas);
        QStyleOptionFocusRect opt;
        opt.rect = QRect(0, 0, 20, 20);
        // The call goes directly to ZavStyle, so no sheet style stands between the test and the
        // drawing code.
        style.drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, nullptr);
    }
    QImage black(20, 20, QImage::Format_ARGB32);
    black.fill(Qt::black);
    EXPECT_EQ(canvas, black);
    EXPECT_EQ(style.styleHint(QStyle::SH_EtchDisabledText), 0);
    EXPECT_EQ(style.styleHint(QStyle::SH_ComboBox_Popup), 1);
}

TEST(ZavStyle, MdiAreaBackgroundForDarkAndSlateOnly)
{
    struct Case { int kind; bool set; };
    for (const Case &c : {Case{1, false}, Case{2, true}, Case{3, true}}) {
        ZavStyle style(c.kind);
        QMdiArea area;
        // Red is a colour the style does not set, so for the grey kind an untouched background can
        // be told from the (50, 57, 60) that dark and slate must apply.
        area.setBackground(QBrush(Qt::red));
        style.polish(&area);
        EXPECT_EQ(area.background().color() == QColor(50, 57, 60), c.set) << c.kind;
    }
}

TEST(ZavApplication, InstallsStyleAndSlateSheet)
{
    // Holds in any test order only because EverySheetParsesWithoutWarnings restores the slate
    // sheet when it is done.
    EXPECT_EQ(qApp->styleSheet(), ZavStyle(ZavStyle::Slate).styleSheet());
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    // The application's style is ours (wrapped by Qt's sheet style).
    QStyle *s = QApplication::style();
    ASSERT_NE(s, nullptr);
    // The same hint that FocusRectDrawsNothingAndHints reads from ZavStyle directly, here asked
    // through the wrapper.
    EXPECT_EQ(s->styleHint(QStyle::SH_ComboBox_Popup), 1);
}

// A shown window of ours is a plain raster surface: showing the first one
// must not load an OpenGL driver none of our windows draws with.
TEST(ZavApplication, WindowsAreRasterSurfacesWithoutOpenGL)
{
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets));
    QWidget window;
    window.resize(40, 30);
    window.show();
    // The native window, and with it windowHandle(), exists only once the widget has been shown or
    // otherwise created, so show() has to come first.
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_EQ(window.windowHandle()->surfaceType(), QSurface::RasterSurface);
}

// fontconfig's configuration is loaded while the application object is
// built, on a thread of its own, and is the one Qt then lays text out with:
// the current configuration holds the system's fonts and a label's font is
// one of them.
TEST(ZavApplication, FontConfigurationIsLoadedBesideTheStart)
{
    // Checked before the call below, since FcConfigGetCurrent loads a configuration itself when
    // there is none and so cannot show that it was loaded earlier.
    EXPECT_TRUE(ZavApplication::fontConfigurationLoadedAside());
    FcConfig *config = FcConfigGetCurrent();
    ASSERT_NE(config, nullptr);
    // The font set belongs to the configuration and must not be freed here.
    FcFontSet *fonts = FcConfigGetFonts(config, FcSetSystem);
    ASSERT_NE(fonts, nullptr);
    EXPECT_GT(fonts->nfont, 0);
    QLabel label(QStringLiteral("Loading Bin ..."));
    // QFontInfo gives the family actually chosen for drawing, while QFont::family() would only
    // repeat the requested name.
    const QString family = QFontInfo(label.font()).family();
    bool known = false;
    for (int i = 0; i < fonts->nfont && !known; ++i) {
        FcChar8 *name = nullptr;
        // A font can list several family names, for instance in different languages, so n runs
        // until fontconfig reports no further match. The name points into the pattern's own memory
        // and is not freed.
        for (int n = 0; !known && FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &name) == FcResultMatch; ++n)
            known = family == QString::fromUtf8(reinterpret_cast<const char *>(name));
    }
    EXPECT_TRUE(known) << family.toStdString();
}
