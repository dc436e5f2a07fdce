/*
 * Decodes images into tightly packed rows of 8-bit RGBA and encodes them back to PNG.
 * initWithImageFile() reads a file and hands its bytes to initWithImageData(), which tells the
 * type by the first bytes: libpng decodes a PNG, while a JPEG yields only its size, filled with
 * opaque white. The init methods begin with clear(), so a failure leaves an empty image. libpng
 * reports errors by longjmp, so reading the header, reading rows and writing rows each sit in a
 * small helper that sets the jump target, while the buffers stay with the callers.
 */
#include "eng/Image.h"

#include <csetjmp>
#include <cstring>
#include <png.h>

#include "eng/FileUtils.h"
#include "eng/Log.h"

namespace eng {

namespace {

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Larger ancillary chunks (text, profiles) are refused rather than buffered.
constexpr png_alloc_size_t kMaxPngChunkBytes = 8u * 1024u * 1024u;

// Takes long long so that both int and libpng's unsigned 32-bit sizes arrive without changing
// value.
bool sideOk(long long w, long long h) { return w > 0 && h > 0 && w <= Image::kMaxSide && h <= Image::kMaxSide; }

struct PngReadSource {
    const uint8_t* data;
    std::size_t size;
    std::size_t pos;
    // Filled by pngError() just before its jump; a plain array needs no destructor, which a
    // longjmp would skip.
    char message[160];
};

void pngReadData(png_structp png, png_bytep out, png_size_t length) {
    auto* src = static_cast<PngReadSource*>(png_get_io_ptr(png));
    // pos never passes size, so the subtraction cannot wrap. With 100 bytes and pos at 96, a read
    // of 4 succeeds and one of 5 ends the decoding.
    if (length > src->size - src->pos) png_error(png, "truncated");
    std::memcpy(out, src->data + src->pos, length);
    src->pos += length;
}

void pngError(png_structp png, png_const_charp message) {
    auto* src = static_cast<PngReadSource*>(png_get_error_ptr(png));
    if (src) std::snprintf(src->message, sizeof src->message, "%s", message ? message : "error");
    // libpng requires that its error handler does not return; control resumes at the setjmp of the
    // helper now running.
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// The two steps below hold only plain locals: libpng leaves them by longjmp.
bool pngReadHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, width, height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    // Checked before the caller allocates pixels for these dimensions.
    if (!sideOk(*width, *height)) return false;

    // Everything ends as 8-bit RGBA: palettes and low-bit greys expanded,
    // tRNS to alpha, 16-bit cut to its high byte, opaque alpha added.
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // Affects only images that have no alpha by this point; alpha from the file or from tRNS is
    // kept.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The caller's rows are four bytes per pixel, so any other layout is rejected before libpng
    // could write beyond them.
    return png_get_rowbytes(png, info) == static_cast<png_size_t>(*width) * 4;
}

bool pngReadRows(png_structp png, png_infop info, png_bytepp rows) {
    // The jump target set by pngReadHeader() ended with that call, so a new one is needed before
    // libpng can fail again.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    // Reads on to the end of the stream, so a file cut off after its pixels fails as well.
    png_read_end(png, info);
    return true;
}

bool isPng(const uint8_t* data, std::size_t size) {
    return size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0;
}

bool isJpeg(const uint8_t* data, std::size_t size) {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

// Walks the marker segments up to the first frame header. False when the
// stream ends first or a segment length does not fit.
bool jpegSize(const uint8_t* data, std::size_t size, int& width, int& height) {
    // Starts behind the two-byte start marker, which isJpeg() has already matched.
    std::size_t pos = 2;
    while (pos + 4 <= size) {
        if (data[pos] != 0xFF) return false;
        uint8_t marker = data[pos + 1];
        if (marker == 0xFF) { // fill byte
            // Moves one byte only, since the second 0xFF may itself begin the real marker.
            ++pos;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // no length
            pos += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return false; // image data before any frame header
        // The length counts its own two bytes but not the marker, so less than 2 is invalid. A
        // segment at 2 with length 16 puts the next marker at 2 + 2 + 16 = 20.
        std::size_t length = (static_cast<std::size_t>(data[pos + 2]) << 8) | data[pos + 3];
        if (length < 2 || length > size - pos - 2) return false;
        // C4, C8 and CC fall inside the range but are not frame headers: they are Huffman tables,
        // a reserved code and arithmetic coding settings.
        bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader) {
            // Seven bytes cover the length, the precision, the height and the width, so the reads
            // up to pos + 8 stay inside the data.
            if (length < 7) return false;
            // Height comes before width, high byte first: 0x02 0x80 is 640.
            height = (data[pos + 5] << 8) | data[pos + 6];
            width = (data[pos + 7] << 8) | data[pos + 8];
            return true;
        }
        pos += 2 + length;
    }
    return false;
}

struct PngWriteSink {
    Data* out;
};

void pngWriteData(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngWriteSink*>(png_get_io_ptr(png));
    sink->out->insert(sink->out->end(), data, data + length);
}

void pngFlush(png_structp) {}

bool pngWriteRows(png_structp png, png_infop info, int width, int height, bool rgb, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // RGB output reads RGBA rows and drops the fourth byte.
    if (rgb) png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

} // namespace

void Image::clear() {
    _width = 0;
    _height = 0;
    _data.clear();
    _format = Format::Unknown;
    _premultiplied = false;
    _filePath.clear();
}

bool Image::initWithImageFile(const std::string& path) {
    clear();
    FileUtils* files = FileUtils::instance();
    std::string full = files->fullPath(path);
    if (full.empty()) {
        logAt(LogLevel::Warning, kLogTag, "image: %s not found", path.c_str());
        return false;
    }
    Data bytes = files->readBytes(full);
    if (!initWithImageData(bytes)) {
        logAt(LogLevel::Warning, kLogTag, "image: %s not decoded", path.c_str());
        return false;
    }
    // Set only now, because initWithImageData() clears the path along with everything else.
    _filePath = full;
    return true;
}

bool Image::initWithImageData(const uint8_t* data, std::size_t size) {
    clear();
    if (!data || size == 0) return false;
    if (isJpeg(data, size)) {
        int w = 0, h = 0;
        if (!jpegSize(data, size, w, h) || !sideOk(w, h)) return false;
        _data.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0xFF);
        _width = w;
        _height = h;
        _format = Format::Jpeg;
        return true;
    }
    if (!isPng(data, size)) return false;

    PngReadSource src{data, size, 0, {0}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, pngError, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &src, pngReadData);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(png, kMaxPngChunkBytes);

    png_uint_32 w = 0, h = 0;
    bool ok = pngReadHeader(png, info, &w, &h);
    if (ok) {
        Data pixels(static_cast<std::size_t>(w) * h * 4);
        std::vector<png_bytep> rows(h);
        for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels.data() + static_cast<std::size_t>(y) * w * 4;
        ok = pngReadRows(png, info, rows.data());
        if (ok) {
            // Taken over only after every row was read, so a partly decoded picture never shows in
            // the image.
            _data = std::move(pixels);
            _width = static_cast<int>(w);
            _height = static_cast<int>(h);
            _format = Format::Png;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

bool Image::initWithRawData(const uint8_t* data, std::size_t size, int width, int height, int bitsPerComponent,
                            bool premultiplied) {
    clear();
    if (!data || bitsPerComponent != 8 || !sideOk(width, height)) return false;
    // A 2 by 3 image needs 24 bytes; anything beyond that is ignored, anything less is refused.
    std::size_t need = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (size < need) return false;
    _data.assign(data, data + need);
    _width = width;
    _height = height;
    _format = Format::Raw;
    _premultiplied = premultiplied;
    return true;
}

Color4B Image::pixelAt(int x, int y) const {
    // Outside the image, and anywhere in an empty one, the answer is transparent black.
    if (x < 0 || y < 0 || x >= _width || y >= _height) return Color4B(0, 0, 0, 0);
    // In an image 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    const uint8_t* p = _data.data() + (static_cast<std::size_t>(y) * _width + x) * 4;
    return Color4B(p[0], p[1], p[2], p[3]);
}

Data Image::encodePNG(bool isToRGB) const {
    Data out;
    if (_width <= 0 || _height <= 0 || _data.size() < static_cast<std::size_t>(_width) * _height * 4) return out;
    // Nothing is read through this; pngError() expects this type and leaves its message there.
    PngReadSource errors{nullptr, 0, 0, {0}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, pngError, pngWarning);
    if (!png) return out;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return out;
    }
    PngWriteSink sink{&out};
    png_set_write_fn(png, &sink, pngWriteData, pngFlush);
    const std::size_t stride = static_cast<std::size_t>(_width) * 4;
    std::vector<png_bytep> rows(static_cast<std::size_t>(_height));
    // libpng wants non-const row pointers but only reads them when writing; the fourth byte is
    // dropped in its own row buffer.
    png_bytep pixels = const_cast<png_bytep>(_data.data());
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = pixels + y * stride;
    bool ok = pngWriteRows(png, info, _width, _height, isToRGB, rows.data());
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        logAt(LogLevel::Warning, kLogTag, "image: PNG encoding failed (%s)", errors.message);
        // Bytes written before the error are dropped, so an empty result means failure, which is
        // what saveToPNG() tests.
        out.clear();
    }
    return out;
}

bool Image::saveToPNG(const std::string& path, bool isToRGB) const {
    Data bytes = encodePNG(isToRGB);
    if (bytes.empty()) {
        logAt(LogLevel::Warning, kLogTag, "image: nothing to save to %s", path.c_str());
        return false;
    }
    return FileUtils::instance()->writeBytes(path, bytes);
}

} // namespace eng
