/*
 * These tests check what the application object offers to the scenes: textures, the object type
 * table, sounds, hint lines, the engine's input, the scene factory and the access through
 * SceneHost. Most of them build a VelkoRig, call init(), empty the log where start-up noise would
 * disturb, make a few calls and compare the log or the resulting state. Pictures made by
 * pngBytes() have a different value in each pixel, so a texel tells where in the picture it came
 * from. Error texts are checked as part of the behaviour.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "scenes/save_file.h"
#include "scenes/scene_ending.h"
#include "scenes/scene_opening.h"
#include "scenes/scene_title.h"
#include "support/fake_scene_engine.h"
#include "support/fake_scene_host.h"
#include "velko_fakes.h"

namespace {

// The whole file as bytes; a file that cannot be opened gives an empty string.
std::string slurp(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(VelkoTextures, LowTexMakesEveryTextureFourBitsAChannel) {
    for (bool low : {false, true}) {
        SCOPED_TRACE(low);
        VelkoRig rig;
        // Set before init(), because the shared textures are made there and take their format from
        // it.
        rig.app.config.LowTex = low;
        rig.init();
        TextureFormat want = low ? TextureFormat::a4r4g4b4 : TextureFormat::a8r8g8b8;
        for (int i = 0; i < kSharedTextureCount; ++i) {
            EXPECT_EQ(rig.app.sharedTexture(i)->format(), want) << i;
        }
        std::unique_ptr<Texture> made;
        rig.app.createTexture(64, 32, made);
        EXPECT_EQ(made->format(), want);
        rig.app.loadTexture("tachigra.png", made);
        EXPECT_EQ(made->format(), want);
        // The test owns this texture and drops it before shutdown() releases the device.
        made.reset();
        rig.app.shutdown();
    }
}

TEST(VelkoTextures, PicturesAreCutAtTheirRectangleAndPaddedWithTransparentBlack) {
    VelkoRig rig;
    rig.init();
    // backLoading.png, 700 x 500, into (0, 0, 640, 480)
    Texture& loading = *rig.app.sharedTexture(kLoadingTexture);
    // The last pixel inside the rectangle. The next column and the next row exist in the texture
    // and in the picture, but must stay empty because the rectangle ends there.
    EXPECT_EQ(loading.texel(639, 479), fakeTexel(639, 479));
    EXPECT_EQ(loading.texel(640, 0), 0u);
    EXPECT_EQ(loading.texel(0, 480), 0u);
    // font.png, 600 x 150, into the band (0, 384, 512, 128)
    Texture& font = *rig.app.sharedTexture(kFontTexture);
    // The picture is cut at 512 columns and 128 rows. Its first row lands on row 384, so texel row
    // 511 holds picture row 511 - 384 = 127.
    EXPECT_EQ(font.texel(0, 384), fakeTexel(0, 0));
    EXPECT_EQ(font.texel(511, 511), fakeTexel(511, 127));
    EXPECT_EQ(font.texel(0, 383), 0u);
    // tachigra.png, 64 x 64, over the whole 1024 texture
    Texture& portraits = *rig.app.sharedTexture(kPortraitTexture);
    EXPECT_EQ(portraits.texel(63, 63), fakeTexel(63, 63));
    EXPECT_EQ(portraits.texel(64, 0), 0u);

    // a smaller picture pads its own rectangle and leaves the rest of the texture alone
    rig.qiv.files["small.png"] = pngBytes(30, 10);
    Texture target(256, 256, TextureFormat::a8r8g8b8);
    // A colour that is neither padding nor picture, so texels left alone can be told from texels
    // padded with 0.
    target.fill(0xFF112233u);
    // The rectangle covers columns 10 to 109 and rows 20 to 69. The 30 x 10 picture fills columns
    // 10 to 39 and rows 20 to 29 of it, so (39, 29) is the picture's pixel (29, 9). The rest up to
    // (109, 69) becomes 0, and one step further out the old colour stays.
    rig.app.loadImageInto(&target, Rect(10, 20, 100, 50), "small.png");
    EXPECT_EQ(target.texel(10, 20), fakeTexel(0, 0));
    EXPECT_EQ(target.texel(39, 29), fakeTexel(29, 9));
    EXPECT_EQ(target.texel(40, 20), 0u);
    EXPECT_EQ(target.texel(10, 30), 0u);
    EXPECT_EQ(target.texel(109, 69), 0u);
    EXPECT_EQ(target.texel(110, 20), 0xFF112233u);
    EXPECT_EQ(target.texel(9, 20), 0xFF112233u);
    EXPECT_EQ(target.texel(10, 70), 0xFF112233u);
    rig.app.shutdown();
}

TEST(VelkoTextures, FailuresNameTheFileAndTheResult) {
    VelkoRig rig;
    rig.init();
    rig.qiv.files["small.png"] = pngBytes(8, 8);
    Texture target(64, 64, TextureFormat::a8r8g8b8);
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    std::unique_ptr<Texture> out;
    Velko& app = rig.app;
    // In turn: a missing file for a new texture, a missing file for an existing one, a rectangle
    // past the edge (56 + 16 = 72 in a texture 64 wide), a rectangle without width, and a texture
    // without size.
    const Case cases[] = {
        {[&] { app.loadTexture("none.png", out); },
         "none.pngからのテクスチャ作成に失敗しました\nD3DXERR_INVALIDDATA"},
        {[&] { app.loadImageInto(&target, Rect(0, 0, 16, 16), "none.png"); },
         "none.pngのロードに失敗しました\nD3DXERR_INVALIDDATA"},
        {[&] { app.loadImageInto(&target, Rect(56, 0, 16, 16), "small.png"); },
         "small.pngのロードに失敗しました\nD3DERR_INVALIDCALL"},
        {[&] { app.loadImageInto(&target, Rect(0, 0, 0, 16), "small.png"); },
         "イメージバッファの作成に失敗しました\nD3DERR_INVALIDCALL"},
        {[&] { app.createTexture(0, 0, out); }, "テクスチャ作成に失敗しました\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const GameError& e) {
            // A match at place 0 means the text starts with the message; more may follow it.
            EXPECT_EQ(std::string(e.text()).rfind(c.message, 0), 0u) << e.text();
        }
    }
    rig.app.shutdown();
}

TEST(VelkoObjectTypes, BulletDatIsReadRowByRowAndAShortFileLeavesTheRestZero) {
    VelkoRig rig;
    // two rows and a half: row 1 filled field by field, row 2 cut after its width
    std::vector<uint8_t> file(2 * ObjectTypeRecord::kSize + 20, 0);
    // Writes the value with its lowest byte first, whatever the byte order of the machine.
    auto put32 = [&file](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            file[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
        }
    };
    // The start of row 1 equals the size of one record, so 2 * row1 below is the start of row 2.
    const size_t row1 = ObjectTypeRecord::kSize;
    put32(row1 + 0, floatBits(0.25f));
    put32(row1 + 12, floatBits(0.5f));
    put32(row1 + 16, 16);
    put32(row1 + 20, 24);
    put32(row1 + 24, 2);
    put32(row1 + 28, 512);  // hit factor 0.5
    // Negative numbers are stored as their two's complement bits and must come back signed.
    put32(row1 + 36, static_cast<uint32_t>(-3));
    put32(row1 + 40, static_cast<uint32_t>(-1));
    put32(row1 + 44, 1000);
    put32(row1 + 48, 4);
    put32(row1 + 52, 5);
    put32(row1 + 56, 12);
    put32(2 * row1 + 16, 32);
    rig.qiv.files["bullet.dat"] = file;
    // init() reads bullet.dat, so the note has to be caught around it.
    testing::internal::CaptureStderr();
    rig.init();
    const std::string notes = testing::internal::GetCapturedStderr();
    const ObjectTypeRecord& r = rig.app.objectTypes[1];
    EXPECT_FLOAT_EQ(r.uv.left, 0.25f);
    EXPECT_FLOAT_EQ(r.uv.bottom, 0.5f);
    EXPECT_EQ(r.width, 16);
    EXPECT_EQ(r.height, 24);
    EXPECT_EQ(r.rotationMode, 2);
    EXPECT_EQ(r.hitFactor.raw, 512);
    EXPECT_EQ(r.hitPoints, -3);
    EXPECT_EQ(r.layer, -1);
    EXPECT_EQ(r.score, 1000);
    EXPECT_EQ(r.animFrames, 4);
    EXPECT_EQ(r.animInterval, 5);
    EXPECT_EQ(r.sound, 12);
    EXPECT_EQ(rig.app.objectTypes[2].width, 32);
    EXPECT_EQ(rig.app.objectTypes[2].height, 0);
    // The last row of the table: 512 rows of 60 bytes are the 30720 in the note below.
    EXPECT_EQ(rig.app.objectTypes[511].sound, 0);
    rig.app.shutdown();
    // a short file is noted on stderr: log.txt holds only the start-up lines and fatal errors
    EXPECT_NE(notes.find("bullet.dat: 140 / 30720 bytes"), std::string::npos);
    EXPECT_EQ(slurp("log.txt").find("bullet.dat"), std::string::npos);
}

TEST(VelkoServices, SoundsKeepTheirLastPanAndOnlyOneToSixtyNinePlay) {
    VelkoRig rig;
    rig.init();
    // Start-up has already written its lines to the log, and the whole log is compared below.
    rig.log.clear();
    rig.app.playSound(5, -80);
    // A pan of 0 sends no pan call, so the sound plays with the -80 it already has. That is why
    // "play 05.wav" follows twice with one pan line.
    rig.app.playSound(5, 0);
    rig.app.playSound(69, 80);
    // Just outside the range 1 to 69 on both sides, and a negative number: neither a pan nor a
    // play may reach the engine.
    rig.app.playSound(0, 0);
    rig.app.playSound(70, 10);
    rig.app.playSound(-1, 0);
    EXPECT_EQ(rig.log.snapshot(),
              (std::vector<std::string>{"pan 05.wav -80", "play 05.wav", "play 05.wav",
                                        "pan 69.wav 80", "play 69.wav"}));
    rig.log.clear();
    rig.app.loadBgm("bgm03.ogg");
    rig.app.playBgm();
    rig.app.stopBgm();
    EXPECT_EQ(rig.log.snapshot(),
              (std::vector<std::string>{"load BGM bgm03.ogg", "play BGM", "stop BGM"}));
    rig.app.shutdown();
}

TEST(VelkoServices, HintLinesAreClearedThenPutShownAndFadedWithTheirBackings) {
    VelkoRig rig;
    rig.init();
    rig.log.clear();
    rig.app.putHint(0, "%s%d", "残り", 3);
    rig.app.putHint(1, "%s", "説明");
    rig.app.setHintVisible(1, true);
    // The backing is fainter than its line: an alpha of 200 gives it 75, and the full 255 gives it
    // 96.
    rig.app.setHintAlpha(0, 200);
    rig.app.setHintAlpha(1, 255);
    rig.app.updateHintTexts();
    EXPECT_EQ(rig.log.snapshot(),
              (std::vector<std::string>{
                  "clear txtHint1", "put txtHint1 残り3", "clear txtHint2", "put txtHint2 説明",
                  "visible Hint2 1", "visible HintBack2 1", "alpha Hint1 200", "alpha HintBack1 75",
                  "alpha Hint2 255", "alpha HintBack2 96", "updateObject txtHint1",
                  "updateObject txtHint2"}));
    // a hint past the buffer loses whole characters only
    rig.log.clear();
    std::string longText;
    for (int i = 0; i < 400; ++i) {
        longText += "あ";
    }
    rig.app.putHint(0, "x%s", longText.c_str());
    // Entry 0 is the clear, entry 1 the put; what follows the prefix is the text that reached the
    // engine.
    std::string put = rig.log.snapshot().at(1).substr(std::string("put txtHint1 ").size());
    // The x and 340 characters of three bytes make 1021 bytes, out of the 1201 that were passed.
    // The leading x shifts the characters, so a cut at a fixed byte could fall inside one.
    EXPECT_EQ(put.size(), 1u + 3u * 340u);
    EXPECT_EQ(put.substr(put.size() - 3), "あ");
    rig.app.shutdown();
}

TEST(VelkoServices, TheEngineStepGetsFirstPlayersShotAndBomb) {
    VelkoRig rig;
    rig.init();
    rig.input.inner.keyboard[44] = 0x80;  // Z: SHOT
    // The first poll takes up the keyboard, and the second one reads the key.
    rig.app.input().pollInput();
    rig.app.input().pollInput();
    EXPECT_TRUE(rig.app.updateQiv());
    // Word 0 carries the shot and word 2 the bomb; both are looked at each time, so a swap would
    // show.
    EXPECT_EQ(rig.qiv.lastInput.words[0], 1);
    EXPECT_EQ(rig.qiv.lastInput.words[2], 0);
    rig.input.inner.keyboard[44] = 0;
    rig.input.inner.keyboard[45] = 0x80;  // X: BOMB
    // One poll is enough now that the keyboard has been taken up.
    rig.app.input().pollInput();
    rig.app.updateQiv();
    EXPECT_EQ(rig.qiv.lastInput.words[0], 0);
    EXPECT_EQ(rig.qiv.lastInput.words[2], 1);
    rig.app.shutdown();
}

TEST(VelkoSceneFactory, BuildsTheOpeningAndTheTitleAndRefusesEveryOtherIdByName) {
    VelkoRig rig;
    SceneFactory factory;
    // The scene lives until the end of this expression; just its type is checked.
    EXPECT_NE(dynamic_cast<SceneOpening*>(factory.create(0, rig.app).get()), nullptr);
    testsupport::FakeSceneHost host;
    testsupport::FakeSceneEngine engine;
    // With an engine the factory can build the ending, while the one without refuses the same id 4
    // below. The recorded layout shows that the ending really used this engine.
    SceneFactory withEngine(nullptr, &engine);
    EXPECT_NE(dynamic_cast<SceneEnding*>(withEngine.create(4, host).get()), nullptr);
    EXPECT_EQ(engine.layouts, (std::vector<std::string>{"ed0"}));
    EXPECT_NE(dynamic_cast<SceneTitle*>(factory.create(1, rig.app).get()), nullptr);
    struct Case {
        int id;
        const char* message;
    };
    // Two kinds of refusal: 2 and 4 are known scenes that cannot be built here, and 3 and -1 do
    // not exist. The text names the id in both.
    const Case cases[] = {
        {2, "シーン2（ゲーム）はまだ作られていません。"},
        {4, "シーン4（エンディング）はまだ作られていません。"},
        {3, "シーン3は存在しません。"},
        {-1, "シーン-1は存在しません。"},
    };
    for (const Case& c : cases) {
        try {
            factory.create(c.id, rig.app);
            ADD_FAILURE() << c.id;
        } catch (const GameError& e) {
            EXPECT_STREQ(e.text(), c.message);
        }
    }
}

// What the coming scenes, fields and backgrounds reach through the scene host is the
// application's own state, not a copy of it.
TEST(VelkoServices, TheSceneHostReachesThePlayStateSettingsTypesAndFiles) {
    VelkoRig rig;
    rig.files.put("bg01_cmap.png", {1, 2, 3});
    rig.init();
    SceneHost& host = rig.app;
    // Written through the host and read from the application, which shows that both mean the same
    // state.
    host.playState().replaySlot = 7;
    host.playState().versusCpu = 1;
    host.playState().progress.bestStage[2][1] = 5;
    EXPECT_EQ(rig.app.replaySlot, 7);
    EXPECT_EQ(rig.app.versusCpu, 1);
    // Addresses are compared, since equal contents would not rule out a copy.
    EXPECT_EQ(&host.objectTypeTable(), &rig.app.objectTypes);
    EXPECT_EQ(&host.sceneryRandomSource(), &rig.app.sceneryRandom);
    rig.app.config.LowEffect = true;
    EXPECT_TRUE(host.settings().LowEffect);
    EXPECT_EQ(host.frameRate(), rig.app.fps());
    // The application asked for this name during start-up, so handleOf() finds the old handle and
    // does not make a new one.
    EXPECT_EQ(host.menuLayer(4), rig.qiv.handleOf("layMenu4"));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(host.files().load("bg01_cmap.png", bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));

    // Read back before shutdown(), which writes the file as well; the 5 must come from this call.
    ASSERT_TRUE(host.saveNow());
    SaveData saved = defaultSaveData();
    ASSERT_EQ(readSaveFile(Velko::kSaveFile, &saved), SaveRead::Loaded);
    EXPECT_EQ(saved.progress.bestStage[2][1], 5);
    rig.app.shutdown();
}

}  // namespace
