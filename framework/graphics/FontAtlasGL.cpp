/*
 * Implements the OpenGL ES side of a glyph atlas. glfonsCreate makes a FontAtlasGL record and
 * registers the fontatlasgl functions as the atlas callbacks, with the record as their user
 * pointer. The atlas calls create or resize to build the texture, update to copy dirty rectangles
 * into it, draw to render vertex batches, and destroy to free everything. Each of these calls GL,
 * so the context must be current.
 */
#include "framework/graphics/FontAtlasGL.h"

#include <GLES3/gl3.h>

#include <new>

#include "platform/textatlas/TextAtlas.h"

TextAtlas* glfonsCreate(int width, int height, int flags) {
  // nothrow turns an allocation failure into a null return instead of an exception. From here on,
  // destroy is what deletes the record.
  FontAtlasGL* gl = new (std::nothrow) FontAtlasGL();
  if (gl == nullptr) return nullptr;
  TextAtlasCallbacks callbacks;
  callbacks.user = gl;
  callbacks.create = fontatlasgl::create;
  callbacks.resize = fontatlasgl::resize;
  callbacks.update = fontatlasgl::update;
  callbacks.draw = fontatlasgl::draw;
  callbacks.destroy = fontatlasgl::destroy;
  return TextAtlas::create(width, height, flags, callbacks);
}

namespace fontatlasgl {

int create(void* user, int width, int height) {
  FontAtlasGL* gl = static_cast<FontAtlasGL*>(user);
  // A repeat call, as from resize, drops the old texture first. The vertex array and both buffers
  // are made once and then reused.
  if (gl->texture != 0) {
    glDeleteTextures(1, &gl->texture);
    gl->texture = 0;
  }
  glGenTextures(1, &gl->texture);
  if (gl->texture == 0) return 0;
  if (gl->atlasVertexArray == 0) glGenVertexArrays(1, &gl->atlasVertexArray);
  if (gl->atlasVertexArray == 0) return 0;
  glBindVertexArray(gl->atlasVertexArray);
  if (gl->positionBuffer == 0) glGenBuffers(1, &gl->positionBuffer);
  if (gl->texCoordBuffer == 0) glGenBuffers(1, &gl->texCoordBuffer);
  glBindVertexArray(0);
  if (gl->positionBuffer == 0 || gl->texCoordBuffer == 0) return 0;

  gl->atlasWidth = width;
  gl->atlasHeight = height;
  glBindTexture(GL_TEXTURE_2D, gl->texture);
  // This is one byte per texel with no initial data. The swizzle below makes each sample read as
  // white with that byte as alpha, and the font shader multiplies that alpha into its colour.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return 1;
}

// The texture is rebuilt empty at the new size, so glyph pixels already in it are not carried
// over.
int resize(void* user, int width, int height) { return create(user, width, height); }

void update(void* user, int* rect, const unsigned char* data) {
  FontAtlasGL* gl = static_cast<FontAtlasGL*>(user);
  if (gl->texture == 0) return;
  // The unpack state is saved here and restored after the upload, so other uploads keep their own
  // settings.
  GLint alignment, rowLength, skipPixels, skipRows;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
  glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
  glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);

  glBindTexture(GL_TEXTURE_2D, gl->texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // data is the whole atlas. The row length and skips make GL read only rect = {x0, y0, x1, y1}.
  // For {10, 20, 30, 25}, GL reads 20 x 5 texels starting at byte 20 * atlasWidth + 10.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, gl->atlasWidth);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, rect[0]);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, rect[1]);
  glTexSubImage2D(GL_TEXTURE_2D, 0, rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1], GL_RED,
                  GL_UNSIGNED_BYTE, data);

  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
}

void draw(void* user, const float* positions, const float* texCoords, int count) {
  FontAtlasGL* gl = static_cast<FontAtlasGL*>(user);
  if (gl->texture == 0 || gl->atlasVertexArray == 0) return;
  if (gl->positionLocation < 0 || gl->texCoordLocation < 0) return;
  const GLuint position = GLuint(gl->positionLocation);
  const GLuint texCoord = GLuint(gl->texCoordLocation);
  // count is a vertex count with two floats per vertex. Six vertices give 48 bytes per buffer.
  const GLsizeiptr bytes = GLsizeiptr(count) * 2 * GLsizeiptr(sizeof(float));

  // This draws with whatever program is current, using the attribute locations copied into the
  // record and texture unit 0.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, gl->texture);
  glBindVertexArray(gl->atlasVertexArray);

  glBindBuffer(GL_ARRAY_BUFFER, gl->positionBuffer);
  glBufferData(GL_ARRAY_BUFFER, bytes, positions, GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(position);
  glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

  glBindBuffer(GL_ARRAY_BUFFER, gl->texCoordBuffer);
  glBufferData(GL_ARRAY_BUFFER, bytes, texCoords, GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(texCoord);
  glVertexAttribPointer(texCoord, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

  glDrawArrays(GL_TRIANGLES, 0, count);

  glDisableVertexAttribArray(position);
  glDisableVertexAttribArray(texCoord);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
}

void destroy(void* user) {
  FontAtlasGL* gl = static_cast<FontAtlasGL*>(user);
  if (gl->texture != 0) glDeleteTextures(1, &gl->texture);
  glBindVertexArray(0);
  if (gl->positionBuffer != 0) glDeleteBuffers(1, &gl->positionBuffer);
  if (gl->texCoordBuffer != 0) glDeleteBuffers(1, &gl->texCoordBuffer);
  if (gl->atlasVertexArray != 0) glDeleteVertexArrays(1, &gl->atlasVertexArray);
  delete gl;
}

}  // namespace fontatlasgl
