// The reference of the start-up benchmark: the least a Qt widgets program
// does to show a window (one empty top-level widget), built like the
// programs it stands beside.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(800, 600);
    window.show();
    return app.exec();
}
