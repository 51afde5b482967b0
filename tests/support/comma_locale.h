// Switches the process to an installed locale whose decimal separator is a comma, for tests that
// show a conversion does not depend on the locale; restores the previous locale afterwards.
#pragma once

#include <clocale>
#include <string>

namespace mirel::test {

class CommaLocale {
 public:
  CommaLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
    for (const char* name : {"ru_RU.UTF-8", "de_DE.UTF-8", "ru_RU.CP1251", "fr_FR.UTF-8"}) {
      if (std::setlocale(LC_ALL, name) != nullptr) {
        name_ = name;
        return;
      }
    }
  }
  ~CommaLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  bool Installed() const { return !name_.empty(); }
  const std::string& Name() const { return name_; }

 private:
  std::string previous_;
  std::string name_;
};

}  // namespace mirel::test
