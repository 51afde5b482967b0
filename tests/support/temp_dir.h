// A fresh folder for one test that is also the current directory while the test runs, so that
// code working on "./mirel.ini" or "./Protocol.txt" touches only the test's own files.
#pragma once

#include <string>

namespace mirel::test {

class TempDir {
 public:
  // Creates the folder and enters it; fails the test (and throws) when it cannot.
  TempDir();
  // Returns to the previous current directory and removes the folder with everything in it.
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Absolute path of the folder.
  const std::string& Path() const { return path_; }

 private:
  std::string previous_;
  std::string path_;
};

// Whole-file helpers for fixtures: exact bytes, no line-end translation. A missing file reads as
// empty.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace mirel::test
