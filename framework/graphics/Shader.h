#pragma once

#include <memory>
#include <string>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

struct Graphics;

// One OpenGL ES 3 program built from a vertex and a fragment text. Texts
// without a version line get "#version 300 es" and a default float precision
// in front. Uniforms are set by name on the program in use, so setters follow
// begin(). Main thread only.
class Shader {
 public:
  explicit Shader(Graphics& g);
  // Deletes the program; a Graphics that had this shader in use forgets it.
  virtual ~Shader();
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;

  static std::shared_ptr<Shader> create(Graphics& g);

  void loadFromString(std::string vertex, std::string fragment);
  static std::string getVersionForPlatform(bool unused);
  // The compiled stage, or 0 when it fails to compile.
  unsigned int compileShader(unsigned int stage, std::string text);
  void createProgram(unsigned int vertexStage, unsigned int fragmentStage);
  void linkProgram(unsigned int program);

  void begin();
  void end();

  void uniform(const std::string& name, const glm::mat4& m);
  void uniform(const std::string& name, glm::vec2 v);
  void uniform(const std::string& name, float v);
  void uniform(const std::string& name, glm::vec4 v);
  void uniform(const std::string& name, const float* values, int count);
  void uniform(const std::string& name, const glm::vec2* values, int count);
  void uniform(const std::string& name, const glm::vec4* values, int count);

  Graphics& graphics;
  int positionAttr = -1;
  int colorAttr = -1;
  int texCoordAttr = -1;
  unsigned int shaderProgram = 0;
  bool builtIn = false;
  bool hasColorUniform = false;

 private:
  int location(const std::string& name) const;
};
