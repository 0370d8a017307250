// Large tables for the end-to-end tests, made of one record many times: big enough that a
// conversion is still running when a test steps in.
#pragma once

#include <cstddef>
#include <string>

namespace tc::testing {

inline std::string largeText(std::size_t size) {
  std::string text = "Name      |Age|City                |\r\n\r\n";
  text.reserve(size + 64);
  while (text.size() < size) text += "Ivanov     34  Moscow              \r\n";
  return text;
}

inline std::string largeDatabase(std::size_t size) {
  std::string bytes(
      "DBF\x05\x04Name\xFE\x03\x03"
      "Age\xFD",
      16);
  bytes.reserve(size + 64);
  while (bytes.size() < size)
    bytes += std::string(
        "\xFA\xFC"
        "Ivan \xFC"
        "12 \xFC\xFC",
        13);
  bytes += std::string(
      "\xFA\xFC"
      "Petr \xFC"
      "7  \xFC\xFB\xFF\xFF\xFF",
      16);
  return bytes;
}

inline std::string repeated(const std::string& piece, std::size_t count) {
  std::string bytes;
  bytes.reserve(piece.size() * count);
  while (count-- > 0) bytes += piece;
  return bytes;
}

}  // namespace tc::testing
