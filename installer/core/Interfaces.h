#pragma once

#include <QString>

class QObject;
class QWidget;

/// The translation interface that the language-file translator implements. One
/// translator is the process-wide one (see SetGlobalTranslator).
class ITranslate
{
public:
    virtual ~ITranslate() = default;

    /// Sets the language file to translate from; answers the translator itself.
    virtual ITranslate *SetTransleteFile(const QString &fileName) = 0;
    /// Puts a form's untranslated texts back; answers the translator itself.
    virtual ITranslate *ToOrginal(QWidget *form) = 0;
    /// Translates every text of a control and its descendants; answers the translator.
    virtual ITranslate *Translate(QWidget *control, bool backupOriginal) = 0;
    /// The translation of one text, given plain or with its line-break and apostrophe
    /// codings; answers the text as the user reads it.
    virtual QString Translate(const QString &text) = 0;
    /// The translator object itself.
    virtual QObject *GetObject() = 0;
};

/// The process-wide translator: the first one registered, until it unregisters.
ITranslate *GlobalTranslator();

/// Registers translator as the process-wide one when none is set; answers whether
/// it became the process-wide translator.
bool SetGlobalTranslator(ITranslate *translator);

/// Clears the process-wide reference when it is translator.
void ClearGlobalTranslator(ITranslate *translator);
