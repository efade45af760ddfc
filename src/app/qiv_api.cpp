/*
 * Forwards each engine call made by the application object to the matching free function of the
 * qiv layer, passing arguments and results through unchanged. The class holds no state of its own,
 * so the order of calls, such as init before the rest and uninit last, is up to the caller.
 * Handles come from getVar and createSound and go back in as plain integers.
 */
#include "app/qiv_api.h"

namespace {

class QivLibrary final : public QivApi {
public:
    bool init(void* window, RenderDevice* device, int flags, const char* archive) override {
        return qivInit(window, device, flags, archive);
    }
    void uninit() override { qivUninit(); }
    void reset() override { qivReset(); }
    void restore() override { qivRestore(); }
    void change(const char* name) override { qivChange(name); }
    bool update(const QivInput* input) override { return qivUpdate(input); }
    int getVar(const char* name) override { return qivGetVar(name); }
    void setInt(int handle, int value) override { qivSetInt(handle, value); }
    void setVisible(int handle, bool visible) override { qivSetVisible(handle, visible); }
    void setAlpha(int handle, int alpha) override { qivSetAlpha(handle, alpha); }
    void clearText(int handle) override { qivClearText(handle); }
    void putText(int handle, const char* text) override { qivPutText(handle, text); }
    void updateObject(int handle) override { qivUpdateObject(handle); }
    int loadFile(void* buffer, int capacity, const char* name) override {
        return qivLoadFile(buffer, capacity, name);
    }
    int createSound(const char* name) override { return qivCreateSound(name); }
    void load(int handle, const char* name) override { qivLoad(handle, name); }
    void play(int handle) override { qivPlay(handle); }
    void stop(int handle) override { qivStop(handle); }
    void setPan(int handle, int pan) override { qivSetPan(handle, pan); }
    void setVolume(int handle, int volume) override { qivSetVolume(handle, volume); }
};

}  // namespace

// The static is built on the first call, and every later call returns the same object. It lives
// until program exit, so it outlasts a Velko local to main that keeps the reference.
QivApi& qivLibrary() {
    static QivLibrary library;
    return library;
}
