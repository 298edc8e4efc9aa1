#pragma once

class TextAtlas;

// The GL back end of one glyph atlas: a single-channel texture that reads as
// white with the stored coverage as alpha, and the vertex array and buffers
// text is drawn with. One per atlas, freed by its delete callback.
struct FontAtlasGL {
  unsigned int texture = 0;
  int atlasWidth = 0;
  int atlasHeight = 0;
  unsigned int atlasVertexArray = 0;
  unsigned int positionBuffer = 0;
  unsigned int texCoordBuffer = 0;
  // Attribute locations of the font shader; 0 until the first draw copies
  // them.
  int positionLocation = 0;
  int texCoordLocation = 0;
};

// A glyph atlas whose callbacks are the GL ones below; null when the record
// or the GL objects cannot be made.
TextAtlas* glfonsCreate(int width, int height, int flags);

namespace fontatlasgl {
int create(void* user, int width, int height);
int resize(void* user, int width, int height);
void update(void* user, int* rect, const unsigned char* data);
void draw(void* user, const float* positions, const float* texCoords, int count);
void destroy(void* user);
}  // namespace fontatlasgl
