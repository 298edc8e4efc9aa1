/*
 * Wraps one GL program. loadFromString prefixes a version header where one is missing, compiles
 * both stages, links them and caches the attribute locations. Graphics.currShader records which
 * Shader is in use, and begin, end, the destructor and a reload keep that pointer and the GL
 * binding in step. Uniform setters look up the location by name on each call and write to the
 * current program.
 */
#include "framework/graphics/Shader.h"

#include <GLES3/gl3.h>

#include <glm/gtc/type_ptr.hpp>

#include "framework/core/Log.h"
#include "framework/graphics/Graphics.h"

Shader::Shader(Graphics& g) : graphics(g) {}

Shader::~Shader() {
  // Unbinds first when this shader is current, so Graphics is not left pointing at a deleted
  // object.
  if (graphics.currShader == this) {
    graphics.currShader = nullptr;
    glUseProgram(0);
  }
  if (shaderProgram != 0) glDeleteProgram(shaderProgram);
}

std::shared_ptr<Shader> Shader::create(Graphics& g) { return std::make_shared<Shader>(g); }

std::string Shader::getVersionForPlatform(bool) { return "#version 300 es\nprecision highp float;\n"; }

void Shader::loadFromString(std::string vertex, std::string fragment) {
  // Only a text with no "#version" anywhere gets the ES 3 header; a text that has one passes
  // unchanged.
  if (vertex.find("#version") == std::string::npos) vertex = getVersionForPlatform(false) + vertex;
  if (fragment.find("#version") == std::string::npos) {
    fragment = getVersionForPlatform(false) + fragment;
  }
  const GLuint vs = compileShader(GL_VERTEX_SHADER, vertex);
  const GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragment);
  createProgram(vs, fs);
}

unsigned int Shader::compileShader(unsigned int stage, std::string text) {
  const char* label = stage == GL_VERTEX_SHADER     ? "Vert"
                      : stage == GL_FRAGMENT_SHADER ? "Frag"
                                                    : "unknown";
  const GLuint shader = glCreateShader(stage);
  const char* source = text.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);

  GLint logLength = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
  // The reported length counts the terminating null, so the log is cut at the first null before
  // printing.
  if (logLength > 0) {
    std::string log(size_t(logLength), '\0');
    glGetShaderInfoLog(shader, logLength, nullptr, log.data());
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    if (log.find("WARNING: 0:3: Overflow in implicit constant conversion") == std::string::npos) {
      Log::e() << label << " shader compilation failed with error:\n" << log;
    }
  }

  GLint status = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  // A failed stage is deleted here and returned as 0, which createProgram checks.
  if (status == GL_FALSE) {
    glDeleteShader(shader);
    Log::e() << label << "shader compilation failed for file";
    return 0;
  }
  return shader;
}

void Shader::createProgram(unsigned int vs, unsigned int fs) {
  // If either stage is missing, any previous program and its locations are left untouched.
  if (vs == 0 || fs == 0) {
    Log::e() << "Shader compilation failed.";
    // The stage that did compile is not needed any more.
    if (vs != 0) glDeleteShader(vs);
    if (fs != 0) glDeleteShader(fs);
    return;
  }
  // Loading again replaces the program; the one it replaces would otherwise
  // live as long as the context.
  const GLuint previous = shaderProgram;
  shaderProgram = glCreateProgram();
  glAttachShader(shaderProgram, vs);
  glAttachShader(shaderProgram, fs);
  linkProgram(shaderProgram);
  if (previous != 0) {
    // A program in use is only deleted once it stops being in use.
    if (graphics.currShader == this) glUseProgram(shaderProgram);
    glDeleteProgram(previous);
  }
  // A location is -1 for a name the program does not declare or that the linker dropped.
  colorAttr = glGetAttribLocation(shaderProgram, "Color");
  texCoordAttr = glGetAttribLocation(shaderProgram, "TexCoord");
  positionAttr = glGetAttribLocation(shaderProgram, "Position");
  // GL only flags attached stages for deletion and frees them along with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  hasColorUniform = glGetUniformLocation(shaderProgram, "color") != -1;
}

void Shader::linkProgram(unsigned int program) {
  glLinkProgram(program);
  GLint logLength = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
  if (logLength > 0) {
    std::string log(size_t(logLength), '\0');
    glGetProgramInfoLog(program, logLength, nullptr, log.data());
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    Log::e() << "Shader program linking failed with error:\n" << log;
  }
  GLint status = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  if (status == GL_FALSE) Log::e() << "Failed to link shader program";
}

void Shader::begin() {
  // Records this shader so that a reload can rebind it and destruction can unbind it.
  graphics.currShader = this;
  glUseProgram(shaderProgram);
}

void Shader::end() {
  graphics.currShader = nullptr;
  glUseProgram(0);
}

int Shader::location(const std::string& name) const {
  // The location is looked up on every call. A name the program lacks gives -1, which GL's uniform
  // calls ignore.
  return glGetUniformLocation(shaderProgram, name.c_str());
}

void Shader::uniform(const std::string& name, const glm::mat4& m) {
  glUniformMatrix4fv(location(name), 1, GL_FALSE, glm::value_ptr(m));
}

void Shader::uniform(const std::string& name, glm::vec2 v) { glUniform2f(location(name), v.x, v.y); }

void Shader::uniform(const std::string& name, float v) { glUniform1f(location(name), v); }

void Shader::uniform(const std::string& name, glm::vec4 v) {
  glUniform4f(location(name), v.x, v.y, v.z, v.w);
}

void Shader::uniform(const std::string& name, const float* values, int count) {
  glUniform1fv(location(name), count, values);
}

void Shader::uniform(const std::string& name, const glm::vec2* values, int count) {
  // count is the number of vec2 elements. The cast reads them as packed float pairs.
  glUniform2fv(location(name), count, reinterpret_cast<const float*>(values));
}

void Shader::uniform(const std::string& name, const glm::vec4* values, int count) {
  glUniform4fv(location(name), count, reinterpret_cast<const float*>(values));
}
