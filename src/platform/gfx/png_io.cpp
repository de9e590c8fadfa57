/*
 * Decodes PNG data into 32-bit bitmaps and encodes bitmaps back, with libpng's simplified API
 * doing the pixel work. ReadPngFile loads the whole file and passes it to ReadPng, which lets
 * CheckStructure vet the bytes before libpng decodes them into a new bitmap. In the other
 * direction TryEncodePng builds the complete image in memory and WritePngFile hands it to the
 * atomic file writer. Read and file-write failures come back as text in the result, while
 * TryEncodePng only returns false.
 */
#include "platform/gfx/png_io.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/files/atomic_file.h"

namespace vlt3::gfx {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Deflate expands by at most about 1032:1; fewer compressed bytes cannot hold the rows.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// PNG stores integers with the most significant byte first: 00 00 00 0D reads as 13.
std::uint32_t ReadBigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// The name goes into error messages, so bytes outside printable ASCII become question marks.
std::string ChunkName(const unsigned char* p) {
  std::string name;
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = p[i];
    name += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  }
  return name;
}

PngReadResult Fail(std::string text) {
  PngReadResult result;
  result.error = std::move(text);
  return result;
}

// The depths PNG allows for each colour type. Palette images (3) stop at 8 bits because their
// samples index a table of at most 256 entries.
bool IsValidDepth(int colour_type, int depth) {
  switch (colour_type) {
    case 0:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

// Samples per pixel. CheckStructure calls this only after IsValidDepth has passed, so the default
// case covers greyscale (0) and palette (3).
int ChannelCount(int colour_type) {
  switch (colour_type) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 1;
  }
}

// Walks the chunks before libpng sees the bytes, so that a cut, a bad checksum, a bad header
// or an impossible size is reported in our words and never reaches the decoder.
std::string CheckStructure(const unsigned char* bytes, std::size_t length, int max_side) {
  if (length == 0) return "PNG data is empty";
  if (length < sizeof kSignature || std::memcmp(bytes, kSignature, sizeof kSignature) != 0) {
    return "Not a PNG image: the signature is missing";
  }
  std::size_t pos = sizeof kSignature;
  bool seen_header = false;
  bool seen_end = false;
  std::uint64_t data_bytes = 0;
  std::uint64_t row_bytes = 0;
  std::uint64_t height = 0;
  while (!seen_end) {
    // A chunk takes 12 bytes besides its data: length, type and checksum, four each. pos never
    // passes length, so the unsigned subtraction cannot wrap.
    if (length - pos < 12) return "PNG data is truncated";
    const std::uint32_t chunk_length = ReadBigEndian32(bytes + pos);
    const unsigned char* type = bytes + pos + 4;
    if (chunk_length > 0x7FFFFFFFu) return "PNG chunk " + ChunkName(type) + " is too long";
    // The bytes left are compared with the chunk's length, rather than adding that length to pos,
    // so a huge value cannot overflow the test.
    if (length - pos - 12 < chunk_length) return "PNG data is truncated";
    const unsigned char* data = bytes + pos + 8;
    const std::uint32_t stored_crc = ReadBigEndian32(data + chunk_length);
    // The checksum covers the type and the data but not the length field; the outer call continues
    // from the inner one's result.
    const std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(crc32(0L, type, 4), data, static_cast<uInt>(chunk_length)));
    if (crc != stored_crc) return "PNG chunk " + ChunkName(type) + " has a bad checksum";
    const std::string name(reinterpret_cast<const char*>(type), 4);
    if (!seen_header) {
      // The header must be the first chunk, and its exact length of 13 is what allows the fixed
      // offsets up to data[12] below.
      if (name != "IHDR" || chunk_length != 13) return "PNG header is missing";
      const std::uint32_t width = ReadBigEndian32(data);
      height = ReadBigEndian32(data + 4);
      const int depth = data[8];
      const int colour_type = data[9];
      if (width == 0 || height == 0) return "PNG image has no pixels";
      if (width > static_cast<std::uint32_t>(max_side) ||
          height > static_cast<std::uint32_t>(max_side)) {
        return "PNG image is too large: " + std::to_string(width) + " x " + std::to_string(height) +
               " (each side at most " + std::to_string(max_side) + ")";
      }
      if (!IsValidDepth(colour_type, depth) || data[10] != 0 || data[11] != 0 || data[12] > 1) {
        return "PNG header is invalid";
      }
      // Bits are rounded up to whole bytes: 10 pixels of 1-bit greyscale give (10 + 7) / 8 = 2.
      // The 64-bit arithmetic keeps wide rows from overflowing.
      row_bytes = (std::uint64_t{width} * depth * ChannelCount(colour_type) + 7) / 8;
      seen_header = true;
    } else if (name == "IDAT") {
      // Pixel data may be split over several chunks, so their lengths are summed for the check
      // after the loop.
      data_bytes += chunk_length;
    } else if (name == "IEND") {
      // Ends the walk; bytes after this chunk are not examined.
      seen_end = true;
    }
    pos += 12 + static_cast<std::size_t>(chunk_length);
  }
  if (data_bytes == 0) return "PNG image has no pixel data";
  // A 1000 x 1000 image with four 8-bit channels needs 4,000,000 bytes, so 3875 compressed bytes
  // (at most 3,999,000) are refused and 3876 pass. The filter byte of each row is not counted,
  // which makes the bound slightly lenient. Refusing here comes before the bitmap is allocated.
  if (data_bytes * kMaxInflateRatio < height * row_bytes) return "PNG pixel data is truncated";
  return {};
}

}  // namespace

PngReadResult ReadPng(const void* bytes, std::size_t length, int max_side) {
  // A null pointer is then reported as empty data before anything reads through it.
  if (bytes == nullptr) length = 0;
  const auto* data = static_cast<const unsigned char*>(bytes);
  // The caller's limit can lower kPngMaxSide but not raise it.
  std::string problem = CheckStructure(data, length, std::min(max_side, kPngMaxSide));
  if (!problem.empty()) return Fail(std::move(problem));
  // libpng's simplified reader keeps its error jumps inside its own C frames and reports
  // failure by return value, so nothing unwinds through ours.
  png_image image;
  // libpng requires the structure to be zeroed with the version filled in before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, length)) {
    png_image_free(&image);
    return Fail("PNG image data is corrupt");
  }
  // Memory order B, G, R, A is the 0xAARRGGBB word on a little-endian machine.
  image.format = PNG_FORMAT_BGRA;
  // 16-bit files without gamma information hold sRGB values like 8-bit ones, as every
  // editor writes them; libpng would otherwise take them as linear.
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  auto bitmap = std::make_unique<LICE_MemBitmap>();
  if (!bitmap->resize(static_cast<int>(image.width), static_cast<int>(image.height))) {
    png_image_free(&image);
    return Fail("PNG image is too large");
  }
  // The stride is width x 4 bytes, so rows are written back to back; this needs a bitmap whose row
  // span equals its width.
  if (!png_image_finish_read(&image, nullptr, bitmap->getBits(),
                             static_cast<png_int_32>(image.width * 4), nullptr)) {
    png_image_free(&image);
    return Fail("PNG image data is corrupt");
  }
  png_image_free(&image);
  PngReadResult result;
  result.bitmap = std::move(bitmap);
  return result;
}

PngReadResult ReadPngFile(const std::string& path, int max_side) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail("Cannot open " + path);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reaching the end of the file does not set bad(), so only a real read error stops here.
  if (in.bad()) return Fail("Cannot read " + path);
  return ReadPng(bytes.data(), bytes.size(), max_side);
}

bool TryEncodePng(const LICE_IBitmap& bitmap, std::vector<std::uint8_t>* out) {
  const int width = bitmap.getWidth();
  const int height = bitmap.getHeight();
  const LICE_pixel* bits = bitmap.getBits();
  if (out == nullptr || bits == nullptr || width <= 0 || height <= 0) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_BGRA;
  // Taken from the row span rather than the width, so padding at the end of the rows is skipped.
  const png_int_32 stride = static_cast<png_int_32>(bitmap.getRowSpan() * 4);
  png_alloc_size_t size = 0;
  // With a null buffer libpng writes nothing and only reports the size needed, which the second
  // call then gets as its capacity.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, bits, stride, nullptr)) {
    png_image_free(&image);
    return false;
  }
  out->resize(size);
  const bool ok =
      png_image_write_to_memory(&image, out->data(), &size, 0, bits, stride, nullptr) != 0;
  png_image_free(&image);
  if (!ok) {
    // A failed write may have left partial data, so the caller gets an empty vector instead.
    out->clear();
    return false;
  }
  // The second call sets size to the bytes really written, and the vector is cut to that.
  out->resize(size);
  return true;
}

PngWriteResult WritePngFile(const std::string& path, const LICE_IBitmap& bitmap) {
  PngWriteResult result;
  std::vector<std::uint8_t> bytes;
  // Encoding finishes before the path is touched, so an image that cannot be encoded leaves an
  // existing file as it was.
  if (!TryEncodePng(bitmap, &bytes)) {
    result.error = "Cannot encode the image as PNG";
    return result;
  }
  const files::FileWriteResult written = files::WriteFileAtomically(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!written.ok) {
    result.error = written.error;
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace vlt3::gfx
