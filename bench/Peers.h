// The same job done the usual ways: glibc iconv(3) and ICU convert, and a tight table-driven
// loop writes or reads the hex digits.
#pragma once

#include <string>

namespace peers {

class Iconv {
  public:
    Iconv();
    ~Iconv();
    std::string Encode(const std::string& gbk);
    std::string Decode(const std::string& hex);

  private:
    void* toUtf16_;
    void* fromUtf16_;
};

class Icu {
  public:
    Icu();
    ~Icu();
    std::string Encode(const std::string& gbk);
    std::string Decode(const std::string& hex);

  private:
    void* converter_;
};

}  // namespace peers
