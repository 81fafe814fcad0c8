#pragma once

#include <string>

namespace vzr {

struct LibraryContext;

/// The menu items of the library window. Each acts on the selected material
/// (LIB_SEL) and does nothing while none is selected or the window is busy.
///
/// insmat (below 24 materials), delmat and cormat show the confirmation
/// window, not modal, with the prompt "Перед " + n + "  будет вставлен новый
/// материал. Продолжить?" titled "НОВЫЙ МАТЕРИАЛ", "Материал " + n + "  будет
/// удален. Продолжить?" titled "УДАЛЕНИЕ", or "Материал " + n + "  будет
/// корректирован. Продолжить?" titled "КОРРЕКЦИЯ" (n the selected name). An
/// insert shows empty name and density boxes and Z factor 1; a correction
/// shows the material's name, density and Z factor to be changed; a delete
/// shows no boxes.
void insmatChosen(LibraryContext& ctx);
void delmatChosen(LibraryContext& ctx);
void cormatChosen(LibraryContext& ctx);

/// Move up (from position 2..LIB_COUNT) and move down (from 1..LIB_COUNT - 1)
/// exchange the selected material with its neighbour in the library file:
/// the file is read field by field (pending events run after each), checked
/// (at most 1000 fields, in 34-field blocks, one for each row on display
/// with the same name), rewritten atomically with the two blocks exchanged, every field a quoted
/// text on its own line, and loaded again. The name cell of the former position turns white; the
/// selection follows the material. A file that fails the check or cannot be read or written is left
/// as it was and the operator is told why.
void moveupChosen(LibraryContext& ctx);
void movedownChosen(LibraryContext& ctx);

/// The boxes of the confirmation window.
enum class ConfirmationBox { Name, Density, Zfactor };

/// The operator typed `text` into a box of the confirmation window.
void confirmationTyped(LibraryContext& ctx, ConfirmationBox box, std::string text);

/// "Да" in the confirmation window, refused while the window is busy. An
/// insert or a correction first checks the boxes: a name without double
/// quotes, line breaks or characters the file's code page lacks, and a
/// density and a Z factor that are positive numbers; a box that fails keeps
/// the window open with a message. Then the library file is read and checked
/// as for a move, changed (a new 34-field block before the selected
/// material, which becomes the new one; the selected block removed, except
/// the last material of the library; the name, density and Z factor of the
/// selected block replaced), rewritten atomically and loaded again, and the
/// confirmation window closes. A file that fails is left as it was, the
/// operator is told why and the window closes.
void confirmationAccepted(LibraryContext& ctx);

/// "Нет", or the confirmation window closed: the command is dropped.
void confirmationDeclined(LibraryContext& ctx);

}  // namespace vzr
