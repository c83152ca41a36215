/*
 * A numeric edit with a drop-down calculator. CalcEngine keeps a display text written with the
 * locale's decimal separator, an accumulator and a pending operator, and folds each operator key
 * into the accumulator from left to right. NumberTextValidator keeps the edit's text a plain
 * signed decimal, rewriting other forms the locale can read. keyPressEvent drops printable keys
 * that cannot be part of a number, and DoExit refuses to leave on text that cannot be read.
 * PopupWindow builds the calculator once with one engine shared by its buttons, resets that engine
 * from the edit's value at each showing, and on OK writes the result back through SetValue.
 */
#include "CalcEdit.h"

#include "NumberText.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QValidator>

#include <algorithm>
#include <cmath>

void CalcEngine::Reset(double value)
{
    // Keeps 15 significant digits and swaps QString::number's "." for the locale's point; with a
    // "," point, 1234.5 shows as "1234,5". m_fresh makes the next digit replace the display.
    m_display = QString::number(value, 'g', 15).replace(u'.', m_point);
    m_accumulator = 0;
    m_operator = QChar();
    m_fresh = true;
}

double CalcEngine::Value() const
{
    QString t = m_display;
    t.replace(m_point, u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Undoes Reset's swap before parsing: "1,5" gives 1.5. Unreadable or infinite text gives 0.
    return ok && std::isfinite(v) ? v : 0;
}

void CalcEngine::Apply()
{
    const double v = Value();
    // There is no precedence: 2 + 3 * 4 = gives 20. Pressing an operator twice applies the shown
    // result to itself, so 5 + + gives 10.
    if (m_operator == u'+')
        m_accumulator += v;
    else if (m_operator == u'-')
        m_accumulator -= v;
    else if (m_operator == u'*')
        m_accumulator *= v;
    else if (m_operator == u'/')
        m_accumulator = v == 0 ? 0 : m_accumulator / v; // a division by zero gives 0, never inf
    else
        m_accumulator = v;
}

void CalcEngine::Press(QChar key)
{
    if (key.isDigit()) {
        // After an operator or Reset, a digit starts a new number, and a lone "0" is replaced, so
        // no leading zero appears.
        if (m_fresh || m_display == QStringLiteral("0"))
            m_display.clear();
        m_display += key;
        m_fresh = false;
    } else if (key == m_point) {
        // A point typed first gives "0,", and a second point is ignored.
        if (m_fresh)
            m_display = QStringLiteral("0");
        if (!m_display.contains(m_point))
            m_display += m_point;
        m_fresh = false;
    } else if (key == u'+' || key == u'-' || key == u'*' || key == u'/' || key == u'=') {
        Apply();
        // With no operator pending, the next Apply simply takes the shown number as the
        // accumulator.
        m_operator = key == u'=' ? QChar() : key;
        m_display = QString::number(m_accumulator, 'g', 15).replace(u'.', m_point);
        m_fresh = true;
    } else if (key == u'C' || key == u'c') {
        Reset(0);
    } else if (key == u'\b') {
        m_display.chop(1);
        // Backspace also edits a shown result. A lone "-" or an empty display becomes "0".
        if (m_display.isEmpty() || m_display == QStringLiteral("-"))
            m_display = QStringLiteral("0");
    }
}

namespace {

// What the edit may hold: an optional "-" first, digits and at most one decimal
// separator. A number written otherwise that the locale reads (pasted grouped, or with
// the "." of program texts) is taken in that form.
class NumberTextValidator : public QValidator
{
public:
    explicit NumberTextValidator(TJvCalcEdit *edit) : QValidator(edit), m_edit(edit) {}

    State validate(QString &input, int &pos) const override
    {
        const platform::TFormatSettings settings = platform::FormatSettingsOf(m_edit->Locale());
        // Holds also accepts "", "-" and a lone separator, so a number can be typed from scratch.
        // Nothing returns Intermediate, so a keystroke that leaves text the locale cannot read is
        // refused.
        if (Holds(input, settings.DecimalSeparator))
            return Acceptable;
        double value = 0;
        if (!platform::TryStrToFloat(input, value, settings))
            return Invalid;
        QString plain = platform::PlainNumberText(input, settings);
        plain.replace(u'.', settings.DecimalSeparator);
        if (!Holds(plain, settings.DecimalSeparator))
            return Invalid;
        input = plain;
        // The rewritten text may be shorter, so the cursor is clamped to its end.
        pos = std::min<int>(pos, int(plain.size()));
        return Acceptable;
    }

private:
    static bool Holds(const QString &text, QChar point)
    {
        // The separator is escaped because "." is a pattern metacharacter.
        const QRegularExpression pattern(QStringLiteral("^-?[0-9]*(%1[0-9]*)?$")
                                             .arg(QRegularExpression::escape(QString(point))));
        return pattern.match(text).hasMatch();
    }

    const TJvCalcEdit *m_edit;
};

} // namespace

TJvCalcEdit::TJvCalcEdit(QWidget *parent)
    : TsCustomComboEdit(parent)
{
    setAlignment(Qt::AlignRight);
    setValidator(new NumberTextValidator(this));
}

TJvCalcEdit::~TJvCalcEdit() = default;

double TJvCalcEdit::Value() const
{
    double v = 0;
    return platform::TryStrToFloat(Text(), v, platform::FormatSettingsOf(m_locale)) ? v : 0;
}

void TJvCalcEdit::SetValue(double value)
{
    // A negative m_decimals means up to 15 significant digits. Group separators are removed so the
    // text passes the validator: "1.234,50" becomes "1234,50".
    const QString text = m_decimals < 0 ? m_locale.toString(value, 'g', 15) : m_locale.toString(value, 'f', m_decimals);
    SetText(QString(text).remove(m_locale.groupSeparator()));
}

void TJvCalcEdit::keyPressEvent(QKeyEvent *event)
{
    // Only what a number is written with: digits, the decimal separator and a sign.
    const QString t = event->text();
    // Only single printable keys without Ctrl are filtered, so navigation, Backspace and shortcuts
    // pass, and pasted text is left to the validator.
    if (t.size() == 1 && t[0].isPrint() && !(event->modifiers() & Qt::ControlModifier)) {
        const QChar c = t[0];
        if (!c.isDigit() && c != m_locale.decimalPoint().front() && c != u'-')
            return;
    }
    TsCustomComboEdit::keyPressEvent(event);
}

void TJvCalcEdit::DoExit()
{
    const QString text = Text().trimmed();
    double value = 0;
    // Empty text may be left. Unreadable text shows the message, and the base DoExit is skipped.
    if (!text.isEmpty() && !platform::TryStrToFloat(text, value, platform::FormatSettingsOf(m_locale))) {
        ShowInvalidEntry(QStringLiteral("Geçersiz sayı"), text);
        return;
    }
    TsCustomComboEdit::DoExit();
}

QWidget *TJvCalcEdit::PopupWindow()
{
    if (m_popup)
        return m_popup;
    auto *popup = new QWidget(this, Qt::Popup);
    auto *grid = new QGridLayout(popup);
    auto *display = new QLineEdit(popup);
    display->setReadOnly(true);
    display->setAlignment(Qt::AlignRight);
    grid->addWidget(display, 0, 0, 1, 4);
    // One engine is shared by the keys, OK and the starter; each holds the shared pointer.
    auto engine = std::make_shared<CalcEngine>(m_locale.decimalPoint().front());
    const QString keys = QStringLiteral("789/456*123-0") + m_locale.decimalPoint().front() + QStringLiteral("=+");
    for (int i = 0; i < keys.size(); ++i) {
        auto *b = new QPushButton(QString(keys[i]), popup);
        b->setFocusPolicy(Qt::NoFocus);
        b->setObjectName(QStringLiteral("calcKey") + QString::number(i));
        // Sixteen keys fill rows 1 to 4 four per row: i = 7, the "*", lands at row 2, column 3.
        grid->addWidget(b, 1 + i / 4, i % 4);
        const QChar key = keys[i];
        connect(b, &QPushButton::clicked, popup, [engine, display, key] {
            engine->Press(key);
            display->setText(engine->Display());
        });
    }
    auto *clear = new QPushButton(QStringLiteral("C"), popup);
    auto *ok = new QPushButton(QStringLiteral("OK"), popup);
    ok->setObjectName(QStringLiteral("calcOk"));
    grid->addWidget(clear, 5, 0, 1, 2);
    grid->addWidget(ok, 5, 2, 1, 2);
    connect(clear, &QPushButton::clicked, popup, [engine, display] {
        engine->Press(u'C');
        display->setText(engine->Display());
    });
    connect(ok, &QPushButton::clicked, this, [this, engine] {
        // Pressing "=" finishes a pending operation, so "12 + 3" then OK writes 15.
        engine->Press(u'=');
        SetValue(engine->Value());
        CloseUp();
    });
    m_popup = popup;
    // Each opening starts from the edit's value.
    struct Starter : QObject
    {
        TJvCalcEdit *edit;
        std::shared_ptr<CalcEngine> engine;
        QLineEdit *display;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Show) {
                // The engine is reset at every showing, which drops a calculation left from an
                // earlier opening.
                engine->Reset(edit->Value());
                display->setText(engine->Display());
            }
            return false;
        }
    };
    auto *starter = new Starter;
    // The starter is parented to the popup, so it is deleted with it.
    starter->setParent(popup);
    starter->edit = this;
    starter->engine = engine;
    starter->display = display;
    popup->installEventFilter(starter);
    return popup;
}
