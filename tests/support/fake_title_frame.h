// The title around its sub-screens, as plain values.
#pragma once

#include "scenes/title_frame.h"

namespace testsupport {

// Each call overwrites one public field and keeps no history, so a test sees only the last value
// given.
class FakeTitleFrame : public TitleFrame {
public:
    void showCaption(int cell) override { caption = cell; }
    void hideCaption() override { caption = -1; }
    void setCaptionAlpha(int a) override { captionAlpha = a; }
    void setLogoAlpha(int a) override { logo = a; }
    int logoAlpha() const override { return logo; }
    void setBackdropGrey(int v) override { grey = v; }
    // Showing a picture drops its alpha to 0, so an alpha set before this call is lost; set it
    // afterwards.
    void showPicture(int character) override {
        picture = character;
        pictureAlpha = 0;
    }
    void setPictureAlpha(int a) override { pictureAlpha = a; }
    void hidePicture() override { picture = -1; }
    void selectModeEntry(int entry) override { modeEntry = entry; }

    int caption = -1;  // -1 hidden
    // Starting at -1 tells an alpha that was never set from one set to 0.
    int captionAlpha = -1;
    int logo = 0;
    int grey = 0;
    int picture = -1;  // -1 hidden
    int pictureAlpha = -1;
    int modeEntry = -1;
};

}  // namespace testsupport
