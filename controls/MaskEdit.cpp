/*
 * InputMask turns a mask string into one Position per character of the edit text, and turns
 * typing, erasing and pasting into new text-and-caret pairs without a widget. TsMaskEdit is the
 * line edit that sends its keys, input-method commits, cut, paste, middle-button paste and context
 * menu through those functions and writes each result back with ApplyEdit. Text and SetText
 * convert between the stored value and the laid-out edit text. Focus events run the enter and exit
 * handlers only when the focus moves within the window. ShowInvalidEntry queues an error dialog
 * that gives the focus back afterwards.
 */
#include "MaskEdit.h"

#include "App.Global.h"
#include "OyCustomDialogsU.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>

// ---------------------------------------------------------------------------------------
// InputMask

InputMask InputMask::Parse(const QString &mask, QChar dateSeparator, QChar timeSeparator)
{
    InputMask result;
    result.m_source = mask;
    if (mask.isEmpty())
        return result;

    // The last two fields, when present, follow unescaped semicolons.
    QList<qsizetype> semicolons;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        if (mask[i] == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (mask[i] == QLatin1Char(';'))
            semicolons.append(i);
    }
    QString layout = mask;
    if (semicolons.size() >= 2) {
        const qsizetype first = semicolons[semicolons.size() - 2];
        const qsizetype second = semicolons.last();
        layout = mask.left(first);
        // Any middle field other than "0" after trimming keeps the literals, an empty field
        // included.
        result.m_saveLiterals = mask.mid(first + 1, second - first - 1).trimmed() != QLatin1String("0");
        // A mask that ends right after the second semicolon keeps the default blank '_'.
        if (second + 1 < mask.size())
            result.m_blank = mask[second + 1];
    } else if (semicolons.size() == 1) {
        layout = mask.left(semicolons.last());
        result.m_saveLiterals = mask.mid(semicolons.last() + 1).trimmed() != QLatin1String("0");
    }

    for (qsizetype i = 0; i < layout.size(); ++i) {
        const QChar c = layout[i];
        Position position;
        switch (c.unicode()) {
        // The case markers add no position, so they do not count in Length.
        case '!':
        case '>':
        case '<':
            continue;
        case '\\':
            // A backslash at the very end adds nothing.
            if (++i >= layout.size())
                continue;
            position.literal = layout[i];
            break;
        case '0':
            position.kind = Kind::Digit;
            position.required = true;
            break;
        case '9':
            position.kind = Kind::Digit;
            break;
        case '#':
            position.kind = Kind::DigitOrSign;
            break;
        case 'L':
        case 'l':
            position.kind = Kind::Letter;
            position.required = c == QLatin1Char('L');
            break;
        case 'A':
        case 'a':
            position.kind = Kind::LetterOrDigit;
            position.required = c == QLatin1Char('A');
            break;
        case 'C':
        case 'c':
            position.kind = Kind::AnyChar;
            position.required = c == QLatin1Char('C');
            break;
        case '/':
            position.literal = dateSeparator;
            break;
        case ':':
            position.literal = timeSeparator;
            break;
        // The underscore is a literal space, not the blank character.
        case '_':
            position.literal = QLatin1Char(' ');
            break;
        default:
            position.literal = c;
        }
        // For example "!99/99/9999" gives 10 positions: digits at 0, 1, 3, 4 and 6 to 9, and the
        // date separator at 2 and 5.
        result.m_positions.push_back(position);
    }
    return result;
}

bool InputMask::IsInput(int pos) const
{
    return pos >= 0 && pos < Length() && m_positions[pos].kind != Kind::Literal;
}

bool InputMask::Accepts(int pos, QChar c) const
{
    if (!IsInput(pos))
        return false;
    const Position &position = m_positions[pos];
    // A space or the blank character means "nothing here", which only positions that are not
    // required allow; "0", "L", "A" and "C" refuse it.
    if (c == QLatin1Char(' ') || c == m_blank)
        return !position.required;
    switch (position.kind) {
    case Kind::Digit:
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    case Kind::DigitOrSign:
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('-');
    case Kind::Letter:
        return c.isLetter();
    case Kind::LetterOrDigit:
        return c.isLetterOrNumber();
    case Kind::AnyChar:
        return c.isPrint();
    case Kind::Literal:
        break;
    }
    return false;
}

QString InputMask::EmptyText() const
{
    QString text;
    text.reserve(Length());
    for (const Position &position : m_positions)
        text += position.kind == Kind::Literal ? position.literal : m_blank;
    return text;
}

QString InputMask::Layout(const QString &text) const
{
    if (IsEmpty())
        return text;
    QString result = EmptyText();
    // Text longer than the mask is cut at Length, and shorter text leaves the rest blank. A
    // character that does not fit its own position becomes blank there and is not moved on:
    // "1a:45" under "99:99" gives "1_:45".
    for (int pos = 0; pos < Length() && pos < text.size(); ++pos) {
        if (IsInput(pos) && text[pos] != QLatin1Char(' ') && text[pos] != m_blank && Accepts(pos, text[pos]))
            result[pos] = text[pos];
    }
    return result;
}

QString InputMask::Text(const QString &editText) const
{
    if (IsEmpty())
        return editText;
    QString result;
    for (int pos = 0; pos < Length(); ++pos) {
        const QChar c = pos < editText.size() ? editText[pos] : m_blank;
        if (IsInput(pos))
            result += c == m_blank ? QLatin1Char(' ') : c;
        else if (m_saveLiterals)
            result += m_positions[pos].literal;
    }
    return result;
}

QString InputMask::BlankSelection(const QString &editText, int selectionStart, int selectionLength) const
{
    QString text = Layout(editText);
    // Only the input positions in the selection become blank; literals stay.
    for (int pos = selectionStart; pos < selectionStart + selectionLength && pos < Length(); ++pos) {
        if (IsInput(pos))
            text[pos] = m_blank;
    }
    return text;
}

InputMask::Edit InputMask::Type(const QString &editText, int cursor, int selectionStart, int selectionLength,
                                QChar c) const
{
    if (IsEmpty())
        return Edit{editText, cursor};
    // The text is laid out first, so that the write at pos below always falls inside it.
    Edit edit{Layout(editText), cursor};
    if (selectionLength > 0) {
        edit.text = BlankSelection(editText, selectionStart, selectionLength);
        edit.cursor = selectionStart;
    }
    int pos = edit.cursor;
    // Typing the literal that stands between the caret and the next input position jumps past it:
    // ":" with the caret at 2 of "12:__" puts the caret at 3.
    while (pos < Length() && !IsInput(pos)) {
        if (m_positions[pos].literal == c)
            return Edit{edit.text, pos + 1};
        ++pos;
    }
    // A character that its position refuses is not tried at later positions; the edit comes back
    // with only the selection blanked.
    if (pos >= Length() || !Accepts(pos, c))
        return edit;
    // A typed space is stored as the blank character, so Text turns it back into a space.
    edit.text[pos] = c == QLatin1Char(' ') ? m_blank : c;
    ++pos;
    // The caret also skips the literals that follow, so after typing at position 1 of "99:99" it
    // stands at 3.
    while (pos < Length() && !IsInput(pos))
        ++pos;
    edit.cursor = pos;
    return edit;
}

InputMask::Edit InputMask::Erase(const QString &editText, int cursor, int selectionStart, int selectionLength,
                                 bool backward) const
{
    if (IsEmpty())
        return Edit{editText, cursor};
    if (selectionLength > 0)
        return Edit{BlankSelection(editText, selectionStart, selectionLength), selectionStart};
    Edit edit{editText, cursor};
    // Backspace starts at the character before the caret and Delete at the one under it, each
    // skipping literals in its own direction. Backspace at 3 of "12:45" blanks position 1 and puts
    // the caret at 1.
    int pos = backward ? cursor - 1 : cursor;
    while (pos >= 0 && pos < Length() && !IsInput(pos))
        pos += backward ? -1 : 1;
    if (pos < 0 || pos >= Length())
        return edit;
    edit.text = Layout(edit.text);
    edit.text[pos] = m_blank;
    if (backward)
        edit.cursor = pos;
    return edit;
}

InputMask::Edit InputMask::Insert(const QString &editText, int cursor, int selectionStart, int selectionLength,
                                  const QString &text) const
{
    // This does no empty-mask check of its own; with an empty mask every Type call returns its
    // input unchanged, so nothing is inserted.
    Edit edit{editText, cursor};
    if (selectionLength > 0) {
        edit.text = BlankSelection(editText, selectionStart, selectionLength);
        edit.cursor = selectionStart;
    }
    for (const QChar c : text) {
        // The selection was blanked once above, so each character is typed with none. A refused
        // character leaves the edit as it was, and the next character is tried at the same caret.
        const Edit next = Type(edit.text, edit.cursor, 0, 0, c);
        if (next.text != edit.text || next.cursor != edit.cursor)
            edit = next;
    }
    return edit;
}

// ---------------------------------------------------------------------------------------
// TsMaskEdit

TsMaskEdit::TsMaskEdit(QWidget *parent) : QLineEdit(parent)
{
    // textChanged fires for changes by the program and by the user, so Change runs for both.
    connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
}

void TsMaskEdit::SetEditMask(const QString &mask, QChar dateSeparator, QChar timeSeparator)
{
    // The value is read under the old mask, so that it can be laid out again under the new one.
    const QString value = Text();
    m_mask = InputMask::Parse(mask, dateSeparator, timeSeparator);
    MaskChanged();
    // Dropped text would bypass the mask's rules.
    setAcceptDrops(m_mask.IsEmpty());
    if (m_mask.IsEmpty()) {
        // 32767 is the line edit's usual limit, restored when the mask is removed.
        setMaxLength(32767);
        return;
    }
    // The limit equals the position count, so the edit text cannot grow past the layout.
    setMaxLength(m_mask.Length());
    SetText(value);
}

void TsMaskEdit::MaskChanged() {}

QString TsMaskEdit::Text() const
{
    return m_mask.IsEmpty() ? text() : m_mask.Text(text());
}

void TsMaskEdit::SetText(const QString &text)
{
    if (m_mask.IsEmpty()) {
        setText(text);
        return;
    }
    const QString layout = m_mask.Layout(text);
    // Returning early for an unchanged layout avoids a textChanged and leaves the caret where it
    // is.
    if (layout == QLineEdit::text())
        return;
    // Typing goes on from the first position, not from behind the last one.
    setText(layout);
    setCursorPosition(0);
}

void TsMaskEdit::Change()
{
    if (m_onChange)
        m_onChange(this);
}

void TsMaskEdit::DoEnter()
{
    if (m_onEnter)
        m_onEnter(this);
}

void TsMaskEdit::DoExit()
{
    if (m_onExit)
        m_onExit(this);
}

int TsMaskEdit::SelectionLength() const
{
    return hasSelectedText() ? int(selectedText().size()) : 0;
}

void TsMaskEdit::ApplyEdit(const InputMask::Edit &edit)
{
    if (edit.text != text())
        setText(edit.text);
    // setText moves the caret to the end and clears the modified flag, so both are set again
    // afterwards.
    setCursorPosition(edit.cursor);
    setModified(true);
}

void TsMaskEdit::TypeText(const QString &typed)
{
    ApplyEdit(m_mask.Insert(text(), cursorPosition(), selectionStart(), SelectionLength(), typed));
}

void TsMaskEdit::PasteFromClipboard()
{
    if (isReadOnly())
        return;
    if (m_mask.IsEmpty()) {
        paste();
        return;
    }
    // Clipboard text goes through Insert, so characters that fit nowhere are dropped.
    TypeText(QGuiApplication::clipboard()->text());
}

void TsMaskEdit::CutToClipboard()
{
    if (isReadOnly() || !hasSelectedText())
        return;
    if (m_mask.IsEmpty()) {
        cut();
        return;
    }
    QGuiApplication::clipboard()->setText(selectedText());
    // With a selection, Erase blanks its input positions and puts the caret at its start; literals
    // stay.
    ApplyEdit(m_mask.Erase(text(), cursorPosition(), selectionStart(), SelectionLength(), true));
}

void TsMaskEdit::keyPressEvent(QKeyEvent *event)
{
    // Paste is checked before the mask, so that it goes through the virtual PasteFromClipboard
    // with or without a mask.
    if (event == QKeySequence::Paste && !isReadOnly()) {
        PasteFromClipboard();
        return;
    }
    if (m_mask.IsEmpty() || isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // With a mask the text keeps its layout: every key that would change it is
    // handled here, the rest (moving, selecting, copying) by the line edit.
    if (event == QKeySequence::Cut) {
        CutToClipboard();
        return;
    }
    // These would change the text outside the mask's rules, so they are swallowed.
    if (event == QKeySequence::Undo || event == QKeySequence::Redo || event == QKeySequence::DeleteEndOfWord
        || event == QKeySequence::DeleteStartOfWord || event == QKeySequence::DeleteEndOfLine
        || event == QKeySequence::DeleteCompleteLine) {
        return;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        ApplyEdit(m_mask.Erase(text(), cursorPosition(), selectionStart(), SelectionLength(),
                               event->key() == Qt::Key_Backspace));
        return;
    default:
        break;
    }
    const QString typed = event->text();
    // Shift still types, so capitals and shifted symbols go in. Chords with Ctrl, Alt or Meta go
    // on to the line edit as commands.
    const Qt::KeyboardModifiers commands = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!typed.isEmpty() && !commands && typed.front().isPrint()) {
        TypeText(typed);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TsMaskEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (m_mask.IsEmpty() || isReadOnly()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // Only committed text is typed; the composition shown while an input method is working is
    // ignored in masked mode.
    if (!event->commitString().isEmpty())
        TypeText(event->commitString());
    event->accept();
}

void TsMaskEdit::ShowInvalidEntry(const QString &what, const QString &text)
{
    const QString message = TranslateText(what) + QStringLiteral(": ") + text;
    // The message is built now, at the time of the call. The queued call has the edit as its
    // context, so it is dropped if the edit is destroyed first.
    QMetaObject::invokeMethod(this, [this, message] { ShowInvalidEntryNow(message); }, Qt::QueuedConnection);
}

void TsMaskEdit::ShowInvalidEntryNow(const QString &message)
{
    // While the dialog's own event loop runs, another request finds the flag set and is dropped;
    // the rollback clears the flag when this method returns.
    if (m_showingInvalidEntry)
        return;
    const QScopedValueRollback showing(m_showingInvalidEntry, true);
    const QString caption = QGuiApplication::applicationDisplayName() + QStringLiteral(" - ")
                            + TranslateText(QStringLiteral("Hata"));
    const std::unique_ptr<TMessageForm> form =
        CreateCustomMessageForm(QMessageBox::Critical, caption, message, {TranslateText(QStringLiteral("Tamam"))},
                                {QDialog::Accepted}, QDialog::Accepted);
    // Over the edit's own form, which gets the focus back for the edit afterwards.
    form->setParent(window(), form->windowFlags());
    form->exec();
    // The focus comes back only if the edit can still take it once the dialog has closed.
    if (isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus) {
        window()->activateWindow();
        setFocus(Qt::OtherFocusReason);
    }
}

bool TsMaskEdit::FocusMovesWithinWindow(const QFocusEvent *event)
{
    // Changes caused by the whole window gaining or losing activation, or by a pop-up, do not
    // count as entering or leaving.
    return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

void TsMaskEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // The line edit selects the whole text on Tab and Backtab entry; without AutoSelect that
    // selection is dropped again.
    if (!m_autoSelect && (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason))
        deselect();
    if (FocusMovesWithinWindow(event))
        DoEnter();
}

void TsMaskEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (FocusMovesWithinWindow(event))
        DoExit();
}

void TsMaskEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // The line edit's own menu would edit the text past the mask and past our paste.
    QMenu menu(this);
    const bool editable = !isReadOnly();
    menu.addAction(TranslateText(QStringLiteral("Kes")), this, &TsMaskEdit::CutToClipboard)
        ->setEnabled(editable && hasSelectedText());
    menu.addAction(TranslateText(QStringLiteral("Kopyala")), this, &QLineEdit::copy)
        ->setEnabled(hasSelectedText() && echoMode() == Normal);
    menu.addAction(TranslateText(QStringLiteral("Yapıştır")), this, &TsMaskEdit::PasteFromClipboard)
        ->setEnabled(editable && !QGuiApplication::clipboard()->text().isEmpty());
    menu.addSeparator();
    menu.addAction(TranslateText(QStringLiteral("Tümünü Seç")), this, &QLineEdit::selectAll)
        ->setEnabled(!text().isEmpty());
    // exec blocks until the menu closes, so the menu on the stack outlives its use.
    menu.exec(event->globalPos());
}

void TsMaskEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle button pastes the desktop's selection; with a mask it goes through the
    // mask's rules like any paste.
    if (event->button() == Qt::MiddleButton && !m_mask.IsEmpty()) {
        if (!isReadOnly() && QGuiApplication::clipboard()->supportsSelection()) {
            // The caret moves to the click point first, so that the selection's text is typed
            // there.
            setCursorPosition(cursorPositionAt(event->position().toPoint()));
            TypeText(QGuiApplication::clipboard()->text(QClipboard::Selection));
        }
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}
