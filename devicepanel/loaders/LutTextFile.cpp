// Parses the LUT text format line by line; a bad line repeats the previous
// values so the table stays monotone where the file was good.
#include "devicepanel/loaders/LutTextFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

#include <algorithm>

namespace {
double Clamp(double v)
{
    return std::min(1023.0, std::max(0.0, v));
}
} // namespace

int ReadLutTextFile(const QString& path, double* red, double* green, double* blue)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // One character more than allowed tells a too-long file.
    const QString text = QTextStream(&file).read(kLutTextMaxChars + 1);
    if (text.size() > kLutTextMaxChars)
        return -1;
    // Every usual line end: CRLF, LF alone and CR alone.
    static const QRegularExpression kLineEnd(QStringLiteral("\r\n|\r|\n"));
    static const QRegularExpression kSeparator(QStringLiteral("[ ,\t]"));
    const QStringList lines = text.split(kLineEnd);
    double r = 0, g = 0, b = 0;
    int badLine = 0;
    for (int i = 0; i < kLutEntries; ++i) {
        bool good = false;
        if (i < lines.size()) {
            const QStringList fields = lines.at(i).split(kSeparator);
            if (fields.size() == 3) {
                r = fields.at(0).toDouble();
                g = fields.at(1).toDouble();
                b = fields.at(2).toDouble();
                good = true;
            }
        }
        if (!good && badLine == 0)
            badLine = i + 1;
        red[i] = Clamp(r);
        green[i] = Clamp(g);
        blue[i] = Clamp(b);
    }
    // A file of exactly 1024 lines leaves only the last entry to repeat.
    return badLine == kLutEntries ? 0 : badLine;
}

void FillLutIdentityRamp(double* table)
{
    for (int i = 0; i < kLutEntries; ++i)
        table[i] = std::min(i, 1023);
}
