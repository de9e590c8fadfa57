/*
 * Checks reading and writing PNG images through fixture files, buffers encoded in memory and files
 * in the output folder. Reading is tested against damaged input, shortened input and a range of
 * colour types; writing is tested by reading the result back and counting differing pixels.
 * Failures are compared by their full error text, so rewording a message in the reader or writer
 * means changing it here too. The fixtures must be present beforehand, while the output files are
 * made by the tests themselves.
 */
#include "platform/gfx/png_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "gfx/gfx_test_support.h"
#include "platform/gfx/draw.h"

namespace {

using vlt3::gfx::ReadPng;
using vlt3::gfx::ReadPngFile;

std::string FixturePath(const std::string& name) {
  return std::string(VLT3_FIXTURES_DIR) + "/gfx/" + name;
}

// Every pixel of a bitmap up to 8 x 6 differs from the others.
void PaintGradient(LICE_IBitmap* bm) {
  for (int y = 0; y < bm->getHeight(); ++y) {
    for (int x = 0; x < bm->getWidth(); ++x) {
      // The steps of 30 and 40 keep colours distinct while they fit in a byte: the last pixel of
      // an 8 x 6 bitmap gets 30 * 7 = 210 and 40 * 5 = 200. A tenth column would need 270.
      LICE_PutPixel(bm, x, y, LICE_RGBA(30 * x, 40 * y, 9, 255), 1.0f, 0);
    }
  }
}

TEST(PngIo, MalformedFilesFailWithTheirText) {
  struct Case {
    const char* file;
    const char* error;
  };
  // The texts also fix which check answers first. An image one past the 16384 limit is reported as
  // too large, not as short of data, and a wrong checksum is reported with the name of its chunk.
  const Case cases[] = {
      {"empty_file.png", "PNG data is empty"},
      {"not_a_png.png", "Not a PNG image: the signature is missing"},
      {"truncated_in_header.png", "PNG data is truncated"},
      {"truncated_in_pixel_data.png", "PNG data is truncated"},
      {"no_end_chunk.png", "PNG data is truncated"},
      {"bad_header_checksum.png", "PNG chunk IHDR has a bad checksum"},
      {"bad_data_checksum.png", "PNG chunk IDAT has a bad checksum"},
      {"data_before_header.png", "PNG header is missing"},
      {"zero_width.png", "PNG image has no pixels"},
      {"too_wide.png", "PNG image is too large: 16385 x 1 (each side at most 16384)"},
      {"too_tall.png", "PNG image is too large: 1 x 16385 (each side at most 16384)"},
      {"header_chunk_too_short.png", "PNG header is missing"},
      {"too_tall_for_its_data.png", "PNG pixel data is truncated"},
      {"bit_depth_3.png", "PNG header is invalid"},
      {"unknown_colour_type.png", "PNG header is invalid"},
      {"no_pixel_data.png", "PNG image has no pixel data"},
      {"corrupt_deflate_stream.png", "PNG image data is corrupt"},
      {"too_few_rows.png", "PNG image data is corrupt"},
  };
  for (const Case& c : cases) {
    const vlt3::gfx::PngReadResult result = ReadPngFile(FixturePath(c.file));
    EXPECT_FALSE(result.ok()) << c.file;
    EXPECT_EQ(result.error, c.error) << c.file;
  }
  // A file that cannot be opened gets its own message with the path, distinct from the one for a
  // file that exists but is empty.
  EXPECT_EQ(ReadPngFile(FixturePath("missing.png")).error,
            "Cannot open " + FixturePath("missing.png"));
}

// The cut bytes sit at the front of the whole file, so a read past the given length would find
// a valid image there and answer otherwise.
TEST(PngIo, EveryCutOfAValidImageFailsWithinItsLength) {
  LICE_MemBitmap bm(5, 4);
  PaintGradient(&bm);
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(vlt3::gfx::TryEncodePng(bm, &bytes));
  // The whole buffer has to read well first, or the failures below would prove nothing about the
  // cuts.
  ASSERT_TRUE(ReadPng(bytes.data(), bytes.size()).ok());
  // Stops one byte short of the full length, so even an image missing just the last byte of its
  // end chunk's checksum must fail.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    // The answer depends on how far the bytes reach: with none the data is empty, with 1 to 7 the
    // 8-byte signature is incomplete, and from 8 on the signature is whole but a chunk is cut off
    // or absent.
    const std::string expected = n == 0  ? "PNG data is empty"
                                 : n < 8 ? "Not a PNG image: the signature is missing"
                                         : "PNG data is truncated";
    EXPECT_EQ(ReadPng(bytes.data(), n).error, expected) << n;
  }
  // A null pointer counts as empty data even when the given length is not zero.
  EXPECT_EQ(ReadPng(nullptr, bytes.size()).error, "PNG data is empty");
}

TEST(PngIo, ReadsEveryColourTypeAndDepth) {
  // Each fixture is a 3 x 2 image: row 0 black, white, transparent (or black where the type
  // has no transparency); row 1 mid grey or red, green, blue in colour types.
  struct Case {
    const char* file;
    // Four of the six pixels are compared: the whole top row and the left one of the bottom row.
    LICE_pixel top_left, top_middle, top_right;
    LICE_pixel bottom_left;
  };
  // Low depths are stretched to the full 0 to 255 range: level 2 of 3 in 2-bit grey becomes 2 *
  // 255 / 3 = 170, and level 8 of 15 in 4-bit grey becomes 8 * 255 / 15 = 136. One bit has no
  // middle level, so the bottom left pixel is white there.
  const Case cases[] = {
      {"gray_1bit.png", LICE_RGBA(0, 0, 0, 255), LICE_RGBA(255, 255, 255, 255),
       LICE_RGBA(0, 0, 0, 255), LICE_RGBA(255, 255, 255, 255)},
      {"gray_2bit.png", LICE_RGBA(0, 0, 0, 255), LICE_RGBA(255, 255, 255, 255),
       LICE_RGBA(0, 0, 0, 255), LICE_RGBA(170, 170, 170, 255)},
      {"gray_4bit.png", LICE_RGBA(0, 0, 0, 255), LICE_RGBA(255, 255, 255, 255),
       LICE_RGBA(0, 0, 0, 255), LICE_RGBA(136, 136, 136, 255)},
      {"gray_8bit_trns.png", LICE_RGBA(0, 0, 0, 255), LICE_RGBA(255, 255, 255, 255),
       LICE_RGBA(0, 0, 0, 0), LICE_RGBA(128, 128, 128, 255)},
      {"gray_16bit.png", LICE_RGBA(0, 0, 0, 255), LICE_RGBA(255, 255, 255, 255),
       LICE_RGBA(0, 0, 0, 255), LICE_RGBA(128, 128, 128, 255)},
      {"gray_alpha_8bit.png", LICE_RGBA(0, 0, 0, 255), LICE_RGBA(255, 255, 255, 255),
       LICE_RGBA(0, 0, 0, 0), LICE_RGBA(128, 128, 128, 255)},
      {"rgb_8bit.png", LICE_RGBA(0, 0, 0, 255), LICE_RGBA(255, 255, 255, 255),
       LICE_RGBA(0, 0, 0, 255), LICE_RGBA(255, 0, 0, 255)},
      {"rgb_16bit.png", LICE_RGBA(0, 0, 0, 255), LICE_RGBA(255, 255, 255, 255),
       LICE_RGBA(0, 0, 0, 255), LICE_RGBA(255, 0, 0, 255)},
      {"rgba_8bit.png", LICE_RGBA(0, 0, 0, 255), LICE_RGBA(255, 255, 255, 255),
       LICE_RGBA(0, 0, 0, 0), LICE_RGBA(255, 0, 0, 255)},
      {"rgba_16bit.png", LICE_RGBA(0, 0, 0, 255), LICE_RGBA(255, 255, 255, 255),
       LICE_RGBA(0, 0, 0, 0), LICE_RGBA(255, 0, 0, 255)},
      {"palette_1bit.png", LICE_RGBA(0, 0, 0, 255), LICE_RGBA(255, 255, 255, 255),
       LICE_RGBA(0, 0, 0, 255), LICE_RGBA(255, 255, 255, 255)},
      {"palette_8bit_trns.png", LICE_RGBA(0, 0, 0, 255), LICE_RGBA(255, 255, 255, 255),
       LICE_RGBA(0, 0, 0, 0), LICE_RGBA(255, 0, 0, 255)},
      {"rgba_8bit_interlaced.png", LICE_RGBA(0, 0, 0, 255), LICE_RGBA(255, 255, 255, 255),
       LICE_RGBA(0, 0, 0, 0), LICE_RGBA(255, 0, 0, 255)},
  };
  for (const Case& c : cases) {
    const vlt3::gfx::PngReadResult result = ReadPngFile(FixturePath(c.file));
    ASSERT_TRUE(result.ok()) << c.file << ": " << result.error;
    // Refers to the bitmap owned by result, so it is valid only within this pass of the loop.
    const LICE_IBitmap& bm = *result.bitmap;
    ASSERT_EQ(bm.getWidth(), 3) << c.file;
    ASSERT_EQ(bm.getHeight(), 2) << c.file;
    EXPECT_EQ(LICE_GetPixel(&bm, 0, 0), c.top_left) << c.file;
    EXPECT_EQ(LICE_GetPixel(&bm, 1, 0), c.top_middle) << c.file;
    // A fully transparent pixel's colour carries no meaning; compare its alpha only then.
    if (LICE_GETA(c.top_right) == 0) {
      EXPECT_EQ(LICE_GETA(LICE_GetPixel(&bm, 2, 0)), 0u) << c.file;
    } else {
      EXPECT_EQ(LICE_GetPixel(&bm, 2, 0), c.top_right) << c.file;
    }
    EXPECT_EQ(LICE_GetPixel(&bm, 0, 1), c.bottom_left) << c.file;
  }
}

TEST(PngIo, CallerCapOnSidesAndAtomicWrite) {
  LICE_MemBitmap bm(40, 3);
  // Alpha 200 makes the round trip below stricter: colour and alpha must both come back unchanged,
  // which would fail if colours were scaled by alpha and rounded on the way.
  LICE_Clear(&bm, LICE_RGBA(1, 2, 3, 200));
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(vlt3::gfx::TryEncodePng(bm, &bytes));
  // The optional last argument lowers the allowed side. The limit is inclusive: a width of 40
  // fails against 32 and passes against 40.
  EXPECT_EQ(ReadPng(bytes.data(), bytes.size(), 32).error,
            "PNG image is too large: 40 x 3 (each side at most 32)");
  EXPECT_TRUE(ReadPng(bytes.data(), bytes.size(), 40).ok());

  const std::string path = vlt3::gfx::testing::OutputPath("atomic_write.png");
  // Clears a leftover from an earlier run, so the check after the write speaks about this write
  // alone. Removing a file that does not exist is not an error.
  std::filesystem::remove(path + ".part");
  ASSERT_TRUE(vlt3::gfx::WritePngFile(path, bm).ok);
  // The image is written under the .part name and takes its final name when complete; after
  // success the temporary name must be gone.
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
  const vlt3::gfx::PngReadResult read = ReadPngFile(path);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(vlt3::gfx::testing::CountDifferences(bm, *read.bitmap), 0);

  const vlt3::gfx::PngWriteResult failed =
      vlt3::gfx::WritePngFile(vlt3::gfx::testing::OutputPath("no_such_folder/x.png"), bm);
  EXPECT_FALSE(failed.ok);
  // The ending is the system's text for a missing path, so it depends on the platform's wording.
  EXPECT_EQ(failed.error, "cannot write " + vlt3::gfx::testing::OutputPath("no_such_folder/x.png") +
                              ": No such file or directory");

  // A folder in the way: the image cannot take its place, and no part file stays behind.
  const std::string folder = vlt3::gfx::testing::OutputPath("folder_in_the_way.png");
  // Succeeds as well when the folder is already there from an earlier run, so the test can be
  // repeated.
  std::filesystem::create_directories(folder);
  const vlt3::gfx::PngWriteResult blocked = vlt3::gfx::WritePngFile(folder, bm);
  EXPECT_FALSE(blocked.ok);
  // This reason is the writer's own wording, given in place of a system error text.
  EXPECT_EQ(blocked.error, "cannot write " + folder + ": it is a folder");
  EXPECT_FALSE(std::filesystem::exists(folder + ".part"));
}

TEST(PngIo, EncodesAViewOfALargerBitmap) {
  LICE_MemBitmap parent(7, 5);
  PaintGradient(&parent);
  // The view is 3 pixels wide but its rows lie 7 pixels apart in memory, so the encoder has to
  // step by the row span. Its first pixel is the parent's (2, 1), coloured (60, 40, 9).
  const LICE_SubBitmap view(&parent, 2, 1, 3, 3);
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(vlt3::gfx::TryEncodePng(view, &bytes));
  const vlt3::gfx::PngReadResult read = ReadPng(bytes.data(), bytes.size());
  ASSERT_TRUE(read.ok());
  // The two bitmaps may have different row spans, which CountDifferences allows for by using each
  // one's own. As every gradient pixel is unique, a row or column read from the wrong place would
  // show up as a difference.
  EXPECT_EQ(vlt3::gfx::testing::CountDifferences(view, *read.bitmap), 0);
}

}  // namespace
