// The one application object of the widget tests (slate style, offscreen
// platform), and a Qt message recorder for checking warnings.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace WidgetsTest {

// Messages Qt reports while a Recorder lives.
class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();
    QStringList messages() const;
    bool contains(const QString &text) const;
};

// Reads a whole file of the source tree's resources folder.
QByteArray sourceResource(const QString &relativePath);

}  // namespace WidgetsTest
