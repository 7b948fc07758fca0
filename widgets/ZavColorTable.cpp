// The dark and slate colour tables. Replacement runs in table order, so a name
// that is the prefix of another always follows the longer one here.
#include "widgets/ZavColorTable.h"

#include <QColor>

namespace {

// One row of the source table: the colour as written, and the factor of
// QColor::darker applied to it (0 when the colour is used as is).
struct SourceEntry {
    // Kept as a bare pointer and handed on unchanged by finished(), so it must point to text that
    // lives as long as the program; the string literals in both tables do.
    const char *name;
    // Each channel, alpha included, runs from 0 to 255: alpha 255 is opaque, 0 fully transparent,
    // and 100 (as in zavdark_charcoalGreyColorAlpha100) about 39 percent opaque. QColor treats a
    // value outside that range as making the whole colour invalid, not just the one channel.
    int red, green, blue, alpha;
    // A percentage: 150 divides the colour's HSV value by 1.5, and 110 by 1.1. Nonzero factors
    // must stay above 100, because QColor::darker lightens the colour below that.
    int darker;
};

// Row order matters as much as content. Were zavdark_buttonTopBorder replaced before
// zavdark_buttonTopBorderDisabled, the longer placeholder would end up as a colour followed by the
// word Disabled. The first three rows must stay the text colours, since slate() skips them by
// position. Rows with a darker factor repeat the channels of a plain row
// (zavdark_buttonTopBorderDisabled has the 94, 107, 111 of zavdark_buttonTopBorder), so a change
// to the plain colour does not reach its disabled partner by itself.
const SourceEntry kDark[] = {
    {"zavdark_defaultTextColorBright", 207, 231, 255, 255, 0},
    {"zavdark_defaultTextColor", 135, 150, 166, 255, 0},
    {"zavdark_disabledTextColor", 86, 89, 92, 255, 0},
    {"zavdark_charcoalGreyColorAlpha0", 27, 32, 36, 0, 0},
    {"zavdark_charcoalGreyColorAlpha100", 27, 32, 36, 100, 0},
    {"zavdark_charcoalGreyColor", 27, 32, 36, 255, 0},
    {"zavdark_mediumGreyColor", 55, 60, 64, 255, 0},
    {"zavdark_disabledBackgroundGradientStop0", 44, 50, 54, 255, 0},
    {"zavdark_disabledBackgroundGradientStop1_0", 45, 51, 55, 255, 0},
    {"zavdark_defaultWindowBackground", 50, 57, 60, 255, 0},
    {"zavdark_selectionGradientStop0", 66, 142, 188, 255, 0},
    {"zavdark_selectionGradientStop1_0", 49, 112, 154, 255, 0},
    {"zavdark_buttonGradientStop0", 87, 91, 92, 255, 0},
    {"zavdark_buttonGradientStop1_0", 56, 66, 71, 255, 0},
    {"zavdark_buttonTopBorderDisabled", 94, 107, 111, 255, 170},
    {"zavdark_buttonLeftBorderDisabled", 75, 90, 94, 255, 150},
    {"zavdark_buttonRightBorderDisabled", 73, 88, 93, 255, 150},
    {"zavdark_buttonBottomBorderDisabled", 50, 65, 71, 255, 110},
    {"zavdark_buttonTopBorder", 94, 107, 111, 255, 0},
    {"zavdark_buttonLeftBorder", 75, 90, 94, 255, 0},
    {"zavdark_buttonRightBorder", 73, 88, 93, 255, 0},
    {"zavdark_buttonBottomBorder", 50, 65, 71, 255, 0},
    {"zavdark_buttonPressedGradientStop1_0", 170, 170, 170, 255, 0},
    {"zavdark_buttonPressedGradientStop0_6", 119, 119, 119, 255, 0},
    {"zavdark_buttonPressedGradientStop0_5", 119, 119, 119, 255, 0},
    {"zavdark_buttonPressedGradientStop0", 170, 170, 170, 255, 0},
    {"zavdark_buttonFlatBackground", 187, 187, 187, 255, 0},
    {"zavdark_greyBackgroundGradientStop1_0", 32, 37, 38, 255, 0},
    {"zavdark_greyBackgroundGradientStop0_5", 33, 38, 39, 255, 0},
    {"zavdark_greyBackgroundGradientStop0", 32, 40, 41, 255, 0},
    {"zavdark_baseWindowGroupBoxGradientStop1_0", 28, 33, 37, 255, 0},
    {"zavdark_baseWindowGroupBoxGradientStop0", 46, 52, 56, 255, 0},
    {"zavdark_baseWindowGroupBoxTopBorder", 81, 95, 124, 255, 0},
    {"zavdark_baseWindowGroupBoxLeftBorder", 58, 64, 67, 255, 0},
    {"zavdark_baseWindowGroupBoxRightBorder", 52, 58, 62, 255, 0},
    {"zavdark_baseWindowGroupBoxBottomBorder", 41, 47, 49, 255, 0},
    {"zavdark_titlebarPushButtonGradientStop1_0", 60, 70, 79, 255, 0},
    {"zavdark_titlebarPushButtonGradientStop0_5", 46, 54, 60, 255, 0},
    {"zavdark_titlebarPushButtonGradientStop0", 81, 101, 111, 255, 0},
    {"zavdark_mediaButtonGradientStop1_0", 32, 35, 61, 255, 0},
    {"zavdark_mediaButtonGradientStop0_5", 19, 22, 25, 255, 0},
    {"zavdark_mediaButtonGradientStop0", 42, 56, 74, 255, 0},
    {"zavdark_mediaButtonTopBorder", 58, 76, 113, 255, 0},
    {"zavdark_mediaButtonBottomBorder", 57, 62, 65, 255, 0},
    {"zavdark_mediaButtonDisabledBackgroundStop1_0", 45, 51, 55, 255, 150},
    {"zavdark_mediaButtonDisabledBackgroundStop0", 44, 50, 54, 255, 150},
    {"zavdark_mediaButtonDisabledTopBorder", 58, 76, 113, 255, 150},
    {"zavdark_mediaButtonDisabledBottomBorder", 57, 62, 65, 255, 150},
    {"zavdark_segmentedButtonGradientStop1_0", 32, 35, 61, 255, 0},
    {"zavdark_segmentedButtonGradientStop0_5", 19, 22, 25, 255, 0},
    {"zavdark_segmentedButtonGradientStop0", 42, 56, 74, 255, 0},
    {"zavdark_buttonThatLooksLikeLabelCheckedBorder", 49, 117, 142, 255, 0},
    {"zavdark_labelThumbnailViewTopBorder", 21, 24, 26, 255, 0},
    {"zavdark_labelThumbnailViewLeftBorder", 28, 31, 33, 255, 0},
    {"zavdark_comboBoxBackgroundGradientStop1_0", 38, 43, 47, 255, 0},
    {"zavdark_comboBoxOpenedGradientStop1_0", 45, 51, 55, 255, 0},
    {"zavdark_comboBoxOpenedGradientStop0_66", 35, 41, 46, 255, 0},
    {"zavdark_comboBoxOpenedGradientStop0", 33, 38, 43, 255, 0},
    {"zavdark_comboBoxCloakedGradientStop1_0", 38, 43, 47, 0, 0},
    {"zavdark_comboBoxCloakedGradientStop0_66", 29, 34, 38, 0, 0},
    {"zavdark_comboBoxCloakedGradientStopHover1_0", 38, 43, 47, 100, 0},
    {"zavdark_comboBoxCloakedGradientStopHover0_66", 29, 34, 38, 100, 0},
    {"zavdark_spinboxBottomBorder", 52, 57, 58, 255, 0},
    {"zavdark_spinboxDownButtonTopBorder", 86, 93, 96, 255, 0},
    {"zavdark_menuItemSelectedBottomBorder", 47, 108, 148, 255, 0},
    {"zavdark_tabWidgetPaneBorder", 112, 112, 112, 255, 0},
    {"zavdark_tabBarTabBackground", 170, 170, 170, 255, 0},
    {"zavdark_tabBarTabBorder", 153, 153, 153, 255, 0},
    {"zavdark_tabBarTabSelectedBorderBottom", 187, 187, 187, 255, 0},
    {"zavdark_tabBarTabSelectedBorder", 80, 80, 80, 255, 0},
    {"zavdark_listViewGradientStop1_0", 57, 65, 69, 255, 0},
    {"zavdark_listViewGradientStop0", 48, 55, 62, 255, 0},
    {"zavdark_listViewAltGradientStop1_0", 51, 56, 61, 255, 0},
    {"zavdark_listViewAltGradientStop0", 47, 52, 56, 255, 0},
    {"zavdark_treeViewBranchTopBorder", 68, 74, 78, 255, 0},
    {"zavdark_treeViewBranchBottomBorder", 43, 48, 54, 255, 0},
    {"zavdark_headerViewLeftBorder", 46, 50, 51, 255, 0},
    {"zavdark_headerViewRightBorder", 36, 42, 46, 255, 0},
    {"zavdark_headerViewTextColor", 141, 153, 163, 255, 0},
    {"zavdark_splitterHandleGradientStop1_0", 31, 36, 40, 255, 0},
    {"zavdark_splitterHandleGradientStop0", 50, 59, 62, 255, 0},
    {"zavdark_scrollAreaCorderGradientStop1_0", 33, 39, 45, 255, 0},
    {"zavdark_scrollAreaCorderGradientStop0", 28, 33, 38, 255, 0},
    {"zavdark_scrollBarHandleBackground", 55, 63, 67, 255, 0},
    {"zavdark_scrollBarHandleBorder", 99, 106, 110, 255, 0},
    {"zavdark_scrollBarLineBackground", 30, 35, 40, 255, 0},
    {"zavdark_scrollBarHandleGradientStop1_0", 48, 54, 58, 255, 0},
    {"zavdark_scrollBarHandleLeftRightBorder", 64, 72, 77, 255, 0},
    {"zavdark_scrollBarHandleBottomBorder", 59, 66, 71, 255, 0},
    {"zavdark_progressBarGradient1_0", 55, 76, 101, 255, 0},
    {"zavdark_progressBarGradient0_8", 57, 66, 96, 255, 0},
    {"zavdark_progressBarGradient0_5", 52, 57, 84, 255, 0},
    {"zavdark_progressBarGradient0_2", 57, 66, 96, 255, 0},
    {"zavdark_progressBarGradient0", 55, 76, 101, 255, 0},
};

// slate() puts these rows in front of the dark ones. The zavslate_ prefix keeps them from matching
// any zavdark_ name, so only the order among themselves counts: zavslate_defaultTextColor has to
// stay below its Bright and RealBright forms, which begin with the same letters.
const SourceEntry kSlateOnly[] = {
    {"zavslate_defaultTextColorRealBright", 206, 206, 206, 255, 0},
    {"zavslate_defaultTextColorBright", 153, 153, 153, 255, 0},
    {"zavslate_defaultTextColor", 136, 136, 136, 255, 0},
    {"zavslate_disabledTextColor", 87, 87, 87, 255, 0},
    {"zavslate_yellowTextColor", 221, 186, 7, 255, 0},
    {"zavslate_warningTextColor", 152, 29, 29, 255, 0},
    {"zavslate_brightestTextColor", 255, 255, 255, 255, 0},
    {"zavslate_defaultSelectionTextColor", 255, 255, 255, 255, 0},
    {"zavslate_defaultSelectionBackgroundColor", 96, 96, 96, 255, 0},
    {"zavslate_alternateSelectionTextColor", 101, 73, 13, 255, 0},
    {"zavslate_alternateSelectionBackgroundColor", 164, 122, 33, 255, 0},
    {"zavslate_lineEditColor", 206, 206, 206, 255, 0},
    {"zavslate_lineEditDisabledColor", 98, 98, 98, 255, 0},
    {"zavslate_comboBoxColor", 206, 206, 206, 255, 0},
    {"zavslate_comboBoxDisabledColor", 98, 98, 98, 255, 0},
    {"zavslate_scrollBarHandleBackground", 55, 55, 55, 255, 0},
    {"zavslate_scrollBarHandleBorder", 63, 63, 63, 255, 0},
};

// The dark table's first three entries are its text colours, which the slate
// table replaces with its own.
constexpr int kDarkTextEntries = 3;

// Works the darkening out in advance, so users of the tables see plain channel values and no
// factor. The row 94, 107, 111 with factor 170 comes out as about 55, 63, 65; with factor 0 it
// would stay as written.
ZavColorEntry finished(const SourceEntry &s)
{
    QColor c(s.red, s.green, s.blue, s.alpha);
    // Zero must not reach darker(), whose result Qt leaves unspecified for that factor. Darkening
    // lowers only the HSV value; alpha is kept.
    if (s.darker)
        c = c.darker(s.darker);
    // Filled by position, so the order must match the fields of ZavColorEntry. All four channels
    // are ints, and the compiler would not notice two of them swapped.
    return {s.name, c.red(), c.green(), c.blue(), c.alpha()};
}

}  // namespace

const std::vector<ZavColorEntry> &ZavColorTable::dark()
{
    // The lambda runs on the first call only. C++ makes other threads that arrive meanwhile wait
    // for it, so no lock is needed, and later calls return the same table.
    static const std::vector<ZavColorEntry> table = [] {
        std::vector<ZavColorEntry> t;
        // Keeps the source order, and with it the rule that longer names come before their
        // prefixes.
        for (const SourceEntry &s : kDark)
            t.push_back(finished(s));
        return t;
    }();
    return table;
}

// Apart from its own rows, this table keeps the zavdark_ names, so a sheet coloured from it may
// use both prefixes. The three skipped names, such as zavdark_disabledTextColor, have no entry
// here and would stay unreplaced.
const std::vector<ZavColorEntry> &ZavColorTable::slate()
{
    static const std::vector<ZavColorEntry> table = [] {
        std::vector<ZavColorEntry> t;
        for (const SourceEntry &s : kSlateOnly)
            t.push_back(finished(s));
        // Builds the dark table first if nothing has asked for it yet. dark() does not call
        // slate(), so the two initialisers cannot wait on each other.
        const std::vector<ZavColorEntry> &d = dark();
        // Takes the dark rows from index 3 on: 94 - 3 = 91 rows behind the 17 own ones, 108 in
        // all. They have already been through finished() and must not be darkened a second time.
        // The offset counts rows, so another text colour at the top of kDark needs
        // kDarkTextEntries raised with it.
        t.insert(t.end(), d.begin() + kDarkTextEntries, d.end());
        return t;
    }();
    return table;
}
