// Members of TOyGenelCmp: the ERP server's web API (OyGenelUWebApi.cpp).
// OyGenelU.h reads this file inside the class body: include OyGenelU.h, never this
// file on its own.

    /// The transfer password the login answers; empty when the login failed.
    QString SDK_Login(platform::HttpClient &IdHttp);
    QString SDK_Logout(platform::HttpClient &IdHttp, const QString &ATrsfPass);
    QString SDK_FaturaKaydet(platform::HttpClient &IdHttp, const QString &ATrsfPass, const QString &AXML,
                             const QString &AAktifSirketKodu, const QString &AAktifCalismaYili);
    QString SDK_FaturaIptal(platform::HttpClient &IdHttp, const QString &ATrsfPass, const QString &AXML,
                            const QString &AAktifSirketKodu, const QString &AAktifCalismaYili);
    QString SDK_SiparisKaydet(platform::HttpClient &IdHttp, const QString &ATrsfPass, const QString &AXML,
                              const QString &AAktifSirketKodu, const QString &AAktifCalismaYili);
    QString SDK_StokKaydet(platform::HttpClient &IdHttp, const QString &ATrsfPass, const QString &AXML,
                           const QString &AAktifSirketKodu, const QString &AAktifCalismaYili);
    QString SDK_IrsaliyeKaydet(platform::HttpClient &IdHttp, const QString &ATrsfPass, const QString &AXML,
                               const QString &AAktifSirketKodu, const QString &AAktifCalismaYili);
    QString SDK_IrsaliyeIptal(platform::HttpClient &IdHttp, const QString &ATrsfPass, const QString &AXML,
                              const QString &AAktifSirketKodu, const QString &AAktifCalismaYili);
    QString SDK_CariKaydet(platform::HttpClient &IdHttp, const QString &ATrsfPass, const QString &AXML,
                           const QString &AAktifSirketKodu, const QString &AAktifCalismaYili);
    QString SDK_CariHrKaydet(platform::HttpClient &IdHttp, const QString &ATrsfPass, const QString &AXML,
                             const QString &AAktifSirketKodu, const QString &AAktifCalismaYili);
    QString SDK_CariHrkIptal(platform::HttpClient &IdHttp, const QString &ATrsfPass, const QString &AXML,
                             const QString &AAktifSirketKodu, const QString &AAktifCalismaYili);
    QString SDK_TeklifKaydet(platform::HttpClient &IdHttp, const QString &ATrsfPass, const QString &AXML,
                             const QString &AAktifSirketKodu, const QString &AAktifCalismaYili);
    QString SDK_CariBakiyeleri(platform::HttpClient &IdHttp, const QString &ATrsfPass, const QString &AAktifSirketKodu,
                               const QString &AAktifCalismaYili, const QString &AEkSart, const QString &AField);
    /// Why the last exchange failed; empty after one that succeeded.
    QString SDK_LastError() const { return FSDK_LastError; }
    /// The three developer passwords (five upper-case hexadecimal digits each) and the
    /// selector that picks one: 0 the first, 1 the second, anything else the third.
    QStringList SDK_DevPasswords() const { return FSDK_DevPasswords; }
    void SetSDK_DevPasswords(const QStringList &value) { FSDK_DevPasswords = value; }
    quint8 SDK_DevPassSelector() const { return FSDK_DevPassSelector; }
    void SetSDK_DevPassSelector(quint8 value) { FSDK_DevPassSelector = value; }
    /// The login request text ("command=wlogin&username=...").
    QString _SDK_GetLoginUrl() const;
    /// One exchange: the decoded reply, or empty text with SDK_LastError set.
    QString _SDK_HttpMessage(platform::HttpClient &IdHttp, const QString &AData, TMessageType AMessageType,
                             int ATimeOut);
    QString _SDK_GetLinkOrj(TMessageType AMessageType) const;
