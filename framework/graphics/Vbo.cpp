/*
 * Wraps the GL objects of one mesh. A vertex array is made at construction, and the setters make
 * or replace buffers for positions, colours, texture coordinates and indices. draw picks a shader,
 * binds the attributes that shader has, issues a plain or instanced draw, and unbinds again.
 * Static counters gather the draw calls and vertices of the frame in progress, and resetDrawStats
 * publishes them.
 */
#include "framework/graphics/Vbo.h"

#include <GLES3/gl3.h>

#include "framework/core/Log.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Shader.h"

// The underscored pair counts the frame in progress; the other pair holds the last finished frame.
int Vbo::_numDrawCalls = 0;
int Vbo::_numDrawnVerts = 0;
int Vbo::numDrawCalls = 0;
int Vbo::numDrawnVerts = 0;

unsigned int primitiveTypeToGLMode(Vbo::PrimitiveType type) {
  switch (type) {
    case Vbo::TRIANGLES: return GL_TRIANGLES;
    case Vbo::TRIANGLE_STRIP: return GL_TRIANGLE_STRIP;
    case Vbo::TRIANGLE_FAN: return GL_TRIANGLE_FAN;
    case Vbo::LINE_LOOP: return GL_LINE_LOOP;
    case Vbo::LINE_STRIP: return GL_LINE_STRIP;
    case Vbo::LINES: return GL_LINES;
    default: break;
  }
  Log::e() << "ERROR!! invalid primitive type " << int(type);
  return GL_TRIANGLES;
}

// The vertex array is generated here, so a Vbo can only be made with the GL context current.
Vbo::Vbo() { glGenVertexArrays(1, &vertexArray); }

Vbo::~Vbo() { deallocateResources(); }

std::shared_ptr<Vbo> Vbo::create() { return std::make_shared<Vbo>(); }

void Vbo::deallocateResources() {
  // Each handle is zeroed after deletion, so a later call or the destructor deletes nothing twice.
  for (unsigned int* buffer : {&vertexBuffer, &colorBuffer, &texCoordBuffer, &indexBuffer}) {
    if (*buffer != 0) glDeleteBuffers(1, buffer);
    *buffer = 0;
  }
  if (vertexArray != 0) glDeleteVertexArrays(1, &vertexArray);
  vertexArray = 0;
  numVerts = numIndices = numColors = numTexCoords = 0;
  mode = UNSET;
}

// Unlike deallocateResources, this leaves a fresh vertex array, so the setters and draw work
// again.
void Vbo::clear() {
  deallocateResources();
  glGenVertexArrays(1, &vertexArray);
}

void Vbo::setVertices(const std::vector<glm::vec2>& verts) {
  if (verts.empty()) {
    Log::e() << "Trying to setVertices with no vertices";
    return;
  }
  const float* data = reinterpret_cast<const float*>(verts.data());
  // The buffer is updated in place only when the count and dimensions match; otherwise a buffer of
  // the new size replaces it.
  if (verts.size() == numVerts && vertexBuffer != 0 && vertDimensions == 2) {
    updateVertBuffer(data);
  } else {
    generateVertBuffer(data, verts.size(), 2);
  }
}

// Writes numVerts × vertDimensions floats from data, so data must hold at least that many.
void Vbo::updateVertBuffer(const float* data) {
  glBindVertexArray(vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(numVerts * vertDimensions * sizeof(float)), data);
}

void Vbo::generateVertBuffer(const float* data, unsigned long count, int dimensions) {
  if (vertexBuffer != 0) glDeleteBuffers(1, &vertexBuffer);
  vertDimensions = dimensions;
  numVerts = count;
  glBindVertexArray(vertexArray);
  glGenBuffers(1, &vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count * dimensions * sizeof(float)), data,
               GL_STATIC_DRAW);
}

void Vbo::setColors(const std::vector<glm::vec4>& colors) {
  if (colors.empty()) {
    Log::e() << "Trying to setColors with 0 colors";
    return;
  }
  // Each glm::vec4 is read as four consecutive floats, so 3 colours upload as 12 floats.
  generateColorBuffer(reinterpret_cast<const float*>(colors.data()), colors.size(), 4);
}

void Vbo::generateColorBuffer(const float* data, unsigned long count, int dimensions) {
  if (colorBuffer != 0) glDeleteBuffers(1, &colorBuffer);
  glBindVertexArray(vertexArray);
  glGenBuffers(1, &colorBuffer);
  numColors = count;
  colorDimensions = dimensions;
  glBindBuffer(GL_ARRAY_BUFFER, colorBuffer);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count * dimensions * sizeof(float)), data,
               GL_STATIC_DRAW);
}

void Vbo::setTexCoords(const std::vector<glm::vec2>& coords) {
  if (texCoordBuffer != 0) glDeleteBuffers(1, &texCoordBuffer);
  glBindVertexArray(vertexArray);
  glGenBuffers(1, &texCoordBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, texCoordBuffer);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(coords.size() * sizeof(glm::vec2)), coords.data(),
               GL_STATIC_DRAW);
  numTexCoords = coords.size();
}

void Vbo::setIndices(const std::vector<unsigned int>& indices) {
  // An empty list still makes an index buffer, and draw then draws 0 indices.
  numIndices = indices.size();
  if (indexBuffer != 0) glDeleteBuffers(1, &indexBuffer);
  glBindVertexArray(vertexArray);
  glGenBuffers(1, &indexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(unsigned int)),
               indices.data(), GL_STATIC_DRAW);
  // The element binding belongs to the vertex array; leave it unbound so a
  // later vertex-array bind starts clean.
  glBindVertexArray(0);
}

void Vbo::setMode(PrimitiveType m) { mode = m; }

void Vbo::draw(Graphics& g, PrimitiveType type, unsigned long instances) {
  if (numVerts == 0 || vertexArray == 0) return;

  Shader* shader = g.currShader;
  // A user shader is kept. With no shader or a built-in one, the built-in is picked by the buffers
  // present: colours with texture coordinates, colours only, texture coordinates only, or neither.
  if (shader == nullptr || shader->builtIn) {
    Shader* builtIn = numColors != 0 && numTexCoords != 0 ? g.colorTextureShader.get()
                      : numColors != 0                    ? g.colorShader.get()
                      : numTexCoords != 0                 ? g.texShader.get()
                                                          : g.nothingShader.get();
    // No built-in shaders before initGraphics: nothing to draw with.
    if (builtIn == nullptr) return;
    builtIn->begin();
    shader = builtIn;
  }

  // Counts numVerts, not numIndices, once per call whatever the instance count.
  _numDrawnVerts += int(numVerts);
  _numDrawCalls += 1;

  // UNSET falls back to the Vbo's mode, and an UNSET mode falls back to triangles.
  if (type == UNSET) type = mode;
  if (type == UNSET) type = TRIANGLES;

  shader->uniform("mvp", g.getMVP());
  if (shader->hasColorUniform) shader->uniform("color", g.getColor());

  glBindVertexArray(vertexArray);
  const bool hasPosition = shader->positionAttr >= 0;
  if (hasPosition) {
    glEnableVertexAttribArray(GLuint(shader->positionAttr));
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glVertexAttribPointer(GLuint(shader->positionAttr), vertDimensions, GL_FLOAT, GL_FALSE, 0,
                          nullptr);
  }

  bool colorEnabled = false;
  if (colorBuffer != 0) {
    // If the shader lacks a colour attribute, the mesh is drawn without its colour buffer.
    if (shader->colorAttr == -1) {
      Log::e() << "There is no Color attribute in this shader";
    } else {
      glEnableVertexAttribArray(GLuint(shader->colorAttr));
      glBindBuffer(GL_ARRAY_BUFFER, colorBuffer);
      glVertexAttribPointer(GLuint(shader->colorAttr), colorDimensions, GL_FLOAT, GL_FALSE, 0,
                            nullptr);
      colorEnabled = true;
    }
  }

  bool texCoordEnabled = false;
  if (texCoordBuffer != 0) {
    if (shader->texCoordAttr == -1) {
      Log::e() << "There is no TexCoord attribute in this shader";
    } else {
      glEnableVertexAttribArray(GLuint(shader->texCoordAttr));
      glBindBuffer(GL_ARRAY_BUFFER, texCoordBuffer);
      glVertexAttribPointer(GLuint(shader->texCoordAttr), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
      texCoordEnabled = true;
    }
  }

  // Rebound on every draw, because the unbind below runs while this vertex array is still bound
  // and so clears its element binding.
  if (indexBuffer != 0) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);

  const GLenum glMode = primitiveTypeToGLMode(type);
  // 0 and 1 instances both draw once without instancing.
  if (instances < 2) {
    if (indexBuffer != 0) {
      glDrawElements(glMode, GLsizei(numIndices), GL_UNSIGNED_INT, nullptr);
    } else {
      glDrawArrays(glMode, 0, GLsizei(numVerts));
    }
  } else {
    if (indexBuffer != 0) {
      glDrawElementsInstanced(glMode, GLsizei(numIndices), GL_UNSIGNED_INT, nullptr,
                              GLsizei(instances));
    } else {
      glDrawArraysInstanced(glMode, 0, GLsizei(numVerts), GLsizei(instances));
    }
  }

  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
  if (hasPosition) glDisableVertexAttribArray(GLuint(shader->positionAttr));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (colorEnabled) glDisableVertexAttribArray(GLuint(shader->colorAttr));
  if (texCoordEnabled) glDisableVertexAttribArray(GLuint(shader->texCoordAttr));
}

// Call once per frame: it moves the running counts into the published ones and zeroes them.
void Vbo::resetDrawStats() {
  numDrawnVerts = _numDrawnVerts;
  numDrawCalls = _numDrawCalls;
  _numDrawCalls = 0;
  _numDrawnVerts = 0;
}
