// The game's one window as the frame loop sees it; SdlWindow is the real one, tests bring fakes.
#pragma once

struct WindowEvent {
    enum class Kind {
        none,
        quit,        // the window was closed or a quit was posted
        activate,    // the window gained the input focus
        deactivate,  // the window lost it
        screenshot,  // F12
        toggleMode,  // Alt+Enter
    };
    Kind kind = Kind::none;
};

class MainWindow {
public:
    virtual ~MainWindow() = default;

    // Takes the next pending event; false when none is waiting.
    virtual bool pollEvent(WindowEvent& event) = 0;
    // Queues a quit (code 0), seen by the next pollEvent after the events already waiting.
    virtual void postQuit() = 0;
    virtual bool isActive() const = 0;
    virtual void setTitle(const char* title) = 0;
    // Full screen covers the desktop without a caption; windowed is centred with one.
    virtual void setFullscreen(bool fullscreen) = 0;
    virtual void setCaption(bool caption) = 0;
    virtual void setCursorVisible(bool visible) = 0;
    // The display's refresh rate in Hz; 0 when it does not say.
    virtual int refreshRate() const = 0;
};
