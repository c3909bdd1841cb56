/*
 * Checks how an image file becomes a byte stream positioned at its image, and which files are
 * refused with which text. The file name's extension decides the start offset, the offset and the
 * size give the word count, and loading brings these together. Most loading tests write real files
 * into a temporary folder, while ChangingFile plays a file whose size and content disagree, which
 * a real file could not do reliably. Refusals are compared by their whole message.
 */
#include "image/image_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "temp_folder.h"
#include "varnel_error.h"

namespace {

struct ExtensionCase {
  const char* fileName;
  const char* extension;
  int64_t startOffset;
};

class ImageExtension : public testing::TestWithParam<ExtensionCase> {};

TEST_P(ImageExtension, DecidesTheStartOffset) {
  EXPECT_EQ(varnel::FileExtension(GetParam().fileName), GetParam().extension);
  EXPECT_EQ(varnel::ImageStartOffset(GetParam().fileName), GetParam().startOffset);
}

// The extension is lower-cased and taken from the last dot of the last path part, where slash,
// backslash and colon all separate parts. So "image.obj.bin" is no object file, and a dot in a
// folder name does not count.
INSTANTIATE_TEST_SUITE_P(Names, ImageExtension,
                         testing::Values(ExtensionCase{"C:\\images\\A.OBJ", ".obj", 256},
                                         ExtensionCase{"/images/image.Obj", ".obj", 256},
                                         ExtensionCase{"/images/image.obj.bin", ".bin", 0},
                                         ExtensionCase{"/images/image", "", 0},
                                         ExtensionCase{"C:\\dir.obj\\image", "", 0},
                                         ExtensionCase{"/dir.obj/image", "", 0},
                                         ExtensionCase{"C:.obj:stream", "", 0},
                                         ExtensionCase{"/images/image.", ".", 0}));

struct WordCountCase {
  size_t fileSize;
  int64_t startOffset;
  int64_t words;
};

class ImageWords : public testing::TestWithParam<WordCountCase> {};

// The count covers the bytes from the position to the end, divided by 4 and rounded up: 261 bytes
// from position 256 leave 5, which make 2 words.
TEST_P(ImageWords, CountAPartialLastWordWhole) {
  varnel::ByteStream image(std::vector<uint8_t>(GetParam().fileSize));
  image.SetPosition(GetParam().startOffset);
  EXPECT_EQ(varnel::ImageWordCount(image), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ImageWords,
                         testing::Values(WordCountCase{0, 0, 0}, WordCountCase{5, 0, 2},
                                         WordCountCase{64, 0, 16}, WordCountCase{65, 0, 17},
                                         WordCountCase{100, 0, 25}, WordCountCase{256, 256, 0},
                                         WordCountCase{261, 256, 2}));

class ImageLoading : public testing::Test {
 protected:
  TempFolder folder;
};

TEST_F(ImageLoading, PositionsAnObjectFileAtItsImage) {
  const auto bytes = ImageBytes(300);
  varnel::ByteStream image = varnel::LoadImageFile(folder.Write("IMAGE.OBJ", bytes));
  // The first 256 bytes stay in the stream; only the position skips them, so it has to be kept
  // until the image is used.
  EXPECT_EQ(image.Bytes(), bytes);
  EXPECT_EQ(image.Position(), 256);
  EXPECT_EQ(varnel::LoadImageFile(folder.Write("image.obj.bin", bytes)).Position(), 0);
}

void ExpectLoadError(const std::string& fileName, const std::string& message) {
  try {
    varnel::LoadImageFile(fileName);
    ADD_FAILURE() << "loaded " << fileName;
  } catch (const varnel::VarnelError& error) {
    // One side is a std::string, so this compares the texts and not two pointers.
    EXPECT_EQ(error.what(), message);
  }
}

TEST_F(ImageLoading, RefusesWhatIsNoReadableImage) {
  ExpectLoadError(folder.File("missing.bin"), "Cannot open file " + folder.File("missing.bin"));
  // Written only so that "sub" exists as a folder.
  folder.Write("sub/x.bin", {});
  ExpectLoadError(folder.File("sub"), "Cannot open file " + folder.File("sub") +
                                          ": it is not a regular file (a folder, device or pipe "
                                          "cannot hold an image)");
  // One byte short of the offset. A file of exactly 256 bytes is no error but an empty image.
  const std::string shortObject = folder.Write("short.obj", ImageBytes(255));
  ExpectLoadError(shortObject, "Object file " + shortObject +
                                   " is too short: 255 bytes, but its image starts at byte 256");
}

// 2^31 words, a partial last word counted whole: one word more than a count can announce. The
// file is sparse and must be refused before it is read.
TEST_F(ImageLoading, RefusesAnImageOfMoreWordsThanACountHolds) {
  const std::string file = folder.Write("huge.bin", {});
  // The LL suffix makes the product 64 bits wide; it would overflow an int.
  std::filesystem::resize_file(file, 4 * 2147483647LL + 1);
  ExpectLoadError(file, "Image file " + file +
                            " is too large: 8589934589 bytes; the program header can announce at "
                            "most 8589934588 bytes (2147483647 words)");
}

// A file whose size reads one thing and whose reads give another, as a file being rewritten does.
class ChangingFile : public varnel::ImageReader {
 public:
  ChangingFile(int64_t sizeBefore, int64_t bytes, int64_t sizeAfter)
      : sizeBefore_(sizeBefore), bytes_(bytes), sizeAfter_(sizeAfter) {}
  // Tells the second size as soon as one byte has been handed out.
  int64_t Size() const override { return read_ == 0 ? sizeBefore_ : sizeAfter_; }
  int64_t Read(uint8_t* out, int64_t count) override {
    // Hands out at most what is left of bytes_, then 0 as at the end of a file.
    const int64_t given = std::min(count, bytes_ - read_);
    std::fill(out, out + given, uint8_t{0x5A});
    read_ += given;
    return given;
  }

 private:
  int64_t sizeBefore_, bytes_, sizeAfter_;
  int64_t read_ = 0;
};

TEST(ImageChangingWhileRead, IsRefusedNotProgrammedAsAPart) {
  const struct {
    ChangingFile file;
    const char* message;
  } cases[] = {
      {{100, 60, 60}, "Image file x.bin changed while it was read: it shrank from 100 to 60 bytes"},
      {{100, 101, 101}, "Image file x.bin changed while it was read: it grew beyond its 100 bytes"},
      // As many bytes as the size said, but the size told afterwards differs: rewritten meanwhile.
      {{100, 100, 40},
       "Image file x.bin changed while it was read: it was 100 bytes before the read and 40 after"},
  };
  // Copied because Read changes the object and the table is const.
  for (auto c : cases) {
    try {
      varnel::LoadImageFrom(c.file, "x.bin");
      ADD_FAILURE() << c.message;
    } catch (const varnel::VarnelError& error) {
      // Both sides are character pointers, which EXPECT_EQ would compare as addresses.
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  // The counterpart: when size, content and later size agree, the same reader is accepted.
  ChangingFile steady(100, 100, 100);
  EXPECT_EQ(varnel::LoadImageFrom(steady, "x.bin").Size(), 100);
}

TEST_F(ImageLoading, RefusesAFileWithoutReadPermission) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const std::string file = folder.Write("locked.bin", ImageBytes(8));
  // Takes every permission away, the owner's too, so opening fails although the file exists.
  chmod(file.c_str(), 0);
  ExpectLoadError(file, "Cannot open file " + file);
}

}  // namespace
