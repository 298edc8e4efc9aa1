/*
 * Checks, before the editor is built, that the data folder can be read and that its font and icons
 * load and parse, and returns the first problem as one user-facing sentence, or an empty string
 * when there is none. findInstallProblem works in a fixed order: the folder, then the font, then
 * each icon. It stops at the first failure, so the message names only the earliest problem. The
 * font is read into memory and passed to the font validator. Each icon is loaded as an SVG and
 * triangulated on the CPU, with no GL.
 */
#include "hosts/ios-app/InstallCheck.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "framework/core/Files.h"
#include "framework/graphics/SvgDoc.h"
#include "platform/textatlas/FontValidator.h"

namespace fs = std::filesystem;

namespace {

// The files of the data folder the editor draws with.
constexpr const char* kFont = "Dosis-Medium.ttf";
// Icons are checked in this order, and only the first failing one is reported.
constexpr const char* kIcons[] = {"cog.svg", "tarvo-fx.svg", "orvane-logo.svg"};

// True when the file opened and no read error set badbit; an empty file gives true with no bytes.
bool readBytes(const std::string& path, std::vector<unsigned char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // istreambuf_iterator copies raw bytes without skipping whitespace, which keeps binary font data
  // intact.
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Empty when the path is a readable regular file whose SVG loads, has positive width and height,
// and yields at least one triangle index.
std::string checkIcon(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec) || access(path.c_str(), R_OK) != 0)
    return "Tarvo FX cannot start: the icon file " + path + " is missing or cannot be read.";
  SVGDoc doc;
  std::vector<glm::vec2> positions;
  std::vector<glm::vec4> colors;
  std::vector<unsigned int> indices;
  // Triangles are built only after a successful load with a non-empty size, so failing any step
  // leaves indices empty and is reported as damage.
  if (doc.load(path) && doc.width > 0 && doc.height > 0) doc.getTriangles(positions, colors, indices);
  if (indices.empty()) return "Tarvo FX cannot start: the icon file " + path + " is damaged.";
  return {};
}

}  // namespace

std::string findInstallProblem() {
  const std::string data = dataPath("", "");
  const std::string folder = fs::path(data).parent_path().string();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return "Tarvo FX cannot start: the data folder " + folder + " is missing.";
  // R_OK lets the folder be listed, and X_OK is needed to reach the files inside it.
  if (access(folder.c_str(), R_OK | X_OK) != 0) return "Tarvo FX cannot start: the data folder " + folder + " cannot be read.";

  const std::string font = dataPath(kFont, "");
  std::vector<unsigned char> bytes;
  // Errors go into ec and count as false, so a missing path and an unreachable one get the same
  // message.
  if (!fs::is_regular_file(font, ec) || !readBytes(font, bytes))
    return "Tarvo FX cannot start: the font file " + font + " is missing or cannot be read.";
  std::string why;
  // The validator fills `why`, which is quoted in parentheses after the file name.
  if (!textatlas::validateFont(bytes.data(), bytes.size(), why))
    return "Tarvo FX cannot start: the font file " + font + " is damaged (" + why + ").";

  for (const char* icon : kIcons) {
    std::string problem = checkIcon(dataPath(icon, ""));
    if (!problem.empty()) return problem;
  }

  // The documents folder is not checked: only saving presets needs it, and
  // the preset browser says why when it cannot.
  return {};
}
