#pragma once

#include <QApplication>

#include <thread>

// Qt reads QT_NO_GLIB once, while the application object makes its event loop. This sets it for that
// moment only, unless the user's environment already decides, so that programs the reader starts
// later do not inherit the choice.
class QtEventLoopChoice {
protected:
    QtEventLoopChoice();
    void Forget();

private:
    bool setHere_ = false;
};

// The desktop's font configuration is read on a thread of its own while the application object
// connects to the window system. The window's first text needs it, and reading it took about as long
// as that connection.
class FontConfigurationAhead {
protected:
    FontConfigurationAhead();
    ~FontConfigurationAhead() { Join(); }
    FontConfigurationAhead(const FontConfigurationAhead&) = delete;
    FontConfigurationAhead& operator=(const FontConfigurationAhead&) = delete;
    void Join();

private:
    std::thread reader_;
};

// The reader's application object, on Qt's own Unix event loop rather than glib's. The window runs
// its event pump after every chapter entry of a fill, and a pass through glib's loop cost about half
// as much again as a pass through Qt's own. Nothing in the reader needs glib's loop: it shows no GTK
// dialogs or menus.
class ReaderApplication : private QtEventLoopChoice, private FontConfigurationAhead, public QApplication {
public:
    ReaderApplication(int& argc, char** argv);
};
