/*
 * Runs whole host sessions that save rendered frames as PNG files, then judges them by exit code,
 * printed report and the files on disk. The fixture gives a test a freshly reset engine and a
 * temporary folder with an empty assets folder inside. One test decodes the saved pictures again;
 * the other blocks the output path and expects the run to fail.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "Host.h"
#include "HostOptions.h"
#include "eng/Engine.h"
#include "eng/Image.h"

namespace {

using host::HostOptions;

class HostPictures : public ::testing::Test {
protected:
    void SetUp() override {
        eng::resetForTests();
        // The process id keeps this folder apart from that of another test process running at the
        // same time.
        dir = std::filesystem::path(::testing::TempDir()) / ("host_png_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "assets");
    }
    void TearDown() override {
        eng::resetForTests();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

TEST_F(HostPictures, WritesTheLastFrameAndEveryNthAtTheFrameSize) {
    HostOptions o;
    o.assetsDir = (dir / "assets").string();
    o.writableDir = (dir / "writable").string();
    o.frameWidth = 90;
    o.frameHeight = 160;
    o.frames = 5;
    o.fast = true;
    o.pngPath = (dir / "last.png").string();
    // Frames count from 0, so 5 frames with a step of 2 save 0, 2 and 4: the 3 pictures reported
    // below. The single last picture is frame 4 as well, written to its own path.
    o.pngEvery = 2;
    o.pngEveryDir = (dir / "frames").string();
    std::ostringstream out;
    host::Host h(o, out);
    ASSERT_EQ(h.run(), 0) << out.str();
    EXPECT_NE(out.str().find("frame 4 written to"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("wrote 3 pictures"), std::string::npos) << out.str();

    // Read back through libpng, at the frame size.
    for (const std::filesystem::path& p : {dir / "last.png", dir / "frames" / "frame-00000.png",
                                           dir / "frames" / "frame-00002.png", dir / "frames" / "frame-00004.png"}) {
        eng::Image image;
        ASSERT_TRUE(image.initWithImageFile(p.string())) << p;
        EXPECT_EQ(image.getFileType(), eng::Image::Format::Png);
        EXPECT_EQ(image.getWidth(), 90) << p;
        EXPECT_EQ(image.getHeight(), 160) << p;
        // The stand-in delegate's empty scene: the cleared screen, opaque black.
        EXPECT_EQ(image.pixelAt(45, 80), eng::Color4B(0, 0, 0, 255)) << p;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "frames" / "frame-00001.png"));
}

TEST_F(HostPictures, AnUnwritablePictureFailsTheRun) {
    HostOptions o;
    o.assetsDir = (dir / "assets").string();
    o.frames = 1;
    o.fast = true;
    o.frameWidth = 10;
    o.frameHeight = 10;
    o.pngPath = (dir / "no" / "such" / "folder" / "x.png").string();
    // With a regular file named "no" in the way, the picture's folder cannot exist, even if the
    // host were to create missing parent folders.
    std::ofstream((dir / "no").string()) << "a file where a folder should be";
    std::ostringstream out;
    EXPECT_EQ(host::Host(o, out).run(), 1) << out.str();
    EXPECT_NE(out.str().find("cannot write the picture"), std::string::npos) << out.str();
}

} // namespace
