#pragma once

#include <QApplication>

namespace tarvolin::app {

// The application object: product title, window font, and the last line of defence that keeps
// an error escaping an event handler from ending the program.
class Application : public QApplication {
    Q_OBJECT
public:
    static inline const QString ProductTitle = QStringLiteral("Tarvolin 4.0");

    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // 宋体 9 pt, resolved to whichever installed CJK font can stand in for it.
    static QFont windowFont();
};

} // namespace tarvolin::app
