/*
 * Tests how PNG, JPEG and raw pixels become RGBA8 images, and how images become cached textures,
 * with inputs built in code. For PNG, encodeAs packs test pixels into a chosen storage form and
 * writes them with libpng through runWrite, while expected works out the RGBA8 pixels the decoder
 * must return for that form. JPEG inputs are hand-built headers, which cut can also truncate. The
 * fixture resets the engine around each test and installs a memory file source, which the cache
 * tests fill before they ask the Director's texture cache for paths, keys or asynchronous loads.
 */
#include <gtest/gtest.h>

#include <csetjmp>
#include <map>
#include <png.h>
#include <string>
#include <vector>

#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/FileUtils.h"
#include "eng/Image.h"
#include "eng/Log.h"
#include "eng/Scheduler.h"
#include "eng/Sprite.h"
#include "eng/Texture2D.h"
#include "eng/TextureCache.h"
#include "support/PngBytes.h"

namespace {

using eng::Color4B;
using eng::Data;
using eng::Image;
using eng::Texture2D;
using eng::TextureCache;
using testsupport::Pixels;

// ---- PNG inputs in the storage forms the decoder must convert ----

struct Form {
    int colorType;
    // Bits per sample, or per palette index for the palette type. Below 8, several values share
    // one byte.
    int bitDepth;
    bool interlaced = false;
};

// Holds plain values and borrowed pointers only, so that runWrite has nothing to destroy when
// libpng jumps out of it. The palette and transparency arrays belong to encodeAs and must outlive
// the write. A size of zero means the chunk is left out.
struct WriteJob {
    png_uint_32 w, h;
    int depth, colorType, interlace;
    png_colorp palette;
    int paletteSize;
    png_bytep trans;
    int transSize;
};

// libpng calls this for each piece of output. The io pointer is the Data buffer that encodeAs
// registers with png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<Data*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

bool runWrite(png_structp png, png_infop info, const WriteJob* j, png_bytepp rows) {
    // libpng reports errors by longjmp, which lands here and turns them into a false result. A
    // jump skips C++ destructors, so keep objects such as vectors out of this function; the ones
    // in encodeAs are unharmed because their frame stays alive.
    if (setjmp(png_jmpbuf(png))) return false;
    // The header comes first because the palette is checked against its colour type, and both
    // optional chunks must be set before png_write_info sends everything that precedes the image
    // data.
    png_set_IHDR(png, info, j->w, j->h, j->depth, j->colorType, j->interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (j->paletteSize) png_set_PLTE(png, info, j->palette, j->paletteSize);
    if (j->transSize) png_set_tRNS(png, info, j->trans, j->transSize, nullptr);
    png_write_info(png, info);
    // Takes full rows even for Adam7, since png_write_image makes the interlace passes itself.
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

// Grey takes the red channel; 16-bit samples are v * 257; low grey depths
// keep the top bits; a palette gets one entry per distinct colour.
Data encodeAs(const Pixels& p, const Form& form) {
    const int d = form.bitDepth;
    std::vector<png_color> palette;
    std::vector<png_byte> trans;
    std::map<uint32_t, unsigned> index;
    std::vector<std::vector<uint8_t>> rowBytes(static_cast<std::size_t>(p.height));
    for (int y = 0; y < p.height; ++y) {
        std::vector<uint8_t>& row = rowBytes[static_cast<std::size_t>(y)];
        int bit = 0;
        // Appends one value to the row. 16-bit values go high byte first, as PNG requires; values
        // under 8 bits fill each byte from its top bit down. At depth 2, the indices 0, 1, 0 give
        // 0x00, then 1 << 4, then nothing more: the single byte 0x10. Because bit and row are new
        // for each y, every row starts on a byte boundary.
        auto put = [&](unsigned v) {
            if (d == 16) {
                row.push_back(static_cast<uint8_t>(v >> 8));
                row.push_back(static_cast<uint8_t>(v));
            } else if (d == 8) {
                row.push_back(static_cast<uint8_t>(v));
            } else {
                if (bit == 0) row.push_back(0);
                row.back() |= static_cast<uint8_t>(v << (8 - d - bit));
                bit = (bit + d) % 8;
            }
        };
        // Scales an 8-bit channel to the form's depth. At 16 bits, 128 becomes 32896, or 0x8080,
        // so the high byte alone gives back 128. At 1 bit, 255 >> 7 is 1.
        auto sample = [&](uint8_t v) { put(d == 16 ? v * 257u : d < 8 ? v >> (8 - d) : v); };
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
            switch (form.colorType) {
            case PNG_COLOR_TYPE_RGBA: sample(px[0]); sample(px[1]); sample(px[2]); sample(px[3]); break;
            case PNG_COLOR_TYPE_RGB: sample(px[0]); sample(px[1]); sample(px[2]); break;
            case PNG_COLOR_TYPE_GRAY_ALPHA: sample(px[0]); sample(px[3]); break;
            case PNG_COLOR_TYPE_GRAY: sample(px[0]); break;
            case PNG_COLOR_TYPE_PALETTE: {
                // Alpha is part of the key, so equal colours with different alpha get separate
                // entries. This keeps palette and trans parallel, with one alpha for each colour.
                uint32_t key = (uint32_t(px[0]) << 24) | (uint32_t(px[1]) << 16) | (uint32_t(px[2]) << 8) | px[3];
                auto it = index.find(key);
                if (it == index.end()) {
                    it = index.emplace(key, static_cast<unsigned>(palette.size())).first;
                    palette.push_back(png_color{px[0], px[1], px[2]});
                    trans.push_back(px[3]);
                }
                // An index goes through put, not sample, because scaling it would point at another
                // entry.
                put(it->second);
                break;
            }
            }
        }
    }
    // An opaque palette is written without tRNS, so the "palette2 opaque" case covers a palette
    // file that has no alpha table at all.
    bool translucent = false;
    for (png_byte a : trans) translucent = translucent || a != 255;
    if (!translucent) trans.clear();

    Data out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendBytes, nullptr);
    std::vector<png_bytep> rows;
    // These pointers stay valid because rowBytes is not changed again before the write.
    for (auto& r : rowBytes) rows.push_back(r.data());
    WriteJob job{static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), d, form.colorType,
                 form.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, palette.data(),
                 static_cast<int>(palette.size()), trans.data(), static_cast<int>(trans.size())};
    bool ok = runWrite(png, info, &job, rows.data());
    // Reached after success and failure alike, since an error jump ends inside runWrite and comes
    // back as false. A failed write yields empty Data, not a partial file.
    png_destroy_write_struct(&png, &info);
    return ok ? out : Data();
}

// 3 x 2: distinct colours, some translucent, greys where a grey form needs them.
Pixels colourful() {
    // The blue pixel with alpha 0 and the green one with alpha 128 would change if a decoder
    // multiplied colour by alpha, so exact comparison also shows that alpha stays straight.
    return Pixels{3, 2, {255, 0, 0, 255,   0, 255, 0, 128,   0, 0, 255, 0,
                         10, 20, 30, 255,  200, 100, 50, 255, 1, 2, 3, 4}};
}

Pixels greys() {
    return Pixels{4, 2, {0, 0, 0, 255,       255, 255, 255, 255, 128, 128, 128, 255, 17, 17, 17, 255,
                         255, 255, 255, 255, 0, 0, 0, 255,       64, 64, 64, 255,    250, 250, 250, 255}};
}

// Uses only 0 and 255 because those survive 1-bit grey: 255 is stored as 1 and expands to 255
// again. The expected function does not model lost low bits, so a value such as 128 could not be
// used at that depth.
Pixels blackWhite() {
    return Pixels{3, 1, {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255}};
}

// The pixels expected after decoding a form: RGBA8, opaque where the form has no alpha.
Pixels expected(const Pixels& p, const Form& form) {
    Pixels e = p;
    for (std::size_t i = 0; i < e.rgba.size(); i += 4) {
        bool grey = form.colorType == PNG_COLOR_TYPE_GRAY || form.colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
        // Copies red as encodeAs does: 200, 100, 50 is expected back as 200, 200, 200.
        if (grey) e.rgba[i + 1] = e.rgba[i + 2] = e.rgba[i];
        if (form.colorType == PNG_COLOR_TYPE_RGB || form.colorType == PNG_COLOR_TYPE_GRAY) e.rgba[i + 3] = 255;
    }
    return e;
}

// Keeps at most the first keep bytes. A larger count returns the data whole instead of padding it
// with zeros.
Data cut(Data d, std::size_t keep) {
    d.resize(std::min(keep, d.size()));
    return d;
}

// ---- JPEG headers ----

Data jpegHeader(int width, int height) {
    // The start marker and the JFIF segment take exactly 20 bytes, so cutting there removes the
    // frame header and all that follows. The frame header stores height before width, each high
    // byte first: a width of 9000 becomes 0x23, 0x28.
    Data d = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    // SOF0: length 17, precision 8, height, width, three components.
    Data sof = {0xFF, 0xC0, 0x00, 0x11, 0x08, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
                static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width), 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
    d.insert(d.end(), sof.begin(), sof.end());
    // A scan header, two bytes of scan data and the end marker. No quantisation or Huffman tables
    // are present, so the file carries a size but no picture that could be rebuilt.
    Data tail = {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0, 0, 0x3F, 0, 0x12, 0x34, 0xFF, 0xD9};
    d.insert(d.end(), tail.begin(), tail.end());
    return d;
}

// Gives each test a freshly reset engine, and resets it again afterwards so that cached textures
// and files do not leak into the next test.
class ImageTextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::resetForTests();
        memory = testsupport::useMemoryAssets();
    }
    void TearDown() override { eng::resetForTests(); }

    TextureCache* cache() { return eng::Director::instance()->getTextureCache(); }

    // Tests add files here under /assets/, where relative names such as "ui/a.png" resolve. After
    // a reset in the middle of a test it has to be installed again.
    std::shared_ptr<eng::MemoryFileSource> memory;
};

TEST_F(ImageTextureTest, PngFormsDecodeToRgba8) {
    struct Case {
        const char* name;
        Pixels pixels;
        Form form;
    } cases[] = {
        {"rgba8", colourful(), {PNG_COLOR_TYPE_RGBA, 8}},
        {"rgba16", colourful(), {PNG_COLOR_TYPE_RGBA, 16}},
        {"rgb8", colourful(), {PNG_COLOR_TYPE_RGB, 8}},
        {"rgb16", colourful(), {PNG_COLOR_TYPE_RGB, 16}},
        {"grey8", greys(), {PNG_COLOR_TYPE_GRAY, 8}},
        {"grey16", greys(), {PNG_COLOR_TYPE_GRAY, 16}},
        {"grey1", blackWhite(), {PNG_COLOR_TYPE_GRAY, 1}},
        {"greyAlpha8", colourful(), {PNG_COLOR_TYPE_GRAY_ALPHA, 8}},
        {"palette8 with tRNS", colourful(), {PNG_COLOR_TYPE_PALETTE, 8}},
        {"palette2 opaque", blackWhite(), {PNG_COLOR_TYPE_PALETTE, 2}},
        {"interlaced rgba8", colourful(), {PNG_COLOR_TYPE_RGBA, 8, true}},
        {"one pixel", Pixels::solid(1, 1, 9, 8, 7, 6), {PNG_COLOR_TYPE_RGBA, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Data png = encodeAs(c.pixels, c.form);
        // Catches a failed encode here, so that it is not mistaken for a decoder fault.
        ASSERT_FALSE(png.empty());
        Image image;
        ASSERT_TRUE(image.initWithImageData(png));
        Pixels want = expected(c.pixels, c.form);
        EXPECT_EQ(image.getFileType(), Image::Format::Png);
        EXPECT_EQ(image.getWidth(), want.width);
        EXPECT_EQ(image.getHeight(), want.height);
        EXPECT_EQ(image.getData(), Data(want.rgba.begin(), want.rgba.end()));
    }
}

TEST_F(ImageTextureTest, MalformedInputsFailAndLeaveTheImageEmpty) {
    const Data good = encodeAs(colourful(), {PNG_COLOR_TYPE_RGBA, 8});
    // 8192 is the largest side accepted. This input and the 8193 ones sit on either side of the
    // limit.
    const Data wideOk = encodeAs(Pixels::solid(8192, 1, 1, 2, 3), {PNG_COLOR_TYPE_RGB, 8});
    Data badSignature = good;
    badSignature[1] = 'Q';
    Data badCrc = good;
    // The signature takes 8 bytes, the chunk length and type 8 more and the IHDR data 13, so the
    // CRC covers offsets 29 to 32.
    badCrc[30] ^= 0xFF; // inside the IHDR CRC
    // The cuts are chosen by PNG layout. Twenty bytes end just after the width in IHDR. Dropping
    // the last 20 removes the 12-byte IEND chunk and the final 8 bytes of the image data chunk,
    // its CRC included.
    struct Case {
        const char* name;
        Data bytes;
        bool ok;
    } cases[] = {
        {"empty", {}, false},
        {"signature only", cut(good, 8), false},
        {"bad signature", badSignature, false},
        {"truncated in the header", cut(good, 20), false},
        {"truncated in the image data", cut(good, good.size() - 20), false},
        {"IHDR CRC wrong", badCrc, false},
        {"side above 8192", encodeAs(Pixels::solid(8193, 1, 1, 2, 3), {PNG_COLOR_TYPE_RGB, 8}), false},
        {"height above 8192", encodeAs(Pixels::solid(1, 8193, 1, 2, 3), {PNG_COLOR_TYPE_GRAY, 8}), false},
        {"side of exactly 8192", wideOk, true},
        {"text", Data{'h', 'e', 'l', 'l', 'o'}, false},
        {"gif", Data{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, false},
        {"jpeg without a frame header", cut(jpegHeader(5, 6), 20), false},
        {"jpeg above 8192", jpegHeader(9000, 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        // A previous success must not linger after a failure.
        ASSERT_TRUE(image.initWithImageData(good));
        EXPECT_EQ(image.initWithImageData(c.bytes), c.ok);
        if (!c.ok) {
            EXPECT_EQ(image.getWidth(), 0);
            EXPECT_EQ(image.getHeight(), 0);
            EXPECT_TRUE(image.getData().empty());
        }
    }
}

TEST_F(ImageTextureTest, JpegGivesItsHeaderSizeInWhite) {
    Image image;
    ASSERT_TRUE(image.initWithImageData(jpegHeader(5, 3)));
    EXPECT_EQ(image.getFileType(), Image::Format::Jpeg);
    EXPECT_EQ(image.getWidth(), 5);
    EXPECT_EQ(image.getHeight(), 3);
    // The pixels are plain opaque white because only the header is read for the size; 5 x 3 at
    // four bytes each makes 60 bytes of 0xFF.
    EXPECT_EQ(image.getData(), Data(5 * 3 * 4, 0xFF));
}

TEST_F(ImageTextureTest, RawDataNeedsEightBitsAndEnoughBytes) {
    std::vector<uint8_t> px(2 * 2 * 4, 7);
    Image image;
    // A 2 x 2 image needs 16 bytes, so 15 are refused. The next three calls each break one other
    // condition: the depth, the width or the pointer.
    EXPECT_FALSE(image.initWithRawData(px.data(), px.size() - 1, 2, 2, 8));
    EXPECT_FALSE(image.initWithRawData(px.data(), px.size(), 2, 2, 16));
    EXPECT_FALSE(image.initWithRawData(px.data(), px.size(), 0, 2, 8));
    EXPECT_FALSE(image.initWithRawData(nullptr, px.size(), 2, 2, 8));
    ASSERT_TRUE(image.initWithRawData(px.data(), px.size(), 2, 2, 8, true));
    EXPECT_TRUE(image.hasPremultipliedAlpha());
    EXPECT_EQ(image.pixelAt(1, 1), Color4B(7, 7, 7, 7));
    // Column 2 lies outside a 2-wide image; reading it gives transparent black, not an error.
    EXPECT_EQ(image.pixelAt(2, 0), Color4B(0, 0, 0, 0));
}

TEST_F(ImageTextureTest, SaveToPngRoundTripsThroughAtomicWrites) {
    Pixels p = colourful();
    Image image;
    ASSERT_TRUE(image.initWithRawData(p.rgba.data(), p.rgba.size(), p.width, p.height, 8));
    const std::string dir = eng::FileUtils::instance()->getWritablePath() + "shots/";
    ASSERT_TRUE(image.saveToPNG(dir + "a.png"));
    // The second argument drops alpha but leaves colour as it is: 0, 255, 0, 128 reads back as 0,
    // 255, 0, 255.
    ASSERT_TRUE(image.saveToPNG(dir + "rgb.png", true));

    Image back;
    ASSERT_TRUE(back.initWithImageFile(dir + "a.png"));
    EXPECT_EQ(back.getData(), image.getData());
    EXPECT_EQ(back.getFilePath(), dir + "a.png");
    ASSERT_TRUE(back.initWithImageFile(dir + "rgb.png"));
    EXPECT_EQ(back.getData(), Data(expected(p, {PNG_COLOR_TYPE_RGB, 8}).rgba));

    // Relative targets are refused by the file layer; an empty image writes nothing.
    eng::test::LogCapture log;
    EXPECT_FALSE(image.saveToPNG("relative.png"));
    EXPECT_FALSE(Image().saveToPNG(dir + "empty.png"));
    EXPECT_FALSE(eng::FileUtils::instance()->exists(dir + "empty.png"));
}

TEST_F(ImageTextureTest, CacheKeepsOneTexturePerResolvedPath) {
    memory->addFile("/assets/ui/a.png", testsupport::pngBytes(colourful()));
    // Clears earlier counts so that the checks below see only the reads made by the cache.
    eng::test::clearFileReadCounts();

    Texture2D* a = cache()->addImage("ui/a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(cache()->addImage("/assets/ui/a.png"), a);
    EXPECT_EQ(cache()->addImage("ui/a.png"), a);
    // Three adds under two spellings of the path cost one read, because the entry is stored under
    // the resolved path.
    EXPECT_EQ(eng::test::fileReadCount("/assets/ui/a.png"), 1);
    EXPECT_EQ(a->getKey(), "/assets/ui/a.png");
    EXPECT_EQ(cache()->getTextureForKey("ui/a.png"), a);
    EXPECT_EQ(cache()->getTextureForKey("/assets/ui/a.png"), a);
    EXPECT_EQ(a->getPixelsWide(), 3);
    EXPECT_EQ(a->getPixelsHigh(), 2);
    EXPECT_EQ(a->getContentSize(), eng::Size(3, 2));
    EXPECT_EQ(a->pixelAt(1, 0), Color4B(0, 255, 0, 128));

    // Removal drops the entry; the next add reads the file again and makes a new texture.
    const uint64_t firstId = a->getId();
    cache()->removeTextureForKey("ui/a.png");
    // A lookup never loads: it gives null although the file is still there.
    EXPECT_EQ(cache()->getTextureForKey("ui/a.png"), nullptr);
    Texture2D* again = cache()->addImage("ui/a.png");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->getId(), firstId);
    EXPECT_EQ(eng::test::fileReadCount("/assets/ui/a.png"), 2);
}

TEST_F(ImageTextureTest, MissingAndUndecodableFilesGiveNullLoggedOnce) {
    // The 8-byte signature is valid and the 10 bytes after it are not a chunk, so the failure
    // comes from decoding, not from format detection.
    memory->addFile("/assets/broken.png", std::string("\x89PNG\r\n\x1a\nnot really", 18));
    eng::test::LogCapture log;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cache()->addImage("nothing.png"), nullptr);
        EXPECT_EQ(cache()->addImage("broken.png"), nullptr);
        EXPECT_EQ(cache()->addImage("../escape.png"), nullptr);
    }
    EXPECT_EQ(log.count("texture not loaded: nothing.png"), 1u);
    EXPECT_EQ(log.count("texture not loaded: broken.png"), 1u);
    EXPECT_EQ(log.count("texture not loaded: ../escape.png"), 1u);
    EXPECT_EQ(cache()->getTextureCount(), 0u);

    // Once the file turns up it loads, and a later failure is reported afresh.
    memory->addFile("/assets/nothing.png", testsupport::solidPngBytes(2, 2));
    EXPECT_NE(cache()->addImage("nothing.png"), nullptr);
    // The reset clears the record of failures already logged. The file source has to be installed
    // again, and the log is emptied so that the count of 1 can only come from the new attempt.
    eng::resetForTests();
    memory = testsupport::useMemoryAssets();
    log.clear();
    EXPECT_EQ(cache()->addImage("broken.png"), nullptr);
    EXPECT_EQ(log.count("texture not loaded: broken.png"), 1u);
}

TEST_F(ImageTextureTest, AddImageByKeyKeepsTheFirstTexture) {
    Image red, blue;
    Data r = testsupport::solidPngBytes(2, 2, 255, 0, 0), b = testsupport::solidPngBytes(3, 3, 0, 0, 255);
    ASSERT_TRUE(red.initWithImageData(r));
    ASSERT_TRUE(blue.initWithImageData(b));

    Texture2D* first = cache()->addImage(&red, "https://pictures/1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getKey(), "https://pictures/1");
    // An existing key wins before the image is looked at, so even a null image returns the first
    // texture, and its pixels stay red.
    EXPECT_EQ(cache()->addImage(&blue, "https://pictures/1"), first);
    EXPECT_EQ(cache()->addImage(nullptr, "https://pictures/1"), first);
    EXPECT_EQ(first->pixelAt(0, 0), Color4B(255, 0, 0, 255));
    EXPECT_EQ(cache()->getTextureForKey("https://pictures/1"), first);

    EXPECT_EQ(cache()->addImage(&blue, ""), nullptr);
    EXPECT_EQ(cache()->addImage(nullptr, "other"), nullptr);
    Image empty;
    EXPECT_EQ(cache()->addImage(&empty, "other"), nullptr);
    // The refused adds left no entry behind under their key.
    EXPECT_EQ(cache()->getTextureForKey("other"), nullptr);

    Texture2D* white = cache()->getWhiteTexture();
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white, cache()->getTextureForKey(TextureCache::kWhiteTextureKey));
    EXPECT_EQ(white->getPixelsWide(), 4);
    EXPECT_EQ(white->pixelAt(3, 3), Color4B(255, 255, 255, 255));
}

TEST_F(ImageTextureTest, TexturesOutliveTheirCacheEntryWhileHeld) {
    memory->addFile("/assets/a.png", testsupport::solidPngBytes(2, 2));
    // Taken before the sprite exists, so the final comparison covers both the sprite and its
    // texture.
    const long before = eng::Ref::liveCountForTests();
    eng::RefPtr<eng::Sprite> sprite = eng::Sprite::create("a.png");
    ASSERT_TRUE(sprite);
    Texture2D* texture = sprite->getTexture();
    cache()->removeAllTextures();
    EXPECT_EQ(cache()->getTextureCount(), 0u);
    // With the cache entry gone, the sprite holds the last reference. The raw pointer is valid
    // only until sprite.reset() below.
    EXPECT_EQ(texture->referenceCount(), 1u);
    EXPECT_EQ(texture->getPixelsWide(), 2);
    sprite.reset();
    // Draining releases objects still waiting in the autorelease pool, which would otherwise be
    // counted as alive.
    eng::AutoreleasePool::drain();
    EXPECT_EQ(eng::Ref::liveCountForTests(), before);

    // Unused entries go; held ones stay.
    memory->addFile("/assets/b.png", testsupport::solidPngBytes(2, 2));
    // The RefPtr adds a reference beside the cache's own, which is what keeps a.png when unused
    // entries are removed; b.png has no such holder.
    eng::RefPtr<Texture2D> held = cache()->addImage("a.png");
    cache()->addImage("b.png");
    cache()->removeUnusedTextures();
    EXPECT_EQ(cache()->getTextureForKey("a.png"), held.get());
    EXPECT_EQ(cache()->getTextureForKey("b.png"), nullptr);
}

TEST_F(ImageTextureTest, AsyncLoadsDeliverInTheNextFrame) {
    memory->addFile("/assets/a.png", testsupport::solidPngBytes(2, 2));
    std::vector<Texture2D*> got;
    cache()->addImageAsync("a.png", [&](Texture2D* t) { got.push_back(t); });
    cache()->addImageAsync("missing.png", [&](Texture2D* t) { got.push_back(t); });
    // Callbacks must not run inside addImageAsync itself; one frame delivers both, in request
    // order. A failed load still calls back, with null, so a caller is not left waiting.
    EXPECT_TRUE(got.empty());
    eng::Director::instance()->runFrame(1 / 60.f);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], cache()->getTextureForKey("a.png"));
    EXPECT_EQ(got[1], nullptr);
}

TEST_F(ImageTextureTest, SamplingSettingsAreKept) {
    memory->addFile("/assets/a.png", testsupport::solidPngBytes(2, 2));
    Texture2D* t = cache()->addImage("a.png");
    ASSERT_NE(t, nullptr);
    Texture2D::TexParams p;
    p.wrapS = Texture2D::Wrap::Repeat;
    p.wrapT = Texture2D::Wrap::MirroredRepeat;
    t->setTexParameters(p);
    // Switches both filters to Nearest and must leave the wrap modes alone. The two axes use
    // different modes so that a swap or reset would show.
    t->setAliasTexParameters();
    EXPECT_EQ(t->getTexParameters().minFilter, Texture2D::Filter::Nearest);
    EXPECT_EQ(t->getTexParameters().magFilter, Texture2D::Filter::Nearest);
    EXPECT_EQ(t->getTexParameters().wrapS, Texture2D::Wrap::Repeat);
    EXPECT_EQ(t->getTexParameters().wrapT, Texture2D::Wrap::MirroredRepeat);
    t->setAntiAliasTexParameters();
    EXPECT_EQ(t->getTexParameters().magFilter, Texture2D::Filter::Linear);
    EXPECT_EQ(t->getTexParameters().wrapT, Texture2D::Wrap::MirroredRepeat);
}

} // namespace
