// Process entry of the viewer.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Dravelin Velmor");
    window.showMaximized();
    return application.exec();
}
