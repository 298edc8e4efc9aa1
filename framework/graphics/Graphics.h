#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "framework/graphics/MatrixStack.h"
#include "framework/graphics/Rectf.h"
#include "framework/graphics/Vbo.h"

class Shader;
class Font;
class Layer;

// 0xRRGGBB and an alpha to four floats 0..1.
glm::vec4 hexColor(int rgb, float alpha = 1.0f);

// The drawing context of one OpenGL ES 3 surface: size in pixels, the frame's
// camera, the model-matrix stack, colour and fill flag, the built-in shaders,
// the default font, the touch owners of the layer tree and immediate drawing.
// The host builds it in place and keeps it for its whole life. Main thread
// only (the thread of the GL context). Drawing before initGraphics draws
// nothing.
struct Graphics {
  Graphics() = default;
  // Frees the default font; the GL names of immediate drawing stay with the
  // context.
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  // Set-up: once per GL context on the first frame.
  void initGraphics();
  void loadDefaultShaders();
  // The camera of the frame: with flip, one unit is one pixel on z = 0 and
  // (0, 0) is the top-left corner, y down. Zero sizes take width and height.
  void setupView(bool flip, int w, int h);

  void setBlending(bool enabled);

  // Model matrix; each operation post-multiplies, so the one called last
  // applies first.
  void pushMatrix();
  void popMatrix();
  void translate(glm::vec2 p);
  void translate(float x, float y, float z = 0);
  void scale(float s);
  void rotateZ(float radians);
  glm::mat4 getMVP() const;

  void fill();
  void setColor(glm::vec4 c);
  void setColor(float r, float g, float b, float a);
  void setColor(float v);
  glm::vec4 getColor() const;

  // Immediate drawing in model coordinates and the current colour.
  void drawVerts(const std::vector<glm::vec2>& points, Vbo::PrimitiveType type);
  void drawRect(const Rectf& r);
  void drawLine(glm::vec2 a, glm::vec2 b);
  void drawLine(float x1, float y1, float x2, float y2);
  void drawRoundedRect(const Rectf& r, float radius);

  // Scissor rectangle in surface pixels, origin top left. A new mask
  // replaces the previous one.
  void maskOn(const Rectf& r);
  void maskOff();
  bool isMaskOn() const;
  Rectf getMaskRect() const;

  // The default font, created on first use.
  Font* getFont();
  void drawTextCentred(const std::string& text, glm::vec2 p);
  // Left end at p.x, vertical centre on p.y.
  void drawTextVerticallyCentred(const std::string& text, glm::vec2 p);

  void clear(glm::vec4 c);
  void clear(float v);

  int width = 0;
  int height = 0;
  float pixelScale = 2.0f;
  double frameDelta = 0;
  double currFrameTime = 0;
  // Switches 4x multisampling; the GL view controller replaces it.
  std::function<void(bool)> setAntialiasing = [](bool) {};
  Shader* currShader = nullptr;
  std::shared_ptr<Shader> nothingShader;
  std::shared_ptr<Shader> colorShader;
  std::shared_ptr<Shader> colorTextureShader;
  std::shared_ptr<Shader> texShader;
  std::shared_ptr<Shader> fontShader;
  Font* font = nullptr;
  bool firstFrame = true;
  // Owner of each active touch, by touch id; written by the layer tree.
  std::map<int, Layer*> focusedLayers;
  float strokeWeight = 1;
  bool blendingEnabled = false;
  bool filling = true;
  glm::vec4 color = glm::vec4(1.0f);
  MatrixStack modelMatrixStack;
  glm::mat4 projectionMatrix = glm::mat4(1.0f);
  glm::mat4 viewMatrix = glm::mat4(1.0f);
  glm::mat4 viewProjectionMatrix = glm::mat4(1.0f);
  int defaultFBO = 0;
  unsigned int immediateVertexArray = 0;
  unsigned int immediateVertexBuffer = 0;
  unsigned int immediateColorBuffer = 0;
  unsigned int immediateIndexBuffer = 0;
  unsigned int frameNum = 0;
};
