// The Russian catalog, linked into kolvarin. Written here in UTF-8 for reading and stored in
// code page 866 by cp866() at compile time; a character outside the code page fails the build.
#include "messages/catalog.h"
#include "messages/cp866.h"

namespace tc {
namespace {

constexpr auto Title = cp866("Конвертер DBF(PBF)-TXT v.1.00");
constexpr auto Notice = cp866("Файлы таблиц в текст и обратно. Свободно для использования.");
constexpr auto Usage = cp866("Использование: KOLVARIN.EXE [опции] [входной файл]");
constexpr auto Example = cp866("Пример: KOLVARIN.EXE /dt EXAMPLE.DBF");
constexpr auto OptionsHeading = cp866("Опции:");
constexpr auto OptionPt = cp866("       /pt    : файл-шаблон в текст");
constexpr auto OptionDt = cp866("       /dt    : базу данных в текст");
constexpr auto OptionTp = cp866("       /tp    : текст в файл шаблон");
constexpr auto OptionTd = cp866("       /td    : текст в базу данных");
constexpr auto OptionHelp = cp866("       /?     : эта подсказка");
constexpr auto WaitNote = cp866("Ждите...");
constexpr auto InvalidInput = cp866("Ошибка - Неверный формат входного файла!");
constexpr auto InvalidOption = cp866("Ошибка - Неверный ключ!");
constexpr auto DoneNote = cp866("Готово!");
constexpr auto NotFound = cp866("Ошибка - Входной файл не найден!");
constexpr auto SameFile = cp866("Ошибка - Выходной файл совпадает с входным!");
constexpr auto FileErrorRow = cp866("Ошибка - Сбой при работе с файлом!");

constexpr auto TooManyFields = cp866("байт {offset}: больше 249 полей");
constexpr auto UnstorableByte =
    cp866("строка {line}, позиция {column}: байт {byte} ({char}) нельзя сохранить");
constexpr auto CellTooWide =
    cp866("строка {line}, позиция {column}: ячейка заголовка из 249 байт или длиннее");
constexpr auto TooManyCells = cp866("строка {line}, позиция {column}: больше 249 полей");
constexpr auto HeaderUnterminated =
    cp866("строка {line}, позиция {column}: строка заголовка не кончается знаком |");
constexpr auto NoBreakSpace = cp866("неразрывный пробел");
constexpr auto StandardInput = cp866("стандартный ввод");
constexpr auto StandardOutput = cp866("стандартный вывод");
constexpr auto InvalidUtf8 =
    cp866("строка {line}, позиция {column}: неверная последовательность UTF-8 ({bytes})");
constexpr auto NotInCodePage =
    cp866("строка {line}, позиция {column}: символа {character} нет в кодовой странице {codepage}");
constexpr auto UnstorableCharacter =
    cp866("строка {line}, позиция {column}: символ {character} нельзя сохранить");

}  // namespace

const MessageCatalog& russianCatalog() {
  static constexpr MessageCatalog catalog{{
                                              Title.view(),
                                              Notice.view(),
                                              Usage.view(),
                                              Example.view(),
                                              OptionsHeading.view(),
                                              OptionPt.view(),
                                              OptionDt.view(),
                                              OptionTp.view(),
                                              OptionTd.view(),
                                              OptionHelp.view(),
                                              WaitNote.view(),
                                              InvalidInput.view(),
                                              InvalidOption.view(),
                                              DoneNote.view(),
                                              NotFound.view(),
                                              SameFile.view(),
                                              FileErrorRow.view(),
                                          },
                                          {
                                              TooManyFields.view(),
                                              UnstorableByte.view(),
                                              CellTooWide.view(),
                                              TooManyCells.view(),
                                              HeaderUnterminated.view(),
                                              NoBreakSpace.view(),
                                              StandardInput.view(),
                                              StandardOutput.view(),
                                              InvalidUtf8.view(),
                                              NotInCodePage.view(),
                                              UnstorableCharacter.view(),
                                          }};
  return catalog;
}

}  // namespace tc
