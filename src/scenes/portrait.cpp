/*
 * Builds a talking portrait from four textured quads and animates it from engine objects polled by
 * handle. setCharacter lays out the quads and restarts the animation; update then advances the
 * blink and mouth counters once a frame and after that picks up a changed expression and the
 * object's colour. Positions and sheet cells depend on the character and on the side, so a change
 * of either has to go through setCharacter. The functions at the end connect two portraits to the
 * dialogue objects.
 */
#include "scenes/portrait.h"

#include <cstdlib>

namespace {

constexpr int kSheet = 1024;
constexpr int kBlock = 320;
// A variant's body lies to the right of the normal one in the same block. The overlays have no
// such shift, so variants share them.
constexpr int kVariantBodyX = 160;

// Base cells inside a character's block; frame n of an overlay lies n widths to the right.
constexpr Rect kCells[Portrait::kParts] = {
    Rect(0, 0, 160, 256),  // body
    Rect(0, 256, 60, 20),  // face part
    Rect(0, 276, 50, 26),  // eyes: 0 open, 1 half, 2 closed
    Rect(0, 302, 28, 16),  // mouth
};

// Overlay offsets from the body's top-left corner, per character: face part, eyes, mouth.
constexpr Point kOffsets[6][3] = {
    {{50, 58}, {54, 64}, {62, 90}},  {{48, 64}, {50, 70}, {62, 96}},
    {{46, 52}, {50, 70}, {62, 96}},  {{42, 70}, {48, 80}, {58, 100}},
    {{50, 86}, {54, 94}, {62, 118}}, {{40, 64}, {42, 72}, {54, 96}},
};

// The mouth frames come in sets of three, and restMouth also tells which set moves while talking:
// 4 belongs to frames 3 to 5.
struct ExpressionRow {
    int firstFrame;
    int keepEyes;  // 0 blinks; any other value keeps the eyes at their frame
    int restMouth;
};

// Per character the eight expressions: first frame of every overlay, whether the eyes keep it
// (no blinking), and the mouth's resting frame.
constexpr ExpressionRow kExpressions[6][8] = {
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 3}, {2, 0, 0}, {1, 0, 0}, {2, 2, 3}, {3, 0, 2}, {3, 0, 1}},
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 3}, {2, 0, 0}, {1, 0, 0}, {2, 2, 5}, {3, 0, 1}, {3, 0, 0}},
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 3}, {2, 0, 0}, {1, 0, 2}, {2, 2, 3}, {3, 0, 2}, {3, 0, 1}},
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 3}, {2, 0, 1}, {1, 0, 4}, {2, 2, 4}, {3, 0, 2}, {3, 0, 1}},
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 3}, {2, 0, 1}, {1, 0, 1}, {2, 2, 1}, {3, 0, 2}, {3, 0, 4}},
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 3}, {2, 0, 4}, {1, 0, 1}, {2, 2, 4}, {3, 0, 4}, {3, 0, 1}},
};

// A layout may put any number into an expression int: the ones without a face show face 0.
const ExpressionRow& entryOf(int characterIndex, int expression) {
    // 13 shows face 3, while 8, 9, 18 or a negative number shows face 0. The character index is
    // not checked here; setCharacter keeps it within 0..5.
    const int k = expression % 10;
    return kExpressions[characterIndex][k >= 0 && k < 8 ? k : 0];
}

}  // namespace

Portrait::Portrait(DialogueObjects& objects, bool drawnAsIs, int c, int obj, int expr, int txt)
    : qiv(objects),
      asDrawn(drawnAsIs),
      object(obj),
      expressionVar(expr),
      text(txt),
      random(&std::rand) {
    // The handles are already stored at this point, which setCharacter needs to find the object's
    // position.
    setCharacter(c, 0, drawnAsIs);
    // This asks the engine even when object is 0, so getPosX and getPosY have to accept that
    // handle.
    setPos(qiv.getPosX(object), qiv.getPosY(object));
}

// Nothing on screen changes yet: the new object's position is read by the next setCharacter, its
// colour and expression by the next update.
void Portrait::bindQivVars(int obj, int expr, int txt) {
    object = obj;
    expressionVar = expr;
    text = txt;
}

// Character 14 has index 4, so its body is cut at x 320 + 160 = 480 and y 320. An index outside
// 0..5 falls back to 0.
void Portrait::setCharacter(int c, int e, bool drawnAsIs) {
    asDrawn = drawnAsIs;
    fullCharacter = c;
    const int k = c % 10;
    characterIndex = k >= 0 && k < 6 ? k : 0;
    // Stored as given, not reduced to 0..7: update compares it with the engine's raw number, and a
    // reduced 13 would differ every frame and restart the animation each time.
    expression_ = e;
    if (object != 0) {
        setPos(qiv.getPosX(object), qiv.getPosY(object));
    } else {
        // Even at an unchanged position the quads must be laid out again, since the overlay
        // offsets depend on the character and the side.
        setPos(posX, posY);
    }
    const int bx = kBlock * (characterIndex % 3) + (c >= 10 ? kVariantBodyX : 0);
    const int by = kBlock * (characterIndex / 3);
    const Rect& body = kCells[kBody];
    quads[kBody].setUV(UvRect::fromPixels(kSheet, bx, by, body.width(), body.height()), !asDrawn);
    const int first = entryOf(characterIndex, expression_).firstFrame;
    setFaceFrame(first);
    setEyeFrame(first);
    setMouthFrame(first);
    blinkCounter = 0;
    mouthCounter = 0;
}

// The body is 160 x 256 around (x, y). Mirrored, an overlay's offset counts from the right edge:
// for character 0's eyes, 50 wide at offset 54, with x 160, the left edge is 134 as drawn and 240
// - 54 - 50 = 136 mirrored.
void Portrait::setPos(int x, int y) {
    posX = x;
    posY = y;
    const Rect& body = kCells[kBody];
    quads[kBody].setRect(Rect(x - 80, y - 128, body.width(), body.height()));
    for (int part = kFace; part < kParts; ++part) {
        const Point d = kOffsets[characterIndex][part - kFace];
        const int w = kCells[part].width();
        const int left = asDrawn ? x - 80 + d.x : x + 80 - d.x - w;
        quads[part].setRect(Rect(left, y - 128 + d.y, w, kCells[part].height()));
    }
}

// The frame number is not checked, so a caller has to stay within the frames the sheet holds for
// that part.
void Portrait::setOverlayFrame(Part part, int n) {
    frames[part] = n;
    const Rect& cell = kCells[part];
    const int x = kBlock * (characterIndex % 3) + cell.left + n * cell.width();
    const int y = kBlock * (characterIndex / 3) + cell.top;
    quads[part].setUV(UvRect::fromPixels(kSheet, x, y, cell.width(), cell.height()), !asDrawn);
}

void Portrait::setFaceFrame(int n) { setOverlayFrame(kFace, n); }
void Portrait::setEyeFrame(int n) { setOverlayFrame(kEyes, n); }
void Portrait::setMouthFrame(int n) { setOverlayFrame(kMouth, n); }

void Portrait::setColor(Color c) {
    quads[kBody].setColor(c);
    Color overlay = c;
    // 255 stays 255, 128 becomes 78 and 0 stays 0. The divisor runs from 200 to 455 and cannot be
    // zero.
    overlay.a = static_cast<uint8_t>(c.a * 200 / (455 - c.a));
    for (int part = kFace; part < kParts; ++part) quads[part].setColor(overlay);
}

void Portrait::update() {
    const ExpressionRow& e = entryOf(characterIndex, expression_);
    if (e.keepEyes == 0) {
        ++blinkCounter;
        // open for 60 to 69 frames, then half, closed, half
        if (blinkCounter < 60 + random() % 10) {
            setEyeFrame(0);
        } else if (blinkCounter < 70) {
            // Jumping to 70 gives every blink the same length, however early it starts: 3 frames
            // half, 4 closed, 4 half, then the frame that resets the counter.
            blinkCounter = 70;
        } else if (blinkCounter < 74) {
            setEyeFrame(1);
        } else if (blinkCounter < 78) {
            setEyeFrame(2);
        } else if (blinkCounter < 82) {
            setEyeFrame(1);
        } else {
            blinkCounter = 0;
        }
    }

    if (text != 0 && expression_ < 10 && (qiv.isWritingText(text) || mouthCounter != 0)) {
        // a cycle that has begun runs to its end after the text stops
        const int base = e.restMouth / 3 * 3;
        // With restMouth 4 the frames go 3, 4, 5, 4, the first for 3 counts and the others for 4.
        // At 16 the counter returns to 0, the one point where a finished text lets the mouth rest.
        ++mouthCounter;
        if (mouthCounter < 4) {
            setMouthFrame(base);
        } else if (mouthCounter < 8) {
            setMouthFrame(base + 1);
        } else if (mouthCounter < 12) {
            setMouthFrame(base + 2);
        } else if (mouthCounter < 16) {
            setMouthFrame(base + 1);
        } else {
            mouthCounter = 0;
        }
    } else {
        mouthCounter = 0;
        setMouthFrame(e.restMouth);
    }

    if (expressionVar != 0) {
        const int wanted = qiv.getInt(expressionVar);
        // This also resets both counters and rereads the object's position. update does not
        // otherwise follow an object that moves.
        if (wanted != expression_) setCharacter(fullCharacter, wanted, asDrawn);
    }

    if (object != 0 && qiv.getVisible(object)) {
        setColor(Color::fromArgb(qiv.getColor(object)));
    } else {
        // An update without a bound object makes the portrait fully transparent, whatever show has
        // set.
        setColor(Color(0, 0, 0, 0));
    }
}

bool Portrait::isVisible() const { return object != 0 ? qiv.getVisible(object) : shown; }

void Portrait::draw(RenderDevice& device) const {
    if (!isVisible()) return;
    // The body comes first in the array, so the overlays are drawn on top of it.
    for (const Quad& q : quads) q.draw(device);
}

DialogueHandles DialogueHandles::lookUp(DialogueObjects& qiv) {
    DialogueHandles h;
    const char* names[4][2] = {
        {"Chara1", "Chara2"}, {"Face1", "Face2"}, {"txtMain1", "txtMain2"}, {"Main1", "Main2"}};
    // Index 0 holds the objects whose names end in 1, index 1 those ending in 2.
    for (int s = 0; s < 2; ++s) {
        h.chara[s] = qiv.getVar(names[0][s]);
        h.face[s] = qiv.getVar(names[1][s]);
        h.text[s] = qiv.getVar(names[2][s]);
        h.main[s] = qiv.getVar(names[3][s]);
    }
    return h;
}

// If side 1 wins, "Chara1" and "Main1" go to side 1's places, (480, 240) and (320, 410), and the
// right portrait is bound to them. The order in the loop matters: the object is moved and bound
// first, because setCharacter takes the portrait's position from it.
void bindVersusWinDialogue(DialogueObjects& qiv, const DialogueHandles& h, Portrait* portraits[2],
                           const int characters[2], int winner) {
    for (int side = 0; side < 2; ++side) {
        // the winner speaks through the objects ending in 1
        const int role = side == winner ? 0 : 1;
        qiv.setPos(h.chara[role], kCharaHome[side].x, kCharaHome[side].y);
        qiv.setPos(h.main[role], kMainHome[side].x, kMainHome[side].y);
        portraits[side]->bindQivVars(h.chara[role], h.face[role], h.text[role]);
        portraits[side]->setCharacter(characters[side], 0, side == 1);
    }
}

void resetDialogue(DialogueObjects& qiv, const DialogueHandles& h, Portrait* portraits[2],
                   const int characters[2]) {
    // With side 0 as winner each side gets its own number's objects, which is the normal binding.
    bindVersusWinDialogue(qiv, h, portraits, characters, 0);
}
