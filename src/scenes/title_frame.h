// What the title's sub-screens (the sound room, the ranking, the record dialog) fade and show of
// the title around them: its logo, the caption over the screen and the backdrop with its footer.
// SceneTitle implements it over its own quads.
#pragma once

class TitleFrame {
public:
    virtual ~TitleFrame() = default;
    // Caption cell m (0 story .. 5 sound room), shown.
    virtual void showCaption(int cell) = 0;
    virtual void hideCaption() = 0;
    virtual void setCaptionAlpha(int alpha) = 0;
    virtual void setLogoAlpha(int alpha) = 0;
    virtual int logoAlpha() const = 0;
    // The backdrop and the footer, grey v (opaque).
    virtual void setBackdropGrey(int v) = 0;
    // Picture 0 (and its menu highlight) for the character, shown with alpha 0.
    virtual void showPicture(int character) = 0;
    virtual void setPictureAlpha(int alpha) = 0;
    virtual void hidePicture() = 0;
    // The mode menu's entry, its cursor moved there at once.
    virtual void selectModeEntry(int entry) = 0;
};
