/*
 * Declares the script's base types and constants, and builds the hand-written entries for class
 * methods whose parameters are open arrays. RegisterBaseTypes_C feeds the compiler from fixed
 * tables in a set order. AddOpenArrayMethods walks kOpenArrayMethods for one class and asks codeOf
 * for each entry's code. codeOf has its own adapters for two entries; for the rest it invokes the
 * class's Qt meta-method of the same name, turning string-array parameters into QStringList.
 * ModalResultOfMsgDlgBtn maps button ordinals to modal results, both for callers elsewhere and for
 * the OzelDiyalog adapter here.
 */
#include "OyPsDeclTablesU.h"

#include "OyGenelU.h"
#include "OyPsClassesU.h"
#include "OyXML.h"
#include "OyXMLClass.h"

#include <QMessageBox>
#include <QMetaMethod>

namespace oyps {

namespace {

// A type name and its declaration text as passed to AddTypeS.
struct TypeText {
    const char *name;
    const char *text;
};

// Declared in table order, with each set type placed after its element type. The order of the
// TMsgDlgBtn names is the ordinal order that ModalResultOfMsgDlgBtn indexes.
const TypeText kDialogTypes[] = {
    {"TOpenOption", "( ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing, ofDontAddToRecent, ofForceShowHidden )"},
    {"TOpenOptions", "set of TOpenOption"},
    {"TOpenOptionEx", "( ofExNoPlacesBar )"},
    {"TOpenOptionsEx", "set of TOpenOptionEx"},
    {"TFileEditStyle", "( fsEdit, fsComboBox )"},
    {"TColorDialogOption", "( cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor )"},
    {"TColorDialogOptions", "set of TColorDialogOption"},
    {"TFontDialogOption", "( fdAnsiOnly, fdTrueTypeOnly, fdEffects, fdFixedPitchOnly, fdForceFontExist, fdNoFaceSel, fdNoOEMFonts, fdNoSimulations, fdNoSizeSel, fdNoStyleSel, fdNoVectorFonts, fdShowHelp, fdWysiwyg, fdLimitSize, fdScalableOnly, fdApplyButton )"},
    {"TFontDialogOptions", "set of TFontDialogOption"},
    {"TFontDialogDevice", "( fdScreen, fdPrinter, fdBoth )"},
    {"TPrintRange", "( prAllPages, prSelection, prPageNums )"},
    {"TPrintDialogOption", "( poPrintToFile, poPageNums, poSelection, poWarning, poHelp, poDisablePrintToFile )"},
    {"TPrintDialogOptions", "set of TPrintDialogOption"},
    {"TPageSetupDialogOption", "( psoDefaultMinMargins, psoDisableMargins, psoDisableOrientation, psoDisablePagePainting, psoDisablePaper, psoDisablePrinter, psoMargins, psoMinMargins, psoShowHelp, psoWarning, psoNoNetworkButton )"},
    {"TPageSetupDialogOptions", "set of TPageSetupDialogOption"},
    {"TPrinterKind", "( pkDotMatrix, pkHPPCL )"},
    {"TPageType", "( ptEnvelope, ptPaper )"},
    {"TPageMeasureUnits", "( pmDefault, pmMillimeters, pmInches )"},
    {"TFindOption", "( frDown, frFindNext, frHideMatchCase, frHideWholeWord, frHideUpDown, frMatchCase, frDisableMatchCase, frDisableUpDown, frDisableWholeWord, frReplace, frReplaceAll, frWholeWord, frShowHelp )"},
    {"TFindOptions", "set of TFindOption"},
    {"TMsgDlgType", "( mtWarning, mtError, mtInformation, mtConfirmation, mtCustom )"},
    {"TMsgDlgBtn", "( mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp )"},
    {"TMsgDlgButtons", "set of TMsgDlgBtn"},
};

// A constant's name and value; the declared type is chosen where the table is used.
struct IntConst {
    const char *name;
    int value;
};

// column by column, top to bottom: crSize is -22 like crSizeAll
const IntConst kCursors[] = {
    {"crDefault", 0}, {"crNone", -1}, {"crArrow", -2}, {"crCross", -3}, {"crIBeam", -4}, {"crSize", -22},
    {"crSizeNESW", -6}, {"crSizeNS", -7}, {"crSizeNWSE", -8}, {"crSizeWE", -9}, {"crUpArrow", -10},
    {"crHourGlass", -11}, {"crDrag", -12}, {"crNoDrop", -13}, {"crHSplit", -14}, {"crVSplit", -15},
    {"crMultiDrag", -16}, {"crSQLWait", -17}, {"crNo", -18}, {"crAppStart", -19}, {"crHelp", -20},
    {"crHandPoint", -21}, {"crSizeAll", -22},
};

// Declared as Integer constants; both spellings of a name carry the same value.
const IntConst kIds[] = {
    {"IDOK", 1}, {"ID_OK", 1}, {"IDCANCEL", 2}, {"ID_CANCEL", 2}, {"IDABORT", 3}, {"ID_ABORT", 3},
    {"IDRETRY", 4}, {"ID_RETRY", 4}, {"IDIGNORE", 5}, {"ID_IGNORE", 5}, {"IDYES", 6}, {"ID_YES", 6},
    {"IDNO", 7}, {"ID_NO", 7}, {"IDCLOSE", 8}, {"ID_CLOSE", 8}, {"IDHELP", 9}, {"ID_HELP", 9},
    {"IDTRYAGAIN", 10}, {"IDCONTINUE", 11}, {"MB_ICONHAND", 16}, {"MB_ICONQUESTION", 32},
    {"MB_ICONEXCLAMATION", 48}, {"MB_ICONASTERISK", 64}, {"MB_USERICON", 128}, {"MB_ICONWARNING", 48},
    {"MB_ICONERROR", 16}, {"MB_ICONINFORMATION", 64}, {"MB_ICONSTOP", 16}, {"MB_OK", 0}, {"MB_OKCANCEL", 1},
    {"MB_ABORTRETRYIGNORE", 2}, {"MB_YESNOCANCEL", 3}, {"MB_YESNO", 4}, {"MB_RETRYCANCEL", 5},
    {"MB_DEFBUTTON1", 0}, {"MB_DEFBUTTON2", 256}, {"MB_DEFBUTTON3", 512}, {"MB_DEFBUTTON4", 768},
};

// The class the entry belongs to, the method name looked up in codeOf, and the script declaration
// used as the method's full name.
struct HandWritten {
    const char *cls;
    const char *name;
    const char *text;
};

// Entries are matched by class name in AddOpenArrayMethods. An entry for which codeOf finds no
// code is skipped.
const HandWritten kOpenArrayMethods[] = {
    {"TOyXML", "NodeExists", "function NodeExists(ANodes : Array Of String) : Boolean;"},
    {"TOyXML", "GetValue", "function GetValue(ANodes : Array Of String; ANodeName: String) : string;"},
    {"TOyXML", "SetValue", "function SetValue(ANodes : Array Of String; ANodeName, ANodeValue: String): Boolean;"},
    {"TOyXML", "AddNode", "function AddNode(ANodes : Array Of String; ANodeName, ANodeValue: String): Boolean;"},
    {"TOyGenelCmp", "AliasReplace", "Procedure AliasReplace(Ds: TDataSet; TableName, AliasName: Array Of String);"},
    {"TOyGenelCmp", "AliasReplaceStr", "Function AliasReplaceStr(SQLStr : String; TableName, AliasName: Array Of String) : String;"},
    {"TOyGenelCmp", "GriddeAlanSaklaA", "Procedure GriddeAlanSaklaA(Grid: TOyRxDBGrid; Alan : Array Of String; Vsb: Boolean);"},
    {"TOyGenelCmp", "GriddeAlanSil", "Procedure GriddeAlanSil(Grid: TOyRxDBGrid; Alan : Array Of String);"},
    {"TOyGenelCmp", "DsLocate", "Function DsLocate(Ds: TDataSet; FieldName: String; Value: Array Of Variant;  DataSetYenile: Boolean): Boolean;"},
    {"TOyGenelCmp", "AssignDsRecord", "Procedure AssignDsRecord(SourceDs, DestDs: TDataSet; NotFieldName: array of String);"},
    {"TOyGenelCmp", "DuplicateDsRecord", "Procedure DuplicateDsRecord(Ds : TDataSet; NotFieldName: array of String);"},
    {"TOyGenelCmp", "ActiveAssignDsRecord", "Procedure ActiveAssignDsRecord(Connection: TObject;SourceDs:TOyAdQuery;DestSql:String;NotFieldName: Array Of String);"},
    {"TOyGenelCmp", "JvCalcHassAyarla", "Procedure JvCalcHassAyarla(JvCalc: Array Of TJvCustomCalcEdit;  DisplayFormat: String; DecimalPlaces: Integer)"},
    {"TOyGenelCmp", "FieldHassAyarla", "Procedure FieldHassAyarla(Field: Array Of TField;  DisplayFormat, EditFormat: String);"},
    {"TOyGenelCmp", "SQLInsertEkle", "Procedure SQLInsertEkle(SList: TStringList; Table: String; Field: Array Of String; Value: Array Of String);"},
    {"TOyGenelCmp", "TrsCommitA", "Procedure TrsCommitA(Connection: TAdCustomConnection;   Query: Array Of TOyAdQuery; SQLList: Array Of TStringList;  CursorChange : Boolean; Commit : Boolean);"},
    {"TOyGenelCmp", "TrsCommitA1", "Procedure TrsCommitA1(Connection: TAdCustomConnection; Query: Array Of TOyAdQuery; SQLList: Array Of TStringList;  CursorChange : Boolean; Commit : Boolean);"},
    {"TOyGenelCmp", "TrsCommitB", "Procedure TrsCommitB(Connection: TAdCustomConnection; Query: Array Of TOyAdQuery; SQLList: Array Of TStringList; MhConnection : TADCustomConnection; MhList : TStringList);"},
    {"TOyGenelCmp", "TrsRollbackA", "Procedure TrsRollbackA(Query: Array Of TOyAdQuery);"},
    {"TOyGenelCmp", "SQLCalistirScr", "Function SQLCalistirScr(Connection: TAdCustomConnection;  List: Array Of TStringList; Commit: Boolean; CommandEndChar : String; CursorChange : Boolean): Boolean;"},
    {"TOyGenelCmp", "FormClose_DsKontrolArray", "Function FormClose_DsKontrolArray(Ds : Array of TDataSet) : Boolean;"},
    {"TOyGenelCmp", "OyIn", "Function OyIn(Value: String; InValue: Array Of String): Boolean;"},
    {"TOyGenelCmp", "OzelDiyalog", "Function OzelDiyalog(ABaslik, AMesaj : String; ABtnCaption : Array Of String; ADlgType: TMsgDlgType; AButtons: TMsgDlgButtons; ADefaultButton: TMsgDlgBtn): Integer;"},
    {"TOyXMLNode", "FindNodeParent", "function FindNodeParent(ANodeName: Array of String): TOyXMLNode;"},
};

// Converts each item with toString; an empty array gives an empty list.
QStringList stringsOf(const QVariantList &list)
{
    QStringList out;
    for (const QVariant &v : list)
        out << v.toString();
    return out;
}

// The code behind an entry: the class's own method of that name, taking the open
// arrays as string lists; null when the class has no such method yet.
pas::HostFunction codeOf(const TOyClassType *cls, const QString &name)
{
    if (cls->name == QLatin1String("TOyGenelCmp") && name == QLatin1String("OzelDiyalog")) {
        return [](pas::HostCall &c) {
            static const QMessageBox::Icon kIcons[] = {QMessageBox::Warning, QMessageBox::Critical, QMessageBox::Information,
                                                       QMessageBox::Question, QMessageBox::NoIcon};
            // Argument 3 is the TMsgDlgType ordinal. Any value outside 0 to 4 falls back to index
            // 4, NoIcon.
            int type = static_cast<int>(c.Int(3));
            QList<int> results;
            // Argument 4, the button set, arrives as a list of ordinals, each mapped to its modal
            // result.
            for (const QVariant &b : c.Var(4).toList())
                results << ModalResultOfMsgDlgBtn(b.toInt());
            QStringList captions = stringsOf(c.OpenArray(2));
            // Pads the results so each caption has one, numbered from 100 by position. For
            // example, two captions and the set [mbOK] give results [1, 101].
            while (results.size() < captions.size())
                results << 100 + static_cast<int>(results.size());
            // Results beyond the caption count are dropped; three buttons with one caption keep
            // only the first.
            results = results.mid(0, captions.size());
            // The default button, argument 5, is mapped the same way; an ordinal out of range
            // becomes 0.
            c.Return(c.SelfAs<TOyGenelCmp>()->OzelDiyalog(kIcons[type >= 0 && type < 5 ? type : 4], c.Str(0), c.Str(1), captions,
                                                          results, ModalResultOfMsgDlgBtn(static_cast<int>(c.Int(5)))));
        };
    }
    if (cls->name == QLatin1String("TOyXMLNode") && name == QLatin1String("FindNodeParent")) {
        return [](pas::HostCall &c) {
            TOyXMLNode *n = c.SelfAs<TOyXMLNode>()->FindNodeParent(stringsOf(c.OpenArray(0)));
            // A null node is passed back as a reference like any other.
            c.ReturnVar(QVariant::fromValue(ScriptRef(c.Exec(), n)));
        };
    }
    // With no meta-object there is no code, so AddOpenArrayMethods leaves the entry out.
    if (!cls->meta)
        return {};
    int index = -1;
    // The first method with that name wins; later overloads are never found.
    for (int i = 0; i < cls->meta->methodCount() && index < 0; ++i)
        if (cls->meta->method(i).name() == name.toLatin1())
            index = i;
    if (index < 0)
        return {};
    QMetaMethod m = cls->meta->method(index);
    return [m](pas::HostCall &c) {
        std::vector<QVariant> args;
        // Takes only as many arguments as both the method declares and the call supplies.
        for (int i = 0; i < m.parameterCount() && i < c.Count(); ++i) {
            // A QStringList parameter is read as an open array; any other parameter is read as a
            // plain variant.
            if (m.parameterMetaType(i) == QMetaType::fromType<QStringList>())
                args.push_back(stringsOf(c.OpenArray(i)));
            else
                args.push_back(c.Var(i));
            QVariant conv = args.back();
            // Each argument must convert to the exact parameter type. A failure raises
            // EConvertError with a 1-based position, such as "Foo: argument 2 does not convert".
            if (!conv.convert(m.parameterMetaType(i)))
                throw pas::ScriptException(QStringLiteral("EConvertError"),
                                           QStringLiteral("%1: argument %2 does not convert").arg(QString::fromLatin1(m.name())).arg(i + 1));
            args.back() = conv;
        }
        // Ten slots are available for arguments; slots with no argument stay default-constructed.
        QGenericArgument ga[10];
        for (size_t i = 0; i < args.size(); ++i)
            ga[i] = QGenericArgument(args[i].metaType().name(), args[i].constData());
        // Created with the return type so its data pointer can receive the invoked method's value.
        QVariant result(m.returnMetaType());
        QGenericReturnArgument gr;
        if (m.returnMetaType().id() != QMetaType::Void)
            gr = QGenericReturnArgument(m.returnMetaType().name(), result.data());
        // Called directly on the script's self object. A false result from invoke becomes a
        // generic script Exception.
        if (!m.invoke(static_cast<QObject *>(c.Self().object), Qt::DirectConnection, gr, ga[0], ga[1], ga[2], ga[3], ga[4],
                      ga[5], ga[6], ga[7], ga[8], ga[9]))
            throw pas::ScriptException(QStringLiteral("Exception"), QStringLiteral("%1: the call failed").arg(QString::fromLatin1(m.name())));
        // Void methods set no result.
        if (m.returnMetaType().id() != QMetaType::Void)
            c.ReturnVar(result);
    };
}

} // namespace

int ModalResultOfMsgDlgBtn(int ordinal)
{
    // mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp
    static const int kResults[] = {6, 7, 1, 2, 3, 4, 5, 12, 13, 14, 9};
    // An ordinal outside 0 to 10 gives 0; for example, mbOK, ordinal 2, gives 1.
    return ordinal >= 0 && ordinal < 11 ? kResults[ordinal] : 0;
}

void RegisterBaseTypes_C(pas::Compiler &c)
{
    // Declared first, before any other base type or constant.
    c.AddTypeS("TTypeKind", "(tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat,tkString, tkSet, tkClass, tkMethod, tkWChar, "
                            "tkLString, tkWString,tkVariant, tkArray, tkRecord, tkInterface, tkInt64, tkDynArray, tkUString,tkClassRef, "
                            "tkPointer, tkProcedure, tkBoolean);");
    // The line break is CR LF as a 16-bit string.
    c.AddConstant("sLineBreak", std::u16string(u"\r\n"), "String");
    c.AddConstant("MaxInt", int64_t(2147483647), "Integer");
    // Both names become copies of AnsiString.
    c.AddTypeCopyN("ustring", "AnsiString");
    c.AddTypeCopyN("TCaption", "AnsiString");
    // Cursor constants are declared as SmallInt, in the order of kCursors.
    for (const IntConst &k : kCursors)
        c.AddConstant(k.name, int64_t(k.value), "SmallInt");
    c.AddConstant("MaxCustomColors", int64_t(16), "LongInt");
    // The dialog types must come before the set constants below, which are written over
    // TMsgDlgBtn.
    for (const TypeText &t : kDialogTypes)
        c.AddTypeS(t.name, t.text);
    c.AddConstantExpr("mbYesNoCancel", "TMsgDlgButtons", "[mbYes, mbNo, mbCancel]");
    c.AddConstantExpr("mbYesAllNoAllCancel", "TMsgDlgButtons", "[mbYes, mbNo, mbCancel, mbNoToAll, mbYesToAll]");
    c.AddConstantExpr("mbOKCancel", "TMsgDlgButtons", "[mbOK, mbCancel]");
    c.AddConstantExpr("mbAbortRetryIgnore", "TMsgDlgButtons", "[mbAbort, mbRetry, mbIgnore]");
    c.AddConstantExpr("mbAbortIgnore", "TMsgDlgButtons", "[mbAbort, mbIgnore]");
    // The ID and message-box constants are declared last.
    for (const IntConst &k : kIds)
        c.AddConstant(k.name, int64_t(k.value), "Integer");
}

void AddOpenArrayMethods(const TOyClassType *cls, std::vector<std::unique_ptr<TMethods>> &methods)
{
    // Only entries whose class name equals this class's name are considered; each one found is
    // appended in table order.
    for (const HandWritten &h : kOpenArrayMethods) {
        if (cls->name != QLatin1String(h.cls))
            continue;
        pas::HostFunction fn = codeOf(cls, QString::fromLatin1(h.name));
        if (!fn)
            continue; // the method has not been written yet
        auto m = std::make_unique<TMethods>();
        // Every entry gets the same Default flag and method kind, whatever its declaration text
        // says.
        m->Default = true;
        m->MethodKind = TMethodKind::mkFunction;
        m->MethodName = QString::fromLatin1(h.name);
        m->MethodFullName = QString::fromLatin1(h.text);
        // The function now owns whatever codeOf captured, such as the QMetaMethod.
        m->CodeAddress = std::move(fn);
        // The parameter count is derived from the declaration text, not from the code that is
        // called.
        m->ParamsCount = DeclaredParamCount(m->MethodFullName);
        methods.push_back(std::move(m));
    }
}

} // namespace oyps
