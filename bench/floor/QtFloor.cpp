// The floor of a start: a plain Qt Widgets program that shows one window of 38 labels (the 37 cells of a
// month page and its memo) and nothing else. Put beside Hiyomi in one program folder, the start measured
// for both by the same tool tells how far Hiyomi's first painted page lies above what Qt itself costs.
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("QtFloor"));
    auto *grid = new QGridLayout(&window);
    for (int i = 0; i < 38; ++i)
        grid->addWidget(new QLabel(QString::number(i + 1), &window), i / 7, i % 7);
    window.resize(720, 480);
    window.show();
    return app.exec();
}
