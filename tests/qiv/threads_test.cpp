#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "qiv/qiv.h"
#include "qiv/qiv_fixture.h"
#include "qiv/software_canvas.h"

namespace {

// The worker builds a scene (files, handles, texts, sounds, a layout switch) while the main
// thread keeps drawing and stepping the engine, as it does behind the loading wipe.
class WorkerCalls : public qivtest::EngineTest {};

TEST_F(WorkerCalls, RunWhileTheMainThreadDraws) {
    const std::string font = qivtest::japaneseFontPath();
    ASSERT_FALSE(font.empty());
    // with the font, so that the texts really get drawn
    auto zip = testDataZip("font \"gothic.ttf\"\n");
    zip.add("gothic.ttf", qivtest::readWhole(font));
    zip.add("01.wav", qivtest::makeWav(500));
    zip.add("blob.bin", std::vector<uint8_t>(8192, 7));
    qivtest::SoftwareCanvas canvas;
    ASSERT_TRUE(start(zip, &canvas));

    std::atomic<bool> done{false};
    std::atomic<int> badReads{0};
    std::thread worker([&] {
        std::vector<uint8_t> buf(8192);
        const int hint = qivGetVar("txtHint1");
        const int back = qivGetVar("HintBack1");
        for (int i = 0; i < 200; ++i) {
            if (qivLoadFile(buf.data(), 8192, "blob.bin") != 8192 || buf[8191] != 7) ++badReads;
            qivClearText(hint);
            qivPutText(hint, i % 2 ? "読み込み中" : "ロード");
            qivSetAlpha(back, i % 256);
            qivSetStr(qivGetVar("edMessage"), "x");
            if (i % 50 == 0) {
                qivChange("menu");
                qivCreateSound("01.wav");
            }
        }
        done = true;
    });
    int frames = 0;
    while (!done || frames < 10) {
        qivUpdate(nullptr);
        qivDraw();
        ++frames;
        // paced like the loading loop's frames: drawing flat out can keep the engine's lock
        // from the worker for minutes under the thread sanitizer
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    EXPECT_EQ(badReads.load(), 0);
    EXPECT_GT(canvas.quads, 0);
    EXPECT_TRUE(qivUpdate(nullptr)) << "the worker's last switch holds";
    qivUninit();  // before the canvas goes
}

}  // namespace
