/*
 * Makes a standard picture just before it is first opened. pending_ holds the recipes still to be
 * made; BeforeOpening takes one out and writes its file, and GiveWay takes one out without
 * writing.
 */
#include "platform/backends/web/picture_maker.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "catalogue.h"
#include "platform/host/file_output.h"

namespace platform::web {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Compares device and inode, so "." and a full path to the same folder match. A folder that cannot
// be examined matches nothing.
bool SameFolder(const std::string& a, const std::string& b) {
  struct stat x, y;
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

}  // namespace

PictureMaker::PictureMaker(std::string folder, std::string_view recipes, const std::string& sourceName)
    : folder_(std::move(folder)),
      pending_(qortool::StandardRecipes(qortool::ParseRecipes(recipes, sourceName), sourceName)) {}

std::string PictureMaker::Make(const qortool::Recipe& recipe) {
  auto samples = qortool::RenderPictures({recipe.job}, 1);
  return qortool::PictureFile(recipe.job, std::move(samples.front()));
}

std::string PictureMaker::BeforeOpening(const char* path) {
  const std::string_view whole(path);
  const std::size_t slash = whole.rfind('/');
  const std::string_view name = slash == whole.npos ? whole : whole.substr(slash + 1);
  const auto recipe = std::find_if(pending_.begin(), pending_.end(),
                                   [&](const qortool::Recipe& r) { return SameIgnoringCase(r.name, name); });
  if (recipe == pending_.end()) return {};
  // Without a slash the file is in the current folder; "/name" has its slash at 0 and would
  // otherwise give an empty folder.
  const std::string folder = slash == whole.npos ? "." : slash == 0 ? "/" : std::string(whole.substr(0, slash));
  if (!SameFolder(folder, folder_)) return {};
  // Copied because erase destroys the recipe. It leaves pending_ before the attempt, so a failed
  // picture is reported once and not tried again.
  const qortool::Recipe made = *recipe;
  pending_.erase(recipe);
  try {
    WriteWholeFile(folder_ + "/" + made.name, Make(made));
  } catch (const std::exception& e) {
    return "cannot make the picture " + made.name + ": " + e.what();
  }
  return {};
}

void PictureMaker::GiveWay(std::string_view name) {
  std::erase_if(pending_, [&](const qortool::Recipe& r) { return SameIgnoringCase(r.name, name); });
}

}  // namespace platform::web
