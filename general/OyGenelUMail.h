// Members of TOyGenelCmp: mail and SMS (OyGenelUMail.cpp).
// OyGenelU.h reads this file inside the class body: include OyGenelU.h, never this
// file on its own.

    /// Sends one mail by SMTP: a multipart/mixed message holding related and
    /// alternative containers with the text (an HTML Mesaj also gets a plain part),
    /// the attachments as base64 parts. With SSL the server must take STARTTLS, its
    /// certificate is verified (system store or HttpClient::CaBundle) and the login is
    /// sent; without it the exchange stays plain and sends no login. Alici holds
    /// addresses separated by ";" or ",". Empty text on success, else the translated
    /// "Hata", " : ", the time and the reason.
    Q_INVOKABLE QString OtmMailGonder(const QString &MailSunucu, const QString &GoruntuAdi, const QString &MailAdresi,
                                      const QString &KullaniciAdi, const QString &KullaniciPwd, const QString &Alici,
                                      const QString &Konu, const QString &Mesaj, int Port, bool SSL,
                                      const QStringList &AAttachments = QStringList());
    /// Sends one SMS through the sender in SMSAppFolder ("smsserver", or a Windows
    /// "smsserver.exe" through the process layer): writes the request to "SMS/" (code
    /// page 1254), starts the sender and waits for it (12 s, then it is killed), then
    /// reads its markers. Empty text on success, else the reason. Throws
    /// std::system_error when the request cannot be written.
    Q_INVOKABLE QString OtomatikSMSGonder(const QString &SMSAppFolder, const QString &Alici, const QString &Mesaj);
    /// "90-5xx-xxxxxxx" under the Turkish interface (the digits elsewhere), or
    /// "????????????" for a number that is none.
    Q_INVOKABLE QString CepTelKontrol(const QString &CepTel) const;
    /// The digits without one leading "0", aUlkeKodu in front; a blank input unchanged.
    Q_INVOKABLE static QString CepTelKontrolInt(const QString &aCepTel, const QString &aUlkeKodu);
    /// The text made safe for the SMS sender: plain letters, no quotes or brackets,
    /// every "&" as "&#38;".
    Q_INVOKABLE static QString CepTelHarfDuzelt(const QString &AStr);
    /// Whether "smsayar.txt" in the program folder allows long messages.
    Q_INVOKABLE bool UzunSmsAktif() const;
    /// "216 karakter 2 SMS" with long messages, else "-56/160".
    Q_INVOKABLE QString SmsMemoLabelCaption(const QString &SmsMesaji, bool IzinLinkiGonder) const;
    /// Whether every address of the ";"-separated list is acceptable.
    Q_INVOKABLE static bool ValidateEMail(const QString &aMail);
    /// The template with each placeholder (opening marker, TABLE.FIELD, closing marker)
    /// replaced by the display text of the field in the dataset paired with TABLE (names
    /// compared without case). A missing field gives empty text, a missing table removes
    /// the placeholder; with Strict both throw std::runtime_error. An opening marker
    /// without a closing one is dropped. Inserted values are never searched again.
    QString MakeMailSMSSablon(const QString &Sablon, const QStringList &TableNames,
                              const QList<platform::TDataSet *> &DataSets, bool Strict, QChar OpenMarker,
                              QChar CloseMarker) const;
    /// Opens "mailto:" + Adress in the desktop's mail program; whether it was handed over.
    Q_INVOKABLE static bool MailTo(const QString &Adress);
