/*
 * Encodes RGBA8 pixels into PNG bytes in memory with libpng. encodePng checks the size and depth,
 * gathers a palette if one is wanted, converts the pixels into packed rows, then has writeAll run
 * the libpng calls while writeData appends the encoded bytes to the result. A Sink carries that
 * result vector and the error text through libpng's C callbacks. Failures come back as an empty
 * vector, which writePngFile refuses to write.
 */
#include "datapack/PngWriter.h"

#include <csetjmp>
#include <cstdio>
#include <map>
#include <png.h>

#include "eng/FileUtils.h"

namespace datapack {

namespace {

// Handed to libpng as both its error pointer and its I/O pointer. It borrows the output vector
// from encodePng, so it must not outlive that call.
struct Sink {
    std::vector<uint8_t>* out;
    char message[160];
};

// libpng calls this many times per image, so the bytes are appended and never replace what is
// there.
void writeData(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    sink->out->insert(sink->out->end(), data, data + length);
}

// Nothing is buffered outside the vector, but the callback is still needed: given a null one,
// libpng falls back to flushing the I/O pointer as a FILE*.
void flushData(png_structp) {}

// libpng requires that an error handler does not return. The message is copied first, cut to 159
// characters plus the terminator, because the jump abandons the frame that raised it.
void onError(png_structp png, png_const_charp message) {
    auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
    if (sink) std::snprintf(sink->message, sizeof sink->message, "%s", message ? message : "error");
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// The arguments of writeAll in one plain struct. The palette and trans pointers are borrowed from
// vectors in encodePng and are null when their size is 0.
struct Header {
    png_uint_32 width, height;
    int bitDepth, colorType, interlace;
    png_colorp palette;
    int paletteSize;
    png_bytep trans;
    int transSize;
};

// Only plain locals: libpng leaves by longjmp.
bool writeAll(png_structp png, png_infop info, const Header* h, png_bytepp rows) {
    // An error in one of the calls below lands here a second time with a non-zero value. writeAll
    // must still be on the stack then, so the libpng calls stay inside this function.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, h->width, h->height, h->bitDepth, h->colorType, h->interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // PLTE and tRNS have to be set before png_write_info, which writes the chunks that precede the
    // image data.
    if (h->paletteSize > 0) png_set_PLTE(png, info, h->palette, h->paletteSize);
    if (h->transSize > 0) png_set_tRNS(png, info, h->trans, h->transSize, nullptr);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Packs samples of `bits` bits, most significant first, as PNG rows want them.
void pushSample(std::vector<uint8_t>& row, int bits, int& bitPos, unsigned value) {
    if (bits >= 8) {
        if (bits == 16) {
            row.push_back(static_cast<uint8_t>(value >> 8));
            row.push_back(static_cast<uint8_t>(value & 0xFF));
        } else {
            row.push_back(static_cast<uint8_t>(value));
        }
        return;
    }
    // bitPos is the number of bits already used in the last byte. At 2 bits, the samples 3 and 1
    // give 3 << 6 = 0xC0, then 1 << 4 = 0x10, so the byte becomes 0xD0 and bitPos 4. At 8 it wraps
    // to 0 and the next sample opens a new byte.
    if (bitPos == 0) row.push_back(0);
    row.back() |= static_cast<uint8_t>(value << (8 - bits - bitPos));
    bitPos = (bitPos + bits) % 8;
}

// Alpha is part of the key, so two pixels of equal RGB but different alpha take separate palette
// entries.
uint32_t colourKey(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

} // namespace

std::vector<uint8_t> encodePng(const std::vector<uint8_t>& rgba, int width, int height, const PngFormat& format,
                               std::string* error) {
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) {
        fail(error, "pixel count does not match the size");
        return out;
    }
    const int depth = format.bitDepth;
    int colorType = PNG_COLOR_TYPE_RGBA;
    switch (format.color) {
    case PngFormat::Color::RGBA: colorType = PNG_COLOR_TYPE_RGBA; break;
    case PngFormat::Color::RGB: colorType = PNG_COLOR_TYPE_RGB; break;
    case PngFormat::Color::GreyAlpha: colorType = PNG_COLOR_TYPE_GRAY_ALPHA; break;
    case PngFormat::Color::Grey: colorType = PNG_COLOR_TYPE_GRAY; break;
    case PngFormat::Color::Palette: colorType = PNG_COLOR_TYPE_PALETTE; break;
    }
    // The PNG standard ties the allowed depths to the colour type: only grey and palette images go
    // below 8 bits, and a palette index never takes 16.
    bool depthOk = depth == 8 || depth == 16;
    if (format.color == PngFormat::Color::Grey) depthOk = depthOk || depth == 1 || depth == 2 || depth == 4;
    if (format.color == PngFormat::Color::Palette) depthOk = depth == 1 || depth == 2 || depth == 4 || depth == 8;
    if (!depthOk) {
        fail(error, "unsupported bit depth");
        return out;
    }

    std::vector<png_color> palette;
    std::vector<png_byte> trans;
    std::map<uint32_t, unsigned> paletteIndex;
    if (format.color == PngFormat::Color::Palette) {
        // Indices are given in order of first appearance, so palette, trans and paletteIndex stay
        // in step: entry i of both vectors describes index i.
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            uint32_t key = colourKey(&rgba[i]);
            if (paletteIndex.count(key)) continue;
            // Tested only for a colour not seen before. At depth 1 two colours fit and the third
            // distinct one fails.
            if (paletteIndex.size() >= (1u << depth)) {
                fail(error, "more colours than the palette depth holds");
                return out;
            }
            unsigned index = static_cast<unsigned>(paletteIndex.size());
            paletteIndex[key] = index;
            palette.push_back(png_color{rgba[i], rgba[i + 1], rgba[i + 2]});
            trans.push_back(rgba[i + 3]);
        }
        // tRNS only when some colour is not opaque.
        bool anyAlpha = false;
        for (png_byte a : trans) anyAlpha = anyAlpha || a != 255;
        if (!anyAlpha) trans.clear();
    }

    std::vector<std::vector<uint8_t>> rowData(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t>& row = rowData[static_cast<std::size_t>(y)];
        // Starting at 0 for each row makes the row begin on a fresh byte, as PNG requires; spare
        // bits at the end of the previous row stay zero.
        int bitPos = 0;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            auto sample = [&](uint8_t v) {
                // At depth 2 a value of 200 becomes 200 >> 6 = 3; at depth 16, 0xAB becomes
                // 0xABAB.
                unsigned value = v;
                if (depth == 16) value = v * 257u;
                else if (depth < 8) value = v >> (8 - depth);
                pushSample(row, depth, bitPos, value);
            };
            switch (format.color) {
            case PngFormat::Color::RGBA: sample(p[0]); sample(p[1]); sample(p[2]); sample(p[3]); break;
            case PngFormat::Color::RGB: sample(p[0]); sample(p[1]); sample(p[2]); break;
            case PngFormat::Color::GreyAlpha: sample(p[0]); sample(p[3]); break;
            case PngFormat::Color::Grey: sample(p[0]); break;
            case PngFormat::Color::Palette: {
                // The index goes in as it is, without the scaling in sample, which would change
                // which colour it selects.
                pushSample(row, depth, bitPos, paletteIndex[colourKey(p)]);
                break;
            }
            }
        }
    }
    // These point into rowData, which must not be resized or freed until writeAll has returned.
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = rowData[static_cast<std::size_t>(y)].data();

    Sink sink{&out, {0}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, onError, onWarning);
    if (!png) {
        fail(error, "libpng unavailable");
        return out;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        fail(error, "libpng unavailable");
        return out;
    }
    png_set_write_fn(png, &sink, writeData, flushData);
    Header h{static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth, colorType,
             format.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
             palette.empty() ? nullptr : palette.data(), static_cast<int>(palette.size()),
             trans.empty() ? nullptr : trans.data(), static_cast<int>(trans.size())};
    bool ok = writeAll(png, info, &h, rows.data());
    // Reached after success and after a libpng error alike, since writeAll turns the jump into a
    // plain return.
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        // Some bytes may already have been appended before the error, so they are dropped to keep
        // the rule that a failure gives an empty result.
        out.clear();
        fail(error, sink.message);
    }
    return out;
}

std::vector<uint8_t> encodePng(const std::vector<uint8_t>& rgba, int width, int height) {
    return encodePng(rgba, width, height, PngFormat());
}

std::vector<uint8_t> solidPng(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (width <= 0 || height <= 0) return {};
    std::vector<uint8_t> rgba;
    rgba.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int i = 0; i < width * height; ++i) rgba.insert(rgba.end(), {r, g, b, a});
    return encodePng(rgba, width, height);
}

bool writePngFile(const std::string& path, const std::vector<uint8_t>& pngBytes) {
    // An empty vector is how encodePng reports failure, so its result can be passed straight in
    // without touching the target file.
    if (pngBytes.empty()) return false;
    return eng::FileUtils::instance()->writeBytes(path, pngBytes);
}

} // namespace datapack
