// The Russian catalog, linked into kolvarin. Written here in UTF-8 for reading and stored in
// code page 866 by cp866() at compile time; a character outside the code page fails the build.
#include "messages/catalog.h"
#include "messages/cp866.h"

namespace tc {
namespace {

// Rows and Details below hold views into the bytes of these constants, so the constants need
// static storage. A constexpr local would not do: its address is no constant expression, and the
// constexpr tables built from it would not compile. The texts use " - " and straight quotes
// because a long dash or « » has no byte in code page 866 and would stop the build.
constexpr auto Title = cp866("Конвертер DBF(PBF)-TXT v.1.00");
constexpr auto Notice = cp866("Файлы таблиц в текст и обратно. Свободно для использования.");
// The placeholder is plain ASCII, so cp866() passes the braces and the name between them through
// byte for byte. Translate the words around a placeholder, never the name inside it: that name is
// what the code filling in the text has to match.
constexpr auto Usage = cp866("Использование: {program} [опции] [входной файл]");
constexpr auto Example = cp866("Пример: {program} /dt EXAMPLE.DBF");
// The capacity is counted in UTF-8 and the size in code page 866. Here five Cyrillic letters of
// two bytes each, a colon and the closing NUL give a capacity of 12, while size ends at 6. view()
// returns those 6 bytes and leaves out the zero bytes behind them.
constexpr auto OptionsHeading = cp866("Опции:");
// The slash options share one layout: seven spaces, the key, then padding until the colon stands
// after 14 columns. "/pt" takes 3 columns and 4 of padding, "/?" takes 2 and 5. One character
// becomes one byte, so columns aligned here stay aligned in the stored bytes.
constexpr auto OptionPt = cp866("       /pt    : файл-шаблон в текст");
constexpr auto OptionDt = cp866("       /dt    : базу данных в текст");
constexpr auto OptionTp = cp866("       /tp    : текст в файл шаблон");
constexpr auto OptionTd = cp866("       /td    : текст в базу данных");
constexpr auto OptionHelp = cp866("       /?     : эта подсказка");
// OptionQuiet quotes this text and DoneNote word for word, so a new wording has to be made there
// too. The dots are three ASCII bytes; the single ellipsis character is not in code page 866.
constexpr auto WaitNote = cp866("Ждите...");
// The error rows carry their "Ошибка - " in the text itself. The detail texts further down have no
// such prefix and start in lower case where they start with a Russian word, so wording cannot be
// moved from one kind to the other unchanged.
constexpr auto InvalidInput = cp866("Ошибка - Неверный формат входного файла!");
constexpr auto InvalidOption = cp866("Ошибка - Неверный ключ!");
constexpr auto DoneNote = cp866("Готово!");
constexpr auto NotFound = cp866("Ошибка - Входной файл не найден!");
constexpr auto SameFile = cp866("Ошибка - Выходной файл совпадает с входным!");
constexpr auto FileErrorRow = cp866("Ошибка - Сбой при работе с файлом!");
// This text and the next have a counterpart among the details under the same key name. All
// constants share one namespace, so the counterparts end in Detail: the row is a whole error
// sentence, the detail only the reason.
constexpr auto OutputWrittenBefore = cp866("Ошибка - Выходной файл уже записан в этом запуске!");
constexpr auto OutputIsStandardOutput =
    cp866("Ошибка - Выходной файл совпадает со стандартным выводом!");

// TooManyCells has the same words under a key of its own, so either can be reworded alone. The 249
// is typed into the text, and nothing here ties it to the check behind the message: when a limit
// changes, the wording has to be changed by hand.
constexpr auto TooManyFields = cp866("больше 249 полей");
constexpr auto UnstorableByte = cp866("байт {byte} ({char}) нельзя сохранить");
// 249 is the first length the message refuses, which makes 248 the widest cell. HeaderTooLong
// speaks of cells of 248 bytes, so the two numbers have to move together.
constexpr auto CellTooWide = cp866("ячейка заголовка из 249 байт или длиннее");
constexpr auto TooManyCells = cp866("больше 249 полей");
constexpr auto HeaderUnterminated = cp866("строка заголовка не кончается знаком |");
constexpr auto NoBreakSpace = cp866("неразрывный пробел");
constexpr auto StandardInput = cp866("стандартный ввод");
constexpr auto StandardOutput = cp866("стандартный вывод");
constexpr auto SeparatorDropped = cp866("{glyph} на месте разделителя отброшен");
constexpr auto TextPastLastField = cp866("текст за последним столбцом отброшен, начиная с {glyph}");
// Four texts report a control byte, each with a different outcome. Here it breaks a record line
// and the rest becomes a record of its own; in ControlInHeader it is skipped and shifts the column
// widths; in ControlEndsHeader it follows a | and ends the header; in ControlInCsv the text form
// cannot hold it.
constexpr auto ControlInLine =
    cp866("управляющий байт {byte} разрывает строку записи; остаток строки стал отдельной записью");
// The compiler joins the adjacent literals before cp866() sees them. The space before the first
// closing quote is all that separates the two words at the seam, so keep such a space when a split
// text is wrapped anew.
constexpr auto ByteOrderMark = cp866(
    "текст начинается с метки порядка байтов (EF BB BF); она вошла в первую "
    "ячейку заголовка");
constexpr auto LooksLikeUtf8 = cp866(
    "текст похож на UTF-8, а ширина столбцов считается в байтах; "
    "читайте его с --utf8=CP, где CP - кодовая страница таблицы (список: kolvarin --utf8=list)");
constexpr auto HeaderCutShort = cp866("файл кончается внутри заголовка; возможно, он обрезан");
constexpr auto DataCutShort =
    cp866("база данных кончается без метки конца; возможно, она обрезана");
// The letter ё lies apart from the rest of the alphabet but does have a byte. Its UTF-8 form D1 91
// gives (0x11 << 6) | 0x11 = 0x451, which is found at index 0x71 of the high half and stored as
// 0xF1.
constexpr auto WarningsNotShown = cp866("ещё {count} не показано");

// The rows for dashed options put the colon after 22 columns: seven spaces, then key and padding
// together 15 wide. "-h, --help" takes 10 and 5, "--version" takes 9 and 6. The longest key,
// "--like ТАБЛИЦА", takes 14 and leaves one space, so a key longer than that would push its colon
// out of line.
constexpr auto OptionHelpOutput =
    cp866("       -h, --help     : эта подсказка в стандартный вывод");
constexpr auto OptionVersion = cp866("       --version      : имя и версия программы");
constexpr auto OptionQuiet =
    cp866("       -q, --quiet    : только ошибки: без заголовка, \"Ждите...\" и \"Готово!\"");
constexpr auto OptionNoWait =
    cp866("       --no-wait      : без паузы в конце (она бывает только на терминале)");
constexpr auto OptionEndOfFlags = cp866("       --             : дальше только имена файлов");
constexpr auto NamesNote =
    cp866("После ключа можно указать несколько файлов; они преобразуются по очереди.");
// The lone hyphen is the file name itself and not a dash between words. The same goes for
// StandardInputHint and for the end of LabelNeedsStandardInput, where a translator could easily
// drop it as punctuation.
constexpr auto StandardStreamNote = cp866("Имя - означает стандартный ввод и стандартный вывод.");
constexpr auto DroppedFileNote =
    cp866("Файлы без ключа преобразуются так, как велит вид первого из них.");

// The program's name is spelled out here, as in several other texts that show a command to type,
// while Usage and HelpUsage take it through {program}. Renaming the program means editing each of
// these texts as well as ProgramName.
constexpr auto UnknownOption = cp866("\"{name}\" - не ключ; список ключей: kolvarin -h");
constexpr auto MissingOption = cp866("ключ не указан; список ключей: kolvarin -h");
constexpr auto InputTooSmall = cp866("длина в байтах: {size}, а в файле таблицы их не меньше 6");
constexpr auto InputDirectory = cp866("это каталог, а не файл");
constexpr auto InputUnsigned = cp866("начинается с {bytes}, а не с DBF или PBF");
constexpr auto InputTerminal =
    cp866("стандартный ввод - терминал: перенаправьте в него файл или укажите имя файла");
constexpr auto Version = cp866("kolvarin {version}");
constexpr auto InvalidUtf8 = cp866("неверная последовательность UTF-8 ({bytes})");
constexpr auto NotInCodePage = cp866("символа {character} нет в кодовой странице {codepage}");
constexpr auto UnstorableCharacter = cp866("символ {character} нельзя сохранить");
constexpr auto BytePlace = cp866("байт {offset}");
// The space at the end belongs to the label and keeps it apart from what is written after it;
// ErrorLabel ends the same way.
constexpr auto WarningLabel = cp866("предупреждение: ");
constexpr auto ControlInHeader = cp866(
    "управляющий байт {byte} в строке заголовка пропущен; ширина столбцов отсюда и дальше "
    "меняется");
constexpr auto NoSuchFile = cp866("нет такого файла");
constexpr auto NoInputName = cp866("входной файл не указан");
constexpr auto StandardInputHint = cp866("входной файл не указан; имя - читает стандартный ввод");
// The option named has to fit the kind of file: /dt turns a database into text, /pt a pattern, as
// OptionDt and OptionPt describe them. With the two mixed up, the message would send the user to
// the wrong conversion.
constexpr auto DatabaseGivenAsText =
    cp866("это файл базы данных, а не текстовая таблица; его читает /dt");
constexpr auto PatternGivenAsText =
    cp866("это файл-шаблон, а не текстовая таблица; его читает /pt");
constexpr auto OutputTerminal =
    cp866("стандартный вывод - терминал: перенаправьте его в файл или канал");
constexpr auto HelpUsage = cp866("Использование: {program} [КЛЮЧ]... /dt|/pt|/td|/tp ФАЙЛ...");
constexpr auto HelpSummary =
    cp866("Преобразует файлы таблиц (DBF, PBF) в текст с колонками постоянной ширины и обратно.");
constexpr auto ProgramName = cp866("kolvarin");
constexpr auto OptionCheck =
    cp866("       -t, --check    : преобразовать и сообщить, но ничего не записывать");
constexpr auto OptionStrict =
    cp866("       --strict       : предупреждение отвергает файл, как ошибка");
// The 866 in brackets is the page used when none follows the option. CodePageExamples relies on
// it: it gives Cyrillic as a bare --utf8 but Latin, Greek and Hebrew with a number, so a new
// default would change both texts.
constexpr auto OptionUtf8 = cp866(
    "       --utf8[=CP]    : текст в UTF-8, таблица в кодовой странице CP, заданной после = "
    "(иначе 866)");
constexpr auto OptionSync =
    cp866("       --sync         : каждый результат записан на диск прежде, чем получит имя");
constexpr auto CodePagesHeading =
    cp866("Кодовые страницы для --utf8=CP и символы, которых таблицы в них не хранят:");
constexpr auto CodePageExamples =
    cp866("Латиница: --utf8=850, кириллица: --utf8, греческий: --utf8=737, иврит: --utf8=862");
constexpr auto NoCharacter =
    cp866("у байта {bytes} таблицы нет символа в кодовой странице {codepage}; текст не записан");
constexpr auto UnknownCodePage =
    cp866("\"{name}\" - неизвестная кодовая страница; известны: {list} (kolvarin --utf8=list)");
// The Region texts name languages in Russian, whatever code page they describe, because they too
// are stored in code page 866. Two pages serve Greek, 737 and 869, and the addition in brackets on
// the second is what tells them apart.
constexpr auto Region437 = cp866("английский");
constexpr auto Region737 = cp866("греческий");
constexpr auto Region775 = cp866("балтийские языки");
constexpr auto Region850 = cp866("западноевропейские языки");
constexpr auto Region852 = cp866("центральноевропейские языки");
constexpr auto Region855 = cp866("сербский, македонский, болгарский");
constexpr auto Region857 = cp866("турецкий");
constexpr auto Region860 = cp866("португальский");
constexpr auto Region861 = cp866("исландский");
constexpr auto Region862 = cp866("иврит");
constexpr auto Region863 = cp866("французский (Канада)");
constexpr auto Region865 = cp866("скандинавские: датский, норвежский");
constexpr auto Region866 = cp866("русский");
constexpr auto Region869 = cp866("греческий (IBM)");
constexpr auto Region1125 = cp866("украинский");
constexpr auto ValueTooWide = cp866("имя или значение из 249 символов или длиннее");
constexpr auto FieldBeyondHeader = cp866("поле сверх {count} полей строки заголовка");
constexpr auto ControlInCsv =
    cp866("управляющий байт {byte} в имени или значении: текстовая форма не может его хранить");
// In the text form | marks where a cell ends, and HeaderUnterminated asks for one at the end of
// the header line. A | inside a name would therefore read as the end of a cell.
constexpr auto BarInName = cp866("| в имени: текстовая форма не может его хранить");
constexpr auto HeaderTooLong = cp866("строка заголовка длиннее 250 ячеек по 248 байтов");
constexpr auto LineTooLong =
    cp866("строка продолжается больше чем на 64 КиБ за последним столбцом");
constexpr auto UnclosedQuote = cp866("у поля в кавычках, начатого здесь, нет закрывающей кавычки");
constexpr auto NoHeaderRow = cp866("нет строки заголовка");
constexpr auto ValueTooLong =
    cp866("значение поля {name} длиннее своего столбца из {count} символов");
// {name} is what the field is called here and {expectedname} what the --like table calls it, with
// {field} telling which field is meant. The next text has {expected} for a count of fields, so the
// placeholders of the two are not interchangeable.
constexpr auto NameDiffers =
    cp866("поле {field} здесь называется \"{name}\", а в таблице --like \"{expectedname}\"");
constexpr auto FieldCountDiffers =
    cp866("в строке заголовка полей {count}, а в таблице --like {expected}");
constexpr auto LikeTable = cp866("таблица, указанная в --like");
constexpr auto ValueMissing =
    cp866("после \"{name}\" нужно значение: через = или следующим аргументом");
constexpr auto NoDirectionInFile = cp866(
    "\"{name}\" - не файл таблицы и не текстовая таблица, а ключ не указан; список ключей: "
    "kolvarin -h");
// {name} occurs twice, and both places have to be filled. For the argument 850 the text rejects
// "850" as an option and ends with the working form --utf8=850.
constexpr auto CodePageAsOption = cp866(
    "\"{name}\" - не ключ; кодовая страница задаётся в --utf8 после =, например --utf8={name}");
constexpr auto ErrorLabel = cp866("ошибка: ");
// In code page 866 the bytes 0xC0 to 0xDF are box-drawing characters, while in Windows code page
// 1251 the Russian letters from А to я fill 0xC0 to 0xFF. Letters mostly in that range therefore
// point to the Windows page. The text says "его" without naming the file, so it only makes sense
// after a message that does.
constexpr auto WindowsCodePageHint = cp866(
    "большая часть его букв - байты от 0xC0 до 0xFF, как в кодовой странице Windows; сначала "
    "переведите его в кодовую страницу 866: iconv -f CP1251 -t CP866");
constexpr auto SeeManual = cp866("Подробное описание: man kolvarin");
constexpr auto OutputIsInputDetail = cp866("выходной файл заменил бы сам входной");
constexpr auto OutputWrittenBeforeDetail = cp866("уже записан в этом запуске");
constexpr auto OutputIsStandardOutputDetail = cp866("это также стандартный вывод этого запуска");
// {name} opens the sentence as its subject, and the singular verb after it fits whichever option
// is put there. BomNeedsUtf8, JsonNeedsTable, StdoutNeedsOneTable, LabelNeedsStandardInput and
// InfoNeedsTable are built alike.
constexpr auto LikeNeedsCsv = cp866("{name} действует только с --csv и /td или /tp");
constexpr auto ControlEndsHeader = cp866(
    "управляющий байт {byte} сразу после | заканчивает строку заголовка; столбцы за ним потеряны");
constexpr auto TextCannotHoldByte = cp866(
    "байт {byte} имени или значения здесь текст сохранить не может; из текста эта таблица не "
    "вернётся");
constexpr auto BomNeedsUtf8 = cp866("{name} действует только с --utf8 и /dt или /pt");
constexpr auto CodePageAsName =
    cp866("нет такого файла; кодовая страница задаётся в --utf8 после =, например --utf8=866");
// The comma and the semicolon standing alone after РАЗД are values the option takes, next to tab,
// and not punctuation of the sentence.
constexpr auto OptionCsv = cp866(
    "       --csv[=РАЗД]   : текст CSV (T.csv, tab: T.tsv), РАЗД , ; или tab; имена в стр. 1");
constexpr auto OptionLike =
    cp866("       --like ТАБЛИЦА : CSV в таблицу: имена и ширины полей как в ТАБЛИЦЕ");
constexpr auto OptionBom =
    cp866("       --bom          : текст в UTF-8 начинается с метки порядка байтов");

constexpr auto OptionStdout =
    cp866("       -c, --stdout   : результат в стандартный вывод, вход по имени, как gzip -c");
constexpr auto OptionLabel =
    cp866("       --label ИМЯ    : стандартный ввод называется в сообщениях ИМЕНЕМ");
constexpr auto OptionInfo =
    cp866("       --info         : поля и записи каждой таблицы в стандартный вывод (--csv: CSV)");
constexpr auto OptionJson =
    cp866("       --json         : таблица как JSON Lines в UTF-8 (T.jsonl), объект на запись");
constexpr auto JsonNeedsTable =
    cp866("{name} пишет файлы таблиц в JSON: укажите /dt или /pt, без --csv");
constexpr auto StdoutNeedsOneTable =
    cp866("{name} пишет в стандартный вывод одну таблицу: для /td и /tp укажите одно имя");
// The numbers follow a noun and a colon, so the words need not agree with them: Russian would
// otherwise want one form for 1, another for 2 and a third for 5. InputTooSmall places {size} in
// the same way.
constexpr auto InfoDatabase = cp866("база данных, полей: {fields}, записей: {records}");
constexpr auto InfoPattern = cp866("шаблон, полей: {fields}");
constexpr auto InfoEndMark = cp866("кончается меткой конца");
constexpr auto InfoHeaderEnd = cp866("кончается заголовком");
constexpr auto LabelNeedsStandardInput =
    cp866("{name} называет стандартный ввод: укажите среди имён -");
constexpr auto InfoNeedsTable =
    cp866("{name} описывает файлы таблиц: укажите /dt, /pt или не указывайте направления");
constexpr auto OptionForce =
    cp866("       -f, --force    : заменить результат, изменённый после входного файла");
constexpr auto OutputHoldsNewer = cp866("Ошибка - В выходном файле более новая работа!");
// Like NewerOutput, this says that the file found was left as it is, but it offers no -f: the file
// came by its name during the run, whereas NewerOutput speaks of an output changed later than its
// input.
constexpr auto CameByName =
    cp866("за время работы под этим именем появился другой файл; он оставлен как есть");
constexpr auto NewerOutput = cp866(
    "изменён позже, чем {input}, и отличается от результата этого преобразования; "
    "он оставлен как есть, -f заменяет его");
constexpr auto ChangedWhileRead = cp866("файл изменился, пока его читали");
// The output is reported as being in place; only its name is in doubt after a system failure. Keep
// that distinction when rewording, or the user will take the conversion for a failed one.
constexpr auto DirectoryNotSynced = cp866(
    "файл на месте, но его каталог не удалось записать на диск, и имя может не пережить "
    "сбой системы: {reason}");
constexpr auto ScratchFile = cp866("временный файл в {directory}");

// Both columns are checked by type only, so a key paired with the wrong text still compiles. Key
// and constant have the same name except for FileError, whose text is FileErrorRow. A new message
// needs its constant above and an entry in one of the two tables, since russianCatalog() builds
// the catalog from these alone.
constexpr CatalogRow Rows[] = {
    {Row::Title, Title.view()},
    {Row::Notice, Notice.view()},
    {Row::Usage, Usage.view()},
    {Row::Example, Example.view()},
    {Row::OptionsHeading, OptionsHeading.view()},
    {Row::OptionPt, OptionPt.view()},
    {Row::OptionDt, OptionDt.view()},
    {Row::OptionTp, OptionTp.view()},
    {Row::OptionTd, OptionTd.view()},
    {Row::OptionHelp, OptionHelp.view()},
    {Row::WaitNote, WaitNote.view()},
    {Row::InvalidInput, InvalidInput.view()},
    {Row::InvalidOption, InvalidOption.view()},
    {Row::DoneNote, DoneNote.view()},
    {Row::NotFound, NotFound.view()},
    {Row::SameFile, SameFile.view()},
    {Row::FileError, FileErrorRow.view()},
    {Row::OptionHelpOutput, OptionHelpOutput.view()},
    {Row::OptionVersion, OptionVersion.view()},
    {Row::OptionQuiet, OptionQuiet.view()},
    {Row::OptionNoWait, OptionNoWait.view()},
    {Row::OptionEndOfFlags, OptionEndOfFlags.view()},
    {Row::NamesNote, NamesNote.view()},
    {Row::StandardStreamNote, StandardStreamNote.view()},
    {Row::DroppedFileNote, DroppedFileNote.view()},
    {Row::OutputWrittenBefore, OutputWrittenBefore.view()},
    {Row::OutputIsStandardOutput, OutputIsStandardOutput.view()},
    {Row::OptionUtf8, OptionUtf8.view()},
    {Row::OptionCheck, OptionCheck.view()},
    {Row::OptionStrict, OptionStrict.view()},
    {Row::OptionSync, OptionSync.view()},
    {Row::CodePagesHeading, CodePagesHeading.view()},
    {Row::CodePageExamples, CodePageExamples.view()},
    {Row::OptionCsv, OptionCsv.view()},
    {Row::OptionLike, OptionLike.view()},
    {Row::OptionBom, OptionBom.view()},
    {Row::OptionForce, OptionForce.view()},
    {Row::OptionStdout, OptionStdout.view()},
    {Row::OptionLabel, OptionLabel.view()},
    {Row::OptionInfo, OptionInfo.view()},
    {Row::OptionJson, OptionJson.view()},
    {Row::OutputHoldsNewer, OutputHoldsNewer.view()},
};

// The entries do not follow the order of the constants above, so look for one by its key. The keys
// OutputIsInput, OutputWrittenBefore and OutputIsStandardOutput take the constants ending in
// Detail; for the last two, the constant without that ending also exists and would compile here,
// but it holds the full error row.
constexpr CatalogDetail Details[] = {
    {Detail::TooManyFields, TooManyFields.view()},
    {Detail::UnstorableByte, UnstorableByte.view()},
    {Detail::CellTooWide, CellTooWide.view()},
    {Detail::TooManyCells, TooManyCells.view()},
    {Detail::HeaderUnterminated, HeaderUnterminated.view()},
    {Detail::NoBreakSpace, NoBreakSpace.view()},
    {Detail::StandardInput, StandardInput.view()},
    {Detail::StandardOutput, StandardOutput.view()},
    {Detail::UnknownOption, UnknownOption.view()},
    {Detail::MissingOption, MissingOption.view()},
    {Detail::InputTooSmall, InputTooSmall.view()},
    {Detail::InputDirectory, InputDirectory.view()},
    {Detail::InputUnsigned, InputUnsigned.view()},
    {Detail::InputTerminal, InputTerminal.view()},
    {Detail::Version, Version.view()},
    {Detail::SeparatorDropped, SeparatorDropped.view()},
    {Detail::TextPastLastField, TextPastLastField.view()},
    {Detail::ControlInLine, ControlInLine.view()},
    {Detail::ByteOrderMark, ByteOrderMark.view()},
    {Detail::LooksLikeUtf8, LooksLikeUtf8.view()},
    {Detail::HeaderCutShort, HeaderCutShort.view()},
    {Detail::DataCutShort, DataCutShort.view()},
    {Detail::WarningsNotShown, WarningsNotShown.view()},
    {Detail::InvalidUtf8, InvalidUtf8.view()},
    {Detail::NotInCodePage, NotInCodePage.view()},
    {Detail::UnstorableCharacter, UnstorableCharacter.view()},
    {Detail::BytePlace, BytePlace.view()},
    {Detail::WarningLabel, WarningLabel.view()},
    {Detail::ControlInHeader, ControlInHeader.view()},
    {Detail::NoSuchFile, NoSuchFile.view()},
    {Detail::NoInputName, NoInputName.view()},
    {Detail::StandardInputHint, StandardInputHint.view()},
    {Detail::DatabaseGivenAsText, DatabaseGivenAsText.view()},
    {Detail::PatternGivenAsText, PatternGivenAsText.view()},
    {Detail::OutputTerminal, OutputTerminal.view()},
    {Detail::HelpUsage, HelpUsage.view()},
    {Detail::HelpSummary, HelpSummary.view()},
    {Detail::ProgramName, ProgramName.view()},
    {Detail::NoCharacter, NoCharacter.view()},
    {Detail::UnknownCodePage, UnknownCodePage.view()},
    {Detail::Region437, Region437.view()},
    {Detail::Region737, Region737.view()},
    {Detail::Region775, Region775.view()},
    {Detail::Region850, Region850.view()},
    {Detail::Region852, Region852.view()},
    {Detail::Region855, Region855.view()},
    {Detail::Region857, Region857.view()},
    {Detail::Region860, Region860.view()},
    {Detail::Region861, Region861.view()},
    {Detail::Region862, Region862.view()},
    {Detail::Region863, Region863.view()},
    {Detail::Region865, Region865.view()},
    {Detail::Region866, Region866.view()},
    {Detail::Region869, Region869.view()},
    {Detail::Region1125, Region1125.view()},
    {Detail::ValueTooWide, ValueTooWide.view()},
    {Detail::FieldBeyondHeader, FieldBeyondHeader.view()},
    {Detail::ControlInCsv, ControlInCsv.view()},
    {Detail::BarInName, BarInName.view()},
    {Detail::HeaderTooLong, HeaderTooLong.view()},
    {Detail::LineTooLong, LineTooLong.view()},
    {Detail::UnclosedQuote, UnclosedQuote.view()},
    {Detail::NoHeaderRow, NoHeaderRow.view()},
    {Detail::ValueTooLong, ValueTooLong.view()},
    {Detail::NameDiffers, NameDiffers.view()},
    {Detail::FieldCountDiffers, FieldCountDiffers.view()},
    {Detail::LikeTable, LikeTable.view()},
    {Detail::ValueMissing, ValueMissing.view()},
    {Detail::LikeNeedsCsv, LikeNeedsCsv.view()},
    {Detail::CodePageAsName, CodePageAsName.view()},
    {Detail::BomNeedsUtf8, BomNeedsUtf8.view()},
    {Detail::ControlEndsHeader, ControlEndsHeader.view()},
    {Detail::TextCannotHoldByte, TextCannotHoldByte.view()},
    {Detail::NoDirectionInFile, NoDirectionInFile.view()},
    {Detail::CodePageAsOption, CodePageAsOption.view()},
    {Detail::CameByName, CameByName.view()},
    {Detail::NewerOutput, NewerOutput.view()},
    {Detail::ChangedWhileRead, ChangedWhileRead.view()},
    {Detail::DirectoryNotSynced, DirectoryNotSynced.view()},
    {Detail::ScratchFile, ScratchFile.view()},
    {Detail::SeeManual, SeeManual.view()},
    {Detail::ErrorLabel, ErrorLabel.view()},
    {Detail::WindowsCodePageHint, WindowsCodePageHint.view()},
    {Detail::OutputIsInput, OutputIsInputDetail.view()},
    {Detail::OutputWrittenBefore, OutputWrittenBeforeDetail.view()},
    {Detail::OutputIsStandardOutput, OutputIsStandardOutputDetail.view()},
    {Detail::StdoutNeedsOneTable, StdoutNeedsOneTable.view()},
    {Detail::InfoNeedsTable, InfoNeedsTable.view()},
    {Detail::JsonNeedsTable, JsonNeedsTable.view()},
    {Detail::LabelNeedsStandardInput, LabelNeedsStandardInput.view()},
    {Detail::InfoDatabase, InfoDatabase.view()},
    {Detail::InfoPattern, InfoPattern.view()},
    {Detail::InfoEndMark, InfoEndMark.view()},
    {Detail::InfoHeaderEnd, InfoHeaderEnd.view()},
};

}  // namespace

// The caller gets a reference to one object that lives as long as the program, so it may be kept
// and must not be freed.
const MessageCatalog& russianCatalog() {
  // constexpr has keyedCatalog() evaluated during compilation, so nothing is built on the first
  // call and a catalog that cannot be a constant fails the build. static keeps the object alive
  // after the return; without it the reference would dangle.
  static constexpr MessageCatalog catalog = keyedCatalog(Rows, Details);
  return catalog;
}

}  // namespace tc
