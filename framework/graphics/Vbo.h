#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

struct Graphics;

// Retained geometry: one GL vertex array with separate float buffers for
// positions, colours and texture coordinates, 32-bit indices, and a primitive
// mode. `draw` picks a built-in shader to suit the buffers present. Main thread
// only, with the GL context current.
class Vbo {
 public:
  enum PrimitiveType : int {
    TRIANGLES = 0,
    TRIANGLE_STRIP = 1,
    TRIANGLE_FAN = 2,
    LINE_LOOP = 3,
    LINE_STRIP = 4,
    LINES = 5,
    // As `mode`: not set, drawn as triangles. As the type given to draw: the
    // Vbo's own mode.
    UNSET = 6,
  };

  Vbo();
  virtual ~Vbo();
  Vbo(const Vbo&) = delete;
  Vbo& operator=(const Vbo&) = delete;

  static std::shared_ptr<Vbo> create();

  // Frees every GL object; the counts go to 0 and the mode to UNSET.
  void deallocateResources();
  // An empty, reusable Vbo with a fresh vertex array.
  void clear();

  // Same count as before updates the buffer in place.
  void setVertices(const std::vector<glm::vec2>& verts);
  void updateVertBuffer(const float* data);
  void generateVertBuffer(const float* data, unsigned long count, int dimensions);
  void setColors(const std::vector<glm::vec4>& colors);
  void generateColorBuffer(const float* data, unsigned long count, int dimensions);
  void setTexCoords(const std::vector<glm::vec2>& coords);
  void setIndices(const std::vector<unsigned int>& indices);
  void setMode(PrimitiveType m);

  // Pass UNSET to draw in the Vbo's own mode and 1 for a single instance.
  // Draws nothing before the graphics are initialised.
  void draw(Graphics& g, PrimitiveType type = UNSET, unsigned long instances = 1);

  // Called once at the start of every frame: publishes the counts of the
  // frame that ended and starts counting again.
  static void resetDrawStats();

  unsigned int vertexArray = 0;
  unsigned int vertexBuffer = 0;
  unsigned int colorBuffer = 0;
  unsigned int texCoordBuffer = 0;
  unsigned int indexBuffer = 0;
  PrimitiveType mode = UNSET;
  std::uint64_t numVerts = 0;
  std::uint64_t numIndices = 0;
  std::uint64_t numColors = 0;
  std::uint64_t numTexCoords = 0;
  int vertDimensions = 0;
  int colorDimensions = 0;

  // Counts of the frame in progress and of the last finished frame.
  static int _numDrawCalls;
  static int _numDrawnVerts;
  static int numDrawCalls;
  static int numDrawnVerts;
};

// GL mode of a primitive type; anything but 0..5 is logged and gives
// GL_TRIANGLES.
unsigned int primitiveTypeToGLMode(Vbo::PrimitiveType type);
