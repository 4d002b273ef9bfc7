// Seeded mutations of real archives and images, a fixed number of them (the same inputs however
// loaded the machine is): every input must end in a clean failure or in correct data, never in
// a crash or a hang.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "tests/ui/markup/UiTestFiles.h"
#include "ui/markup/SkinArchive.h"
#include "ui/render/Renderer.h"

using SkinUI::CRenderer;
using SkinUI::CSkinArchive;
using SkinUI::ImageData;

namespace {

// Both fuzz tests run this many inputs, and their seeds are fixed, so every run feeds exactly the
// same sequence of mutated bytes and a failure repeats on the next run.
const int kIterations = 3000;

// Applies one to eight random edits to a copy of the input: flip one bit, overwrite a byte, erase
// up to 16 bytes, insert up to 16 copies of one byte, or cut the string at the chosen offset. The
// loop stops once the string is empty, which keeps `rng() % out.size()` from dividing by zero.
std::string Mutate(const std::string& input, std::mt19937& rng) {
  std::string out = input;
  const int edits = 1 + static_cast<int>(rng() % 8);
  for (int e = 0; e < edits && !out.empty(); ++e) {
    const size_t at = rng() % out.size();
    switch (rng() % 5) {
      case 0: out[at] = static_cast<char>(out[at] ^ (1 << (rng() % 8))); break;
      case 1: out[at] = static_cast<char>(rng()); break;
      case 2: out.erase(at, 1 + rng() % 16); break;
      case 3: out.insert(at, std::string(1 + rng() % 16, static_cast<char>(rng()))); break;
      // `at` is always below the size, so this always shortens the string; for example, a 500-byte
      // input cut at 120 keeps bytes 0 to 119.
      case 4: out.resize(at); break;
    }
  }
  return out;
}

}  // namespace

TEST(ResourceFuzz, ArchiveReader) {
  const std::string inputs[] = {uitest::ReadFixture(L"secret.zip"), uitest::ReadFixture(L"lying.zip")};
  const std::string layout = uitest::ReadFixture(L"layout.xml");
  const std::string png = uitest::ReadFixture(L"test.png");
  std::mt19937 rng(20240601);
  int opened = 0;
  int extracted = 0;
  int failed = 0;
  for (int i = 0; i < kIterations; ++i) {
    // Even iterations mutate the encrypted archive and odd ones the archive with false size
    // fields, so both inputs are fuzzed the same number of times.
    const std::string data = Mutate(inputs[i % 2], rng);
    std::unique_ptr<CSkinArchive> archive(CSkinArchive::OpenMemory(data.data(), data.size(), "s3cret!"));
    if (archive == nullptr) {
      ++failed;
      continue;
    }
    ++opened;
    for (const wchar_t* name : {L"main.xml", L"img/close.png", L"fine.xml", L"longer.xml"}) {
      CSkinArchive::Entry entry;
      // A corrupted size field could claim gigabytes, so any entry declaring more than 1 MiB is
      // skipped before the buffer is allocated.
      if (!archive->FindEntry(name, entry) || entry.size > (1u << 20)) {
        continue;
      }
      std::string bytes(static_cast<size_t>(entry.size), '\0');
      if (archive->Extract(entry, &bytes[0], bytes.size()) == CSkinArchive::ExtractOk) {
        ++extracted;
        // A successful extraction passed the CRC check: the bytes are the original ones.
        if (wcscmp(name, L"main.xml") == 0) {
          EXPECT_EQ(layout, bytes);
        } else if (wcscmp(name, L"img/close.png") == 0) {
          EXPECT_EQ(png, bytes);
        }
      } else {
        ++failed;
      }
    }
  }
  // All three counters must be positive, so the mutations reach both the success path and each
  // failure path rather than failing everything at the open.
  EXPECT_GT(opened, 0);
  EXPECT_GT(extracted, 0);
  EXPECT_GT(failed, 0);
}

TEST(ResourceFuzz, ImageLoader) {
  const std::string inputs[] = {uitest::ReadFixture(L"test.png"), uitest::ReadFixture(L"opaque.png")};
  uitest::TempFolder folder(L"imagefuzz");
  const std::wstring path = folder.Path() + L"fuzz.png";
  std::mt19937 rng(77);
  int loaded = 0;
  int failed = 0;
  for (int i = 0; i < kIterations; ++i) {
    // The loader reads from a path, so each mutation overwrites the same temporary file before it
    // is loaded.
    ASSERT_TRUE(uitest::WriteBytes(path, Mutate(inputs[i % 2], rng)));
    ImageData* image = CRenderer::LoadImageData(path.c_str());
    if (image == nullptr) {
      ++failed;
      continue;
    }
    ++loaded;
    EXPECT_GT(image->width, 0);
    EXPECT_GT(image->height, 0);
    EXPECT_NE(nullptr, image->bits);
    CRenderer::FreeImageData(image);
  }
  EXPECT_GT(failed, 0);
  EXPECT_GT(loaded, 0);
}
