// The talking picture of a character beside the dialogue: a body with face, eye and mouth
// overlays cut from the 1024 x 1024 portrait sheet. Bound to engine objects, it takes its place,
// visibility and colour from a picture object, its expression from an int and moves its mouth
// while a text object types, so that the dialogue layouts steer it.
#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "gfx/quad.h"

class RenderDevice;

// What the portraits read of the engine layer (and what the dialogue set-up writes).
class DialogueObjects {
public:
    virtual ~DialogueObjects() = default;
    virtual int getVar(const char* name) = 0;
    virtual int getPosX(int handle) = 0;
    virtual int getPosY(int handle) = 0;
    virtual void setPos(int handle, int x, int y) = 0;
    virtual bool getVisible(int handle) = 0;
    virtual uint32_t getColor(int handle) = 0;  // 0xAARRGGBB
    virtual int getInt(int handle) = 0;
    virtual bool isWritingText(int handle) = 0;
};

class Portrait {
public:
    enum Part : int { kBody = 0, kFace = 1, kEyes = 2, kMouth = 3, kParts = 4 };
    // The standard generator, drawn once a frame for the blinking.
    using RandomSource = int (*)();

    // asDrawn true (side 1) uses the sheet as drawn; false mirrors it. Handles of 0 bind
    // nothing; the portrait starts at the object's position.
    Portrait(DialogueObjects& qiv, bool asDrawn, int character, int object, int expression,
             int text);

    void bindQivVars(int object, int expression, int text);
    // Characters 10..15 are the palette variants of 0..5; expressions 0..7, or 10..17 for
    // the same faces without mouth movement.
    void setCharacter(int character, int expression, bool asDrawn);
    // The body's centre.
    void setPos(int x, int y);
    void setFaceFrame(int n);
    void setEyeFrame(int n);
    void setMouthFrame(int n);
    // The overlays get a fainter alpha than the body, so they never stand out over it.
    void setColor(Color c);
    // Once a frame while a dialogue runs: blink, mouth, expression, colour.
    void update();
    // With an object bound, when it is visible; else when shown. The portrait sheet is set.
    void draw(RenderDevice& device) const;
    // Visibility for a portrait that no object steers (the title's character choice).
    void show() { shown = true; }
    void hide() { shown = false; }
    void setRandomSource(RandomSource source) { random = source; }

    bool isVisible() const;
    int character() const { return fullCharacter; }
    int expression() const { return expression_; }
    int x() const { return posX; }
    int y() const { return posY; }
    int frame(Part part) const { return frames[part]; }
    const Quad& quad(Part part) const { return quads[part]; }
    int objectHandle() const { return object; }
    int expressionHandle() const { return expressionVar; }
    int textHandle() const { return text; }

private:
    void setOverlayFrame(Part part, int n);

    DialogueObjects& qiv;
    bool shown = true;
    bool asDrawn;
    int posX = 0, posY = 0;
    int characterIndex = 0;  // character modulo 10
    int fullCharacter = 0;
    int expression_ = 0;
    Quad quads[kParts];
    int frames[kParts] = {};
    int object = 0;
    int expressionVar = 0;
    int text = 0;
    int blinkCounter = 0;
    int mouthCounter = 0;
    RandomSource random;
};

// The engine objects of both dialogue sides, looked up by name once: "Chara1"/"Chara2",
// "Face1"/"Face2", "txtMain1"/"txtMain2" and the text frames "Main1"/"Main2".
struct DialogueHandles {
    int chara[2] = {};
    int face[2] = {};
    int text[2] = {};
    int main[2] = {};

    static DialogueHandles lookUp(DialogueObjects& qiv);
};

// Where the layouts expect the objects between dialogues.
inline constexpr Point kCharaHome[2] = {{160, 240}, {480, 240}};
inline constexpr Point kMainHome[2] = {{320, 70}, {320, 410}};

// The versus win dialogue: the objects ending in 1 belong to the winner, those ending in 2 to
// the loser, while the left portrait stays side 0's character and the right one side 1's. The
// left speaker's objects go to the left and top places, the right speaker's to the right and
// bottom ones; then both portraits are bound and set (expression 0, side 1 as drawn).
void bindVersusWinDialogue(DialogueObjects& qiv, const DialogueHandles& h, Portrait* portraits[2],
                           const int characters[2], int winner);
// Every stage set-up: both objects back at their places and each portrait bound to its own
// side's objects again, which a restart during a win dialogue would otherwise keep swapped.
void resetDialogue(DialogueObjects& qiv, const DialogueHandles& h, Portrait* portraits[2],
                   const int characters[2]);
