// The same job done the usual ways: glibc iconv(3) and ICU convert, and a tight table-driven
// loop writes or reads the hex digits.
#pragma once

#include <cstddef>
#include <string>

namespace peers {

// Code page 936 by default; "UTF-8" for the UTF-8 forms.
class Iconv {
  public:
    explicit Iconv(const char* charset = "GBK");
    ~Iconv();
    std::string Encode(const std::string& gbk);
    std::string Decode(const std::string& hex);

  private:
    void* toUtf16_;
    void* fromUtf16_;
    std::size_t bytesPerUnit_;  // at most, in the charset
};

class Icu {
  public:
    explicit Icu(const char* converter = "windows-936-2000");
    ~Icu();
    std::string Encode(const std::string& gbk);
    std::string Decode(const std::string& hex);

  private:
    void* converter_;
    std::size_t bytesPerUnit_;
};

}  // namespace peers
