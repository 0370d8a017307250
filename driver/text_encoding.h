// The --utf8 flag: the text side of a conversion in UTF-8, the table's bytes in code page 866
// (the default) or 437 ("--utf8=437"). It may stand anywhere before the names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/code_pages.h"

namespace tc {

enum class FlagMatch { NotThisFlag, Flag, InvalidFlag };

struct EncodingFlag {
  FlagMatch match = FlagMatch::NotThisFlag;
  CodePage page = CodePage::Cp866;  // for FlagMatch::Flag
};

EncodingFlag parseTextEncoding(std::string_view argument);

struct EncodingArguments {
  std::vector<std::string> rest;  // the option and the names
  std::optional<CodePage> utf8;   // the code page under UTF-8 text, if the flag was given
  bool invalid = false;           // a value of the flag that is no code page of ours
};

// Takes the flag out of the arguments up to the first name: the first argument that is
// neither the flag nor the one before it that stands for the option. The last flag counts.
EncodingArguments takeTextEncoding(const std::vector<std::string>& arguments);

}  // namespace tc
