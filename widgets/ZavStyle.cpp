// The shared style: sheet building by placeholder replacement, the slate menu
// check mark, no focus frames and the two style hints the programs rely on.
#include "widgets/ZavStyle.h"

#include "widgets/ZavColorTable.h"

#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QPainter>
#include <QStyleOption>

#include <vector>

// Q_INIT_RESOURCE must be called outside any namespace.
static void zavInitWidgetResources()
{
    Q_INIT_RESOURCE(zavapp);
}

namespace {

const char *sheetResource(int kind)
{
    switch (kind) {
    case ZavStyle::Grey: return ":/zavapp/styles/grey.css";
    case ZavStyle::Dark: return ":/zavapp/styles/dark.css";
    case ZavStyle::Slate: return ":/zavapp/styles/slate.css";
    default: return nullptr;
    }
}

QString colorText(const ZavColorEntry &e)
{
    if (e.alpha == 255)
        return QStringLiteral("rgb(%1,%2,%3)").arg(e.red).arg(e.green).arg(e.blue);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(e.red).arg(e.green).arg(e.blue).arg(e.alpha);
}

}  // namespace

ZavStyle::ZavStyle(int kind)
    : m_kind(kind)
{
    initResources();
}

ZavStyle::~ZavStyle() = default;

void ZavStyle::initResources()
{
    static const bool done = (zavInitWidgetResources(), true);
    (void)done;
}

QString ZavStyle::styleSheet() const
{
    const char *path = sheetResource(m_kind);
    if (!path)
        return QString();
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QByteArray bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    QString text = QString::fromUtf8(bytes);
    if (m_kind == Grey)
        return text;
    return replacePlaceholders(text, m_kind == Dark ? ZavColorTable::dark() : ZavColorTable::slate());
}

// One pass over the sheet (a replace per entry went through the whole sheet
// a hundred times at every program's start). Every name begins with "zav"
// and holds it nowhere else, and a name comes before the names that are its
// prefixes, so taking at each "zav" the first entry that starts there gives
// what replacing entry by entry in table order gives.
QString ZavStyle::replacePlaceholders(const QString &text, const std::vector<ZavColorEntry> &table)
{
    static const QLatin1String kLead("zav");
    QString out;
    out.reserve(text.size());
    int from = 0;
    for (int at = text.indexOf(kLead); at >= 0; at = text.indexOf(kLead, at + 1)) {
        if (at < from)
            continue;
        const QStringRef rest = text.midRef(at);
        for (const ZavColorEntry &e : table) {
            const QLatin1String name(e.name);
            if (rest.startsWith(name)) {
                out.append(text.midRef(from, at - from));
                out.append(colorText(e));
                from = at + name.size();
                break;
            }
        }
    }
    out.append(text.midRef(from));
    return out;
}

void ZavStyle::polish(QWidget *widget)
{
    QCommonStyle::polish(widget);
    if ((m_kind == Dark || m_kind == Slate) && widget) {
        if (auto *area = qobject_cast<QMdiArea *>(widget))
            area->setBackground(QBrush(QColor(50, 57, 60)));
    }
}

void ZavStyle::polish(QPalette &)
{
    // The palette stays as it is: the sheets give the look.
}

void ZavStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    if (element == PE_FrameFocusRect)
        return;
    if (element == PE_IndicatorMenuCheckMark && m_kind == Slate && option && painter) {
        static const QImage mark(QStringLiteral(":/zavapp/media/slate/checkmark.png"));
        painter->drawImage(option->rect.topLeft() + QPoint(5, 2), mark);
        return;
    }
    QCommonStyle::drawPrimitive(element, option, painter, widget);
}

void ZavStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                           const QWidget *widget) const
{
    QCommonStyle::drawControl(element, option, painter, widget);
}

void ZavStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                  const QWidget *widget) const
{
    QCommonStyle::drawComplexControl(control, option, painter, widget);
}

int ZavStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    return QCommonStyle::pixelMetric(metric, option, widget);
}

int ZavStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                        QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_EtchDisabledText: return 0;
    case SH_ComboBox_Popup: return 1;
    default: return QCommonStyle::styleHint(hint, option, widget, returnData);
    }
}
