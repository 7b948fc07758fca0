// The shared style of the three programs: a common style that hides focus
// frames, draws the slate check mark and builds the colour-substituted sheet.
#pragma once

#include <QCommonStyle>
#include <QString>

#include <vector>

struct ZavColorEntry;

class ZavStyle : public QCommonStyle
{
    Q_OBJECT
public:
    // Style kinds; any other value means no style sheet.
    enum Kind { Grey = 1, Dark = 2, Slate = 3 };

    explicit ZavStyle(int kind);
    ~ZavStyle() override;

    int kind() const { return m_kind; }

    // The finished sheet of this kind: the resource text with every colour
    // placeholder of the kind's table replaced. Empty for unknown kinds and
    // when the resource cannot be read.
    QString styleSheet() const;
    // A sheet text with every placeholder of table replaced by its colour,
    // as replacing each entry in table order would leave it.
    static QString replacePlaceholders(const QString &text, const std::vector<ZavColorEntry> &table);

    // Registers the library's resources (sheets and images); the style does
    // it itself, callers without a style (tools, tests) call it directly.
    static void initResources();

    using QCommonStyle::polish;
    void polish(QWidget *widget) override;
    void polish(QPalette &palette) override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;

private:
    int m_kind;
};
