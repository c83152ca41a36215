#pragma once

#include <QLineEdit>
#include <QString>

#include <functional>
#include <vector>

class QFocusEvent;

/// An edit mask in the family's notation, "mask;saveLiterals;blank", for instance
/// "!99/99/9999;1; " or "!99:99;1;_", and how typed keys change a text laid out by it.
/// The edit's text always has one character per mask position: literals where the
/// mask has literals, and in every input position either the character typed there or
/// the blank character. Without a widget, so that the editing rules can be driven
/// directly.
///
/// Mask characters: "0" digit (required), "9" digit or blank, "#" digit, sign or blank,
/// "L"/"l" letter, "A"/"a" letter or digit, "C"/"c" any character (capital: required),
/// "/" the date separator, ":" the time separator, "_" a literal blank, "\" takes the
/// next character literally, "!" is accepted and changes nothing here; every other
/// character is a literal.
class InputMask
{
public:
    /// One edit of the text: the new text and where the caret stands.
    struct Edit
    {
        QString text;
        int cursor = 0;
    };

    /// The empty mask: no layout, any text.
    InputMask() = default;

    /// Reads mask; "/" and ":" stand for the given separators. An empty mask gives the
    /// empty mask.
    static InputMask Parse(const QString &mask, QChar dateSeparator = QLatin1Char('/'),
                           QChar timeSeparator = QLatin1Char(':'));

    bool IsEmpty() const { return m_positions.empty(); }
    /// The mask as given to Parse.
    QString Source() const { return m_source; }
    /// The character shown in input positions that hold nothing.
    QChar BlankChar() const { return m_blank; }
    /// Whether Text() keeps the literals (the mask's middle field is not "0").
    bool SavesLiterals() const { return m_saveLiterals; }
    int Length() const { return int(m_positions.size()); }

    /// Whether pos is an input position (not a literal).
    bool IsInput(int pos) const;
    /// Whether c may stand at pos; a blank may stand in every position that is not
    /// required.
    bool Accepts(int pos, QChar c) const;

    /// The edit text of an empty entry: literals and blank characters.
    QString EmptyText() const;

    /// text laid out by the mask position by position: an input position takes the
    /// character at the same position when it fits, else the blank character; literal
    /// positions always hold their literal.
    QString Layout(const QString &text) const;

    /// The value of an edit text: blank characters in input positions become blanks
    /// (" "), and the literals are dropped when the mask does not save them.
    QString Text(const QString &editText) const;

    /// c typed with the caret at cursor (replacing the selection when selectionLength is
    /// not 0): the first input position from the caret takes it and the caret moves past
    /// it and past the literals that follow. Typing the literal that stands at the caret
    /// only moves the caret past it. A character that fits nowhere changes nothing.
    Edit Type(const QString &editText, int cursor, int selectionStart, int selectionLength, QChar c) const;

    /// Backspace (backward) or Delete: the selection, or else the input position before
    /// (Backspace) or from (Delete) the caret, becomes blank; Backspace moves the caret
    /// onto it.
    Edit Erase(const QString &editText, int cursor, int selectionStart, int selectionLength, bool backward) const;

    /// text pasted: typed character by character, the characters that fit nowhere left
    /// out.
    Edit Insert(const QString &editText, int cursor, int selectionStart, int selectionLength,
                const QString &text) const;

private:
    enum class Kind { Literal, Digit, DigitOrSign, Letter, LetterOrDigit, AnyChar };
    struct Position
    {
        Kind kind = Kind::Literal;
        bool required = false;
        QChar literal;
    };

    QString BlankSelection(const QString &editText, int selectionStart, int selectionLength) const;

    std::vector<Position> m_positions;
    QString m_source;
    QChar m_blank = QLatin1Char('_');
    bool m_saveLiterals = true;
};

/// The skinned masked edit: a line edit that, with an edit mask, keeps its text laid out
/// by the mask and edits it by the mask's rules; without one it is a plain line edit.
class TsMaskEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QString EditMask READ EditMask WRITE SetEditMask)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE SetAutoSelect)

public:
    using TNotifyEvent = std::function<void(QObject *Sender)>;

    explicit TsMaskEdit(QWidget *parent = nullptr);

    QString EditMask() const { return m_mask.Source(); }
    /// Sets the mask (empty: none) and lays the current text out by it; "/" and ":" in
    /// the mask stand for the given separators.
    void SetEditMask(const QString &mask, QChar dateSeparator = QLatin1Char('/'),
                     QChar timeSeparator = QLatin1Char(':'));
    const InputMask &Mask() const { return m_mask; }

    /// The value: with a mask, the edit text with blanks (" ") in the input positions
    /// that hold nothing; else the plain text.
    QString Text() const;
    /// Sets the value: with a mask, laid out by it (see InputMask::Layout), the caret
    /// at the start.
    void SetText(const QString &text);

    /// Whether entering the control with the keyboard selects the whole text.
    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool on) { m_autoSelect = on; }

    /// Runs after every change of the text, by the user or by the program.
    TNotifyEvent OnChange() const { return m_onChange; }
    void SetOnChange(TNotifyEvent handler) { m_onChange = std::move(handler); }
    /// Runs when the focus moves into the control from elsewhere in its window.
    TNotifyEvent OnEnter() const { return m_onEnter; }
    void SetOnEnter(TNotifyEvent handler) { m_onEnter = std::move(handler); }
    /// Runs when the focus leaves the control for another control of its window.
    TNotifyEvent OnExit() const { return m_onExit; }
    void SetOnExit(TNotifyEvent handler) { m_onExit = std::move(handler); }

    /// Pastes the clipboard's text at the caret (by the mask's rules when there is one).
    virtual void PasteFromClipboard();
    /// Copies the selection to the clipboard and blanks or removes it.
    void CutToClipboard();

protected:
    /// The mask changed: the base lays the text out by it again.
    virtual void MaskChanged();
    /// Runs after every change of the text; the base runs OnChange.
    virtual void Change();
    /// The focus came in from another control of the window; the base runs OnEnter.
    virtual void DoEnter();
    /// The focus left for another control of the window; the base runs OnExit.
    virtual void DoExit();

    /// Puts an edit into the control and marks the text as changed by the user.
    void ApplyEdit(const InputMask::Edit &edit);

    /// Whether a focus change moves between controls of the window, rather than the
    /// whole window losing or regaining the activation (a menu, a drop-down, another
    /// window, a message box).
    static bool FocusMovesWithinWindow(const QFocusEvent *event);
    /// The library's error dialog over the edit's form, saying that text, what was typed,
    /// is no value: what (translated), ": " and the text. Shown once the focus change
    /// under way has finished; the edit has the focus again afterwards. A leave told
    /// while the dialog is up (the focus bouncing as the form locks for a run) adds no
    /// second dialog.
    void ShowInvalidEntry(const QString &what, const QString &text);

    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void TypeText(const QString &text);
    void ShowInvalidEntryNow(const QString &message);
    int SelectionLength() const;

    InputMask m_mask;
    bool m_autoSelect = true;
    bool m_showingInvalidEntry = false;
    TNotifyEvent m_onChange;
    TNotifyEvent m_onEnter;
    TNotifyEvent m_onExit;
};
