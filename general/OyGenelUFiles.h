// Members of TOyGenelCmp: files, pictures and codecs (OyGenelUFiles.cpp).
// OyGenelU.h reads this file inside the class body: include OyGenelU.h, never this
// file on its own.

    /// What the file's first bytes say: fhUTF8 (EF BB BF), fhUTF8_LI (FF FE),
    /// fhUTF8_BI (FE FF), else fhAscii. Throws std::system_error when it cannot be read.
    static TOyFileHeader GetFileHeader(const QString &FileName);
    /// The value of the first line ValueKey=value (name case ignored); empty when the
    /// file or the line is missing.
    Q_INVOKABLE static QString FileLoadToString(const QString &IniFile, const QString &ValueKey);
    /// Writes the text as CR LF lines in the ANSI code page; throws std::system_error
    /// when it cannot.
    Q_INVOKABLE static void StringSaveToFile(const QString &Str, const QString &FileName);
    /// The text as a text file holds it: every line end (CR LF, CR, LF) made CR LF, and
    /// one after a last line that had none.
    static QString CrLfText(const QString &Str);
    /// The text without double quotes.
    Q_INVOKABLE static QString GetOrigin(const QString &Origin);
    /// The ItemIndex-th (1-based) item of AValue cut at the one-character AAyrac,
    /// trimmed; empty when there is none. A longer separator never cuts.
    Q_INVOKABLE static QString GetValueItems(const QString &AValue, int ItemIndex, const QString &AAyrac);
    /// Deletes the folder and everything in it, following no links. Refuses (false) an
    /// empty, relative or root path and the home folder.
    Q_INVOKABLE static bool DeleteFolder(const QString &AFolder);
    /// Whether the extension is one of .jpg .jpeg .bmp .gif .wmf .png (any case).
    Q_INVOKABLE static bool FileIsPicture(const QString &FileName);
    /// The picture file as a JPEG-ready image; a null image after telling the user that
    /// the file is missing or of an unknown kind (".wmf" never loads).
    QImage ConvertToJPG(const QString &ResYolu);
    /// The picture as a JPEG of quality 90 in DestFile, when OrgFile exists; whether
    /// it was written.
    Q_INVOKABLE bool ConvertToJPG2(const QString &OrgFile, const QString &DestFile);
    /// The picture the bytes from the start of Stream hold (a Windows metafile drawn at
    /// 96 dots an inch); a null image when none.
    static QImage GraphicFromStream(QIODevice &Stream);
    /// A copy of a .bmp/.jpg/.jpeg/.png picture scaled to fit aMaxWidth (landscape) or
    /// aMaxHeight, at least 50 pixels a side, saved in the input's format (JPEG:
    /// quality 100, progressive) replacing OutputFile atomically; OutputGraphic gets the
    /// image when given. False on failure, or throws std::runtime_error with
    /// ShowException.
    bool SaveScaledImage(int aMaxWidth, int aMaxHeight, const QString &InputFile, const QString &OutputFile,
                         QImage *OutputGraphic, bool ShowException);
    Q_INVOKABLE bool SaveScaledImage(int aMaxWidth, int aMaxHeight, const QString &InputFile,
                                     const QString &OutputFile, bool ShowException)
    {
        return SaveScaledImage(aMaxWidth, aMaxHeight, InputFile, OutputFile, nullptr, ShowException);
    }
    /// Base64 of the stream from its current position, 76-character lines each ended
    /// by CR LF (a full last line too).
    static QString StreamToBase64(QIODevice &AStream);
    /// The bytes of a base64 text (line breaks skipped); throws platform::ConvertError
    /// for any other stray character.
    Q_INVOKABLE static QByteArray Base64ToDecodeStream(const QByteArray &Base64);
    Q_INVOKABLE static void Base64ToDecodeFile(const QByteArray &Base64, const QString &AFileName);
    /// Zips the files the patterns name (wildcards allowed); a non-blank
    /// password enciphers every entry with the traditional PKWARE scheme (weak, but
    /// what the family's Windows programs read). With ADizinleriEkle the paths below
    /// each pattern's folder are kept and empty folders stored. 0 or a ZIP_ER_*
    /// code; the reason goes to "Error.Log".
    Q_INVOKABLE int ZipFiles(const QStringList &AFilesList, const QString &AOutputFileName, const QString &APassword,
                             bool ADizinleriEkle);
    /// Extracts the whole archive into the folder, overwriting, with the password;
    /// with ADizinleriEkle the folders are recreated. 0 or a ZIP_ER_* code (a hostile
    /// archive writes nothing); the reason goes to "Error.Log".
    Q_INVOKABLE int ZipFileExtr(const QString &AZipFile, const QString &AOutpuFileDir, const QString &APassword,
                                bool ADizinleriEkle);
    /// Every UTF-16 code unit complemented; applying it twice gives the text back.
    Q_INVOKABLE static QString EnDeCrypt(const QString &Value);
    Q_INVOKABLE static QString MadSifrele(const QString &DataStr, const QString &PasswordStr);
    Q_INVOKABLE static QString MadSifreCoz(const QString &DataStr, const QString &PasswordStr);
    /// 16 random bytes from the system's generator as 32 upper-case hexadecimal digits.
    Q_INVOKABLE static QString GenerateRandomString();
    /// The bar code widget (a TStBarCode, or any widget) painted at its size as PNG, in
    /// base64 lines as StreamToBase64 writes them; empty for no widget.
    Q_INVOKABLE static QString StBarCodeToBase64(QWidget *AStBarCode);
    /// Shows the picture of Image (a QLabel) at full size in a modal window (300 × 300
    /// at least, the screen's work area at most, proportional); Esc closes it.
    Q_INVOKABLE void FotoGoster(QWidget *Image);
    Q_INVOKABLE void FotoGoster32(QWidget *Image) { FotoGoster(Image); }
    /// The record-count badge on aAction's icon: the count is aRecordCount when above 0,
    /// else the stored files of BagKodu through Connection (none: 0). 0 sets the
    /// action's "ImageIndex" to aDefaultIndex; otherwise a red badge with the count is
    /// drawn once per count onto the default image, added to aImageList and reused.
    /// Any failure gives aDefaultIndex.
    void MakeFileImageIcon(platform::TADConnection *Connection, const QString &BagKodu, QAction *aAction,
                           TImageList *aImageList, int aDefaultIndex, int aRecordCount);
    /// Opens the help file: with a form, at the topic ChmFormList (class name=topic)
    /// gives for its class, through the help viewer (one argument: file + "::/" +
    /// topic); without a form or viewer, the desktop opens the file. Whether it started.
    Q_INVOKABLE bool RunCHMFile(const QString &ChmFile, QWidget *ActiveForm, const QStringList &ChmFormList);
    /// The program that shows help topics (none by default).
    static QString HelpViewer();
    static void SetHelpViewer(const QString &program);
    /// The command of the desktop's default program for the extension (".pdf").
    Q_INVOKABLE static QString GetFileDefaultApp(const QString &Extension);
    /// The desktop's program for ".doc" files, whatever file is named.
    Q_INVOKABLE static QString GetAssociation(const QString &DocFileName);
    /// Sends the print-ready file unchanged (raw) to the CUPS queue PrinterName, or to
    /// the default destination when it is empty. 0 on success, else the IPP status.
    Q_INVOKABLE static int SpoolFile(const QString &FileName, const QString &PrinterName);
