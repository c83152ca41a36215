#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class TOyLangComboBox;

/// The base form of the maker's forms. It carries a form state code and a form prefix
/// that the library reads and writes by property name, and hides its window caption
/// when the general-services component that shows it fits forms without a title bar.
class TOyFormBaseF : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString FormPrefix READ FormPrefix WRITE SetFormPrefix)
    Q_PROPERTY(qint16 FormDurumKodu READ FormDurumKodu WRITE SetFormDurumKodu)
    Q_PROPERTY(bool NesneOzellestirmeYuklendi MEMBER FNesneOzellestirmeYuklendi)

public:
    /// The display mode, read from OyGenelB's property "FormGosterimTipi", that hides
    /// the caption: fit into the main form without title-bar buttons.
    static constexpr int kFitWithoutCaption = 1;
    static constexpr const char *kFitWithoutCaptionName = "ofgtSigdirBaslikGizle";

    explicit TOyFormBaseF(QWidget *parent = nullptr);

    /// The general-services component that shows this form as an MDI child (set by it).
    QPointer<QObject> OyGenelB;
    /// Whether the form has been loaded by the form display.
    bool OyFormLoaded = false;
    /// Whether the form's object customisation has been loaded.
    bool FNesneOzellestirmeYuklendi = false;

    QString FormPrefix() const { return m_formPrefix; }
    /// Stores the prefix and always calls PrefixChange.
    void SetFormPrefix(const QString &prefix);
    qint16 FormDurumKodu() const { return m_formDurumKodu; }
    /// Stores a different code and calls DurumKoduChange; the same code changes nothing.
    void SetFormDurumKodu(qint16 code);

    /// The sort combo "ComboSIRA1": inside the sort frame "FR_FilterSort1" when the form
    /// has one, else anywhere on the form; null when there is none.
    Q_INVOKABLE TOyLangComboBox *GetComboSIRA() const;

    /// Whether the caption is hidden: OyGenelB is set and its FormGosterimTipi is the
    /// fit-without-caption mode.
    bool HidesCaption() const;

    void setVisible(bool visible) override;

protected:
    /// The form state code changed; for descendants.
    virtual void DurumKoduChange() {}
    /// The form prefix was set; for descendants.
    virtual void PrefixChange() {}

private:
    void ApplyCaptionStyle();

    QString m_formPrefix;
    qint16 m_formDurumKodu = 0;
};
