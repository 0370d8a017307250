// The console of a run: places before the details, the heading of a file, and one write for
// a message with its detail lines.
#include "driver/console_rows.h"

#include <cstring>
#include <utility>

#include "driver/console_text.h"

namespace tc {

// Builds console lines out of error and warning values, each in the shape place, label, text, line
// end. All text goes through write(), which gathers pieces in pending_ tagged as catalog or
// native, and flush() hands them to the platform together. startFile() sets the name that place()
// falls back on when a Place carries no file of its own, and endFile() flushes and then forgets
// that name.
void ConsoleRows::warnings(const ContentWarnings& warnings, std::optional<CodePage> utf8,
                           bool asErrors, std::string_view textName) {
  for (const ContentWarning& warning : warnings.kept()) {
    if (!isTold(catalog_, warning)) continue;
    Place where = placeOf(warning);
    // The position counts in the converted text, so that text is named; with an empty textName,
    // place() falls back to the current file.
    if (warning.notice == ContentNotice::TextCannotHoldByte) where.file = textName;
    detail(where, describeWarning(catalog_, warning, utf8), !asErrors);
  }
  // Warnings skipped by isTold() are among the kept ones, so they are not counted here: 25 counted
  // with 20 kept gives 5, however many of the 20 were shown.
  std::uint64_t untold = warnings.count() - warnings.kept().size();
  if (untold > 0) detail(Place{}, describeWarningsNotShown(catalog_, untold), !asErrors);
}

void ConsoleRows::startFile(std::string name, bool heading) {
  // Escaped once here, since place() writes fileName_ as it stands; this must come before the move
  // below, which empties name.
  fileName_ = name.empty() ? std::string() : escapeControls(name);
  if (heading) heading_ = std::move(name);
}

void ConsoleRows::nameFile(std::string_view name) {
  fileName_ = name.empty() ? std::string() : escapeControls(name);
}

void ConsoleRows::endFile() {
  flush();
  // A heading still waiting here means that nothing was written for the file, so it is dropped
  // unseen.
  heading_.reset();
  fileName_.clear();
}

void ConsoleRows::write(std::string_view text, TextKind kind) {
  // The heading goes in front of the first text of the file, whichever method writes it, and is
  // reset so that it appears once.
  if (heading_) {
    std::string heading = escapeControls(*heading_);
    heading_.reset();
    pending_.push_back({std::move(heading), TextKind::Native});
    pending_.push_back({std::string(LineEnd), TextKind::Catalog});
  }
  // Neighbours of one kind are joined: ":" and "3" from the catalog side make one piece ":3",
  // while a native name between them would start a new one.
  if (!pending_.empty() && pending_.back().kind == kind)
    pending_.back().text += text;
  else
    pending_.push_back({std::string(text), kind});
}

void ConsoleRows::flush() {
  if (pending_.empty()) return;
  std::vector<ConsolePiece> pieces;
  pieces.reserve(pending_.size());
  for (const Piece& piece : pending_) pieces.push_back({piece.text, piece.kind});
  platform_.writeConsole(pieces);
  pending_.clear();
}

bool ConsoleRows::place(const Place& where) {
  if (!where.file.empty()) {
    nativeText(escapeControls(where.file));
  } else if (fileName_.empty()) {
    // Without a name the line, column or offset is left out too.
    return false;
  } else {
    nativeText(fileName_);
  }
  switch (where.kind) {
    case Place::Kind::File:
      break;
    case Place::Kind::TextPosition:
      catalogText(":");
      catalogText(std::to_string(where.line));
      catalogText(":");
      catalogText(std::to_string(where.column));
      break;
    case Place::Kind::ByteOffset:
      catalogText(": ");
      catalogText(
          fillPlaceholder(catalog_[Detail::BytePlace], "offset", std::to_string(where.offset)));
      break;
  }
  catalogText(": ");
  return true;
}

void ConsoleRows::fileLine(Detail which) {
  if (place(Place{})) catalogText(catalog_[Detail::ErrorLabel]);
  catalogText(catalog_[which]);
  lineEnd();
}

void ConsoleRows::fileNote(Detail which) {
  place(Place{});
  catalogText(catalog_[which]);
  lineEnd();
}

void ConsoleRows::invalidInputDetail(const InvalidInput& invalid) {
  if (place(Place{})) catalogText(catalog_[Detail::ErrorLabel]);
  catalogText(describeInvalidInput(catalog_, invalid));
  lineEnd();
}

void ConsoleRows::invalidOptionDetail(const std::optional<std::string>& argument, Detail reason) {
  if (!argument) {
    catalogText(catalog_[Detail::MissingOption]);
  } else {
    text(describeInvalidOption(catalog_, *argument, reason));
  }
  lineEnd();
}

void ConsoleRows::text(const DetailText& text) {
  for (const DetailText::Piece& piece : text.pieces()) write(piece.text, piece.kind);
}

void ConsoleRows::detail(const Place& where, const DetailText& text, bool warning) {
  // Tagged as compilers tag them, so that a log of both can be told apart line by line.
  const bool placed = place(where);
  // A warning keeps its label even without a place; an error is labelled just when a place stands
  // before it.
  if (warning)
    catalogText(catalog_[Detail::WarningLabel]);
  else if (placed)
    catalogText(catalog_[Detail::ErrorLabel]);
  for (const DetailText::Piece& piece : text.pieces()) write(piece.text, piece.kind);
  lineEnd();
}

void ConsoleRows::contentDetail(const ContentError& error, std::optional<CodePage> utf8) {
  detail(placeOf(error), describeContentError(catalog_, error, utf8));
}

void ConsoleRows::encodingDetail(const EncodingError& error, CodePage page,
                                 std::string_view textName) {
  // A byte of a binary input that its text would lack: the place is in the text, which is
  // not written.
  Place where{Place::Kind::TextPosition, error.line, error.column, error.offset};
  if (error.problem == EncodingProblem::NoCharacter) where.file = textName;
  detail(where, describeEncodingError(catalog_, error, page));
}

void ConsoleRows::fileDetail(const FileError& error) {
  switch (error.role) {
    case FileRole::StandardInput:
      catalogText(catalog_[Detail::StandardInput]);
      break;
    case FileRole::StandardOutput:
      catalogText(catalog_[Detail::StandardOutput]);
      break;
    case FileRole::Named:
      nativeText(escapeControls(error.path));
      break;
    case FileRole::Scratch:
      catalogWithNative(catalog_[Detail::ScratchFile], {{"directory", escapeControls(error.path)}});
      break;
  }
  nativeText(": ");
  catalogText(catalog_[Detail::ErrorLabel]);
  switch (error.fault) {
    case FileFault::System:
      // The system's reason comes in the encoding of the locale, hence native text.
      nativeText(std::strerror(error.code));
      break;
    case FileFault::CameByName:
      catalogText(catalog_[Detail::CameByName]);
      break;
    case FileFault::DirectoryNotSynced:
      catalogWithNative(catalog_[Detail::DirectoryNotSynced],
                        {{"reason", std::strerror(error.code)}});
      break;
  }
  lineEnd();
}

void ConsoleRows::catalogWithNative(std::string_view pattern,
                                    std::initializer_list<NativeFill> fills) {
  // from marks the start of the text not yet written. In "in {directory}: x" the brace is at 3 and
  // the key has 9 bytes, so from becomes 14, the colon. Filled values are not searched for braces,
  // and an unknown placeholder stays as written.
  std::size_t from = 0;
  for (std::size_t open = pattern.find('{'); open != std::string_view::npos;
       open = pattern.find('{', open + 1)) {
    for (const NativeFill& fill : fills) {
      const std::string_view rest = pattern.substr(open + 1);
      // Requiring the closing brace keeps a key "dir" from matching "{directory}".
      if (rest.starts_with(fill.key) && rest.substr(fill.key.size()).starts_with('}')) {
        catalogText(pattern.substr(from, open - from));
        nativeText(fill.value);
        from = open + fill.key.size() + 2;
        break;
      }
    }
  }
  catalogText(pattern.substr(from));
}

void ConsoleRows::fileRefusal(std::string_view file, Detail detail, NativeFill name) {
  place(Place{.file = file});
  catalogText(catalog_[Detail::ErrorLabel]);
  // Held in a local because NativeFill only views its text, which must outlive the call below.
  const std::string value = escapeControls(name.value);
  catalogWithNative(catalog_[detail], {{name.key, value}});
  lineEnd();
}

void ConsoleRows::outputDetail(std::string_view name, Detail detail) {
  if (name.empty()) {
    catalogText(catalog_[Detail::StandardOutput]);
  } else {
    nativeText(escapeControls(name));
  }
  catalogText(": ");
  catalogText(catalog_[Detail::ErrorLabel]);
  catalogText(catalog_[detail]);
  lineEnd();
}

}  // namespace tc
