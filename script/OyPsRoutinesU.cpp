/*
 * Holds the routine library's declaration table and the binder that maps routine names to host
 * functions, and wires both into a script engine in two phases. RegisterRoutines_C walks the table
 * and declares each text to the compiler after the classes those texts name. RegisterRoutines_R
 * lets each family bind its routines into a TRoutineBinder, then registers on the executor only
 * the declarations that found a binding. Names are keyed upper-cased, so a family binding
 * "mesajbilgi" still meets the table's "MesajBilgi". Each bound function is wrapped so that the
 * program's silent abort reaches the script as an EAbort script exception.
 */
#include "OyPsRoutinesU.h"

#include "Abort.h"

#include "OyGenelU.h"
#include "OyPsRoutineTypes.h"

namespace oyps {

// The table is built on the first call as a function-local static, which C++ initialises once even
// across threads, and it is returned by reference. The name and declaration pointers are string
// literals, so they stay valid for the life of the program. An entry's third field is true exactly
// where its text has an "array of" parameter, for example ExecEvent, OyIn, VarArrayOf, TrsCommitB
// and DataSetClone.
const std::vector<TRoutineDecl> &RoutineDeclarations()
{
    // Entry order is the order in which RegisterRoutines_C adds declarations and in which Unbound
    // lists missing bindings. A new routine needs an entry here, and a family must bind it under
    // the same name (any case); otherwise the executor never registers it.
    static const std::vector<TRoutineDecl> decls = {
    {"GetParentForm", "function GetParentForm(Control: TControl; TopForm: Boolean): TCustomForm;", false},
    {"Min", "function Min(const A, B:Extended):Extended;", false},
    {"Max", "function Max(const A, B:Extended):Extended;", false},
    {"Ceil", "function Ceil(const X:Extended):Integer;", false},
    {"Floor", "function Floor(const X:Extended):Integer;", false},
    {"Frac", "function Frac(const X:Extended):Extended;", false},
    {"Exp", "function Exp(const X:Extended):Extended;", false},
    {"Int", "function Int(const X:Extended):Extended;", false},
    {"Power", "function Power(const Base, Exponent:Extended):Extended; overload;", false},
    {"Sqrt", "function Sqrt(const X:Extended):Extended;", false},
    {"IfThen", "function IfThen(AValue:Boolean; const ATrue:Integer; const AFalse:Integer):Integer;", false},
    {"IfThenStr", "function IfThenStr(AValue: Boolean; const ATrue: string;  AFalse: string): string;", false},
    {"SayiYuvarla", "function SayiYuvarla(GelSayi, Hassasiyet:Extended; YuvarlamaTuru:Integer):Extended;", false},
    {"Abort", "procedure Abort;", false},
    {"SetPropValue", "procedure SetPropValue(Instance:TObject; const PropName:string; const Value:Variant);", false},
    {"GetPropValue", "function GetPropValue(Instance:TObject; const PropName:string; PreferStrings:Boolean):Variant;", false},
    {"SetEventMethod", "procedure SetEventMethod(AObject:TObject; AEventName, AMethod:String);", false},
    {"QueryCreate", "function QueryCreate(Connection:TObject; Sql:String):TDataSet;", false},
    {"SQLCalistir1", "Function SQLCalistir1(Connection:TObject; SQLStr:String; DefaultValue:Variant):Variant;", false},
    {"StringsVeriAktar", "procedure StringsVeriAktar(Connection:TObject; SqlStr:String; Strings:TStrings; BosSatir:Boolean);", false},
    {"GetServerDate", "Function GetServerDate(Connection:TObject):TDateTime;", false},
    {"SQLCalistirScr", "function SQLCalistirScr(Connection:TObject; List:TStringList; Commit:Boolean; CommandEndChar:String; CursorChange:Boolean):Boolean;", false},
    {"TrsCommitA", "procedure TrsCommitA(Connection:TObject; Query:TDataSet; SQLList:TStringList; CursorChange, Commit:Boolean);", false},
    {"ExecProc", "procedure ExecProc(Query:TDataSet);", false},
    {"OyFrac", "Function OyFrac(Value:Extended):Extended;", false},
    {"SQLSayiCevir", "Function SQLSayiCevir(Value:Extended):String;", false},
    {"IsNumeric", "Function IsNumeric(aValue:String):Boolean;", false},
    {"KesisenSureInt", "Function KesisenSureInt(Baslangic1, Bitis1, Baslangic2, Bitis2:TDateTime):Integer;", false},
    {"KesisenSureExt", "Function KesisenSureExt(Baslangic1, Bitis1, Baslangic2, Bitis2:Extended):Extended;", false},
    {"OyIfThenV", "Function OyIfThenV(AValue:Boolean; Const ATrue,AFalse:Variant):Variant;", false},
    {"WebTo", "Procedure WebTo(Adress:String);", false},
    {"MailTo", "Procedure MailTo(Adress:String);", false},
    {"SetFocus", "Procedure SetFocus(Comp:TControl);", false},
    {"ShellExec", "Function ShellExec(FileName,Params:String):Boolean;", false},
    {"ShellExec2", "function ShellExec2(filename, params: string;ShowCommand: Integer): boolean;", false},
    {"ShellExecAndWait", "Function ShellExecAndWait(FileName,Params:String):Boolean;", false},
    {"ShellExecAndWait2", "function ShellExecAndWait2(filename, params: string;ShowCommand: Integer): boolean;", false},
    {"Random", "function Random(const ARange:Integer):Integer;", false},
    {"RandomRange", "function RandomRange(const AFrom,ATo:Integer):Integer;", false},
    {"Randomize", "procedure Randomize;", false},
    {"GetMachine", "Function GetMachine:String;", false},
    {"NumaraUret", "Function NumaraUret(Numara:Extended;BasSay:Integer):String;", false},
    {"AnalizGunBul", "function AnalizGunBul(Analiz:Integer; Tarih, YilSira:TDateTime):String;", false},
    {"FUPEng", "Function FUPEng(AStr:String):String;", false},
    {"StringSaveToFile", "Procedure StringSaveToFile(Str, FileName:String);", false},
    {"StringSaveToFileUTF8", "Procedure StringSaveToFileUTF8(Str, FileName:String);", false},
    {"PanelFormGoster", "function PanelFormGoster(Panel:TObject; Title:String; OldWH,FormHeaderVisible:Boolean):Integer;", false},
    {"SayiyiYaziyaCevir", "Function SayiyiYaziyaCevir(Sayi:Extended; ParaOran:Integer; ParaSimge, KurusSimge:String):String;", false},
    {"SayiyiYaziyaCevirEng", "Function SayiyiYaziyaCevirEng(Sayi:Extended; ParaOran:Integer;ParaSimge,KurusSimge:String):String;", false},
    {"SureyiYaziyaCevir", "Function SureyiYaziyaCevir(aSaniye:Integer):String;", false},
    {"AnalizGunBulDB", "Function AnalizGunBulDB(Value:String):String;", false},
    {"OyUpperCase", "Function OyUpperCase(Value:String):String;", false},
    {"MadSifrele", "Function MadSifrele(DataStr:AnsiString;PasswordStr:AnsiString):AnsiString;", false},
    {"MadSifreCoz", "Function MadSifreCoz(DataStr:AnsiString;PasswordStr:AnsiString):AnsiString;", false},
    {"YetkilimiFunc", "Function YetkilimiFunc:Boolean;", false},
    {"_", "Function _(Value:String):String;", false},
    {"AdSoyadAyir", "Function AdSoyadAyir(Str:String; DonusTipi:SmallInt):String;", false},
    {"CheckTCNoA", "Function CheckTCNoA(TCNo:String):Boolean;", false},
    {"ProgramDizini", "Function ProgramDizini:String;", false},
    {"DataDizini", "Function DataDizini:String;", false},
    {"WindowsTempDizini", "Function WindowsTempDizini:String;", false},
    {"TempDizini", "Function TempDizini:String;", false},
    {"TempFileDizini", "Function TempFileDizini:String;", false},
    {"IniDizini", "Function IniDizini:String;", false},
    {"UtilsDizini", "Function UtilsDizini:String;", false},
    {"FormAyarDizini", "Function FormAyarDizini:String;", false},
    {"KisayolDizini", "Function KisayolDizini:String;", false},
    {"RaporDizini", "Function RaporDizini:String;", false},
    {"GridDizini", "Function GridDizini:String;", false},
    {"RaporIniDizini", "Function RaporIniDizini:String;", false},
    {"DefDizaynDizini", "Function DefDizaynDizini:String;", false},
    {"MesajBilgi", "Procedure MesajBilgi(Mesaj : String; Control: TControl);", false},
    {"MesajBilgiExit", "Procedure MesajBilgiExit(Sart : Boolean; Mesaj : String; Control: TControl);", false},
    {"MesajYESNO", "Function MesajYESNO(Mesaj:String; Pos:Integer; Iconx:Integer): Integer;", false},
    {"CepTelKontrol", "Function CepTelKontrol(CepTel: String): String;", false},
    {"CepTelHarfDuzelt", "Function CepTelHarfDuzelt(AStr: String): String;", false},
    {"MessageBox", "Function MessageBox(const Text, Caption: String; Flags: Longint): Integer;", false},
    {"OtomatikSMSGonder", "Function OtomatikSMSGonder(SMSAppFolder, Alici, Mesaj : String) : String;", false},
    {"FFormTemizle", "Procedure FFormTemizle(Form: TControl; FiltreGrubu: String);", false},
    {"FFormSQLKodAktar", "Function FFormSQLKodAktar(Ds: TDataSet; Form: TForm;  FiltreGrubu: String): String;", false},
    {"FFormFiltreBasla", "Procedure FFormFiltreBasla(Form: TForm; Mesaj: String);", false},
    {"FFormFiltreBitir", "Procedure FFormFiltreBitir(Form: TForm);", false},
    {"GetValueItems", "function GetValueItems(AValue: String; ItemIndex: Integer; AAyrac: String): String;", false},
    {"NewKodu", "function NewKodu(Connection: TObject;  GeneratorName: String; Step: Integer): LargeInt;", false},
    {"ToolButtonAdd", "function ToolButtonAdd(AToolBar: TObject; AOnClickMethodName: string; ACaption: String): TObject;", false},
    {"ExecNotifyEvent", "function ExecNotifyEvent(AObject: TObject; AMethodName: string): Boolean;", false},
    {"ExecEvent", "function ExecEvent(AObject: TObject; AMethodName: string; AParams: Array of Variant): Variant;", true},
    {"ExecEvent1", "function ExecEvent1(AObject: TObject; AMethodName: string;  AParams: array of Variant; AReturnTypeKind: TTypeKind): Variant;", true},
    {"GetEvent", "function GetEvent(AObject: TObject; AMethodName: string): TObject;", true},
    {"CreateField", "function CreateField(ADataSet: TDataSet; AFielTypeName, AFieldName: String; ASize: Integer; ACalcField: Boolean): TField;", false},
    {"_Pobject", "function _Pobject(AObject: TObject): Integer;", false},
    {"_PobjectToObj", "function _PobjectToObj(AValue: Integer): TObject;", false},
    {"_PobjectFree", "procedure _PobjectFree(AValue: Integer);", false},
    {"_Integer", "function _Integer(AObject: TObject): Integer;", false},
    {"_IntegerToObject", "function _IntegerToObject(AValue: Integer): TObject;", false},
    {"OyIn", "function OyIn(Value: String; InValue: Array Of String): Boolean;", true},
    {"GriddeAlanBulCol", "Function GriddeAlanBulCol(Grid: TDBGrid; FieldName: String): TColumn;", false},
    {"Clipboard", "function Clipboard: TClipboard;", false},
    {"CollItem", "function CollItem(ACollList: TObject; AIndex: Integer): TObject;", false},
    {"Base64Decode", "function Base64Decode(const Input : AnsiString) : AnsiString;", false},
    {"Base64Encode", "function Base64Encode(const Input : AnsiString) : AnsiString;", false},
    {"Helper", "function Helper(AObject: TObject): THelper;", false},
    {"SendScriptMessage", "function SendScriptMessage(AReceiverClassName: String; AMessage: String; AParam:Integer; AObject: TObject): Integer;", false},
    {"SendMessage", "function SendMessage(hWnd: HWND; Msg: Cardinal;  wParam, lParam: Integer): Integer;", false},
    {"PostMessage", "function PostMessage(hWnd: HWND; Msg: Cardinal;  wParam, lParam: Integer): Integer;", false},
    {"FreeAndNil", "procedure FreeAndNil(Obj: TObject);", false},
    {"TrsCommitB", "Procedure TrsCommitB(Connection:TObject;  Query: Array Of TDataSet; SQLList: Array Of TStringList; MhConnection : TObject; MhList : TStringList);", true},
    {"TrsCommitScr", "procedure TrsCommitScr(Query: array of TDataSet);", true},
    {"TrsRollbackA", "Procedure TrsRollbackA(Query: Array Of TDataSet);", true},
    {"NewKoduField", "procedure NewKoduField(Connection: TAdCustomConnection; Field: TField; GeneratorName: String);", false},
    {"GetActiveMonitorNumber", "function GetActiveMonitorNumber:Integer;", false},
    {"GridColumnsCreate", "procedure GridColumnsCreate(AGrid: TObject; AFieldName: Array of String; ACaption: Array of String; AWidth: Array of Integer);", true},
    {"DataSetAcInt", "function DataSetAcInt(Ds: TDataSet; ParamValue: Array Of Variant): Boolean;", true},
    {"StringToLineText", "function StringToLineText(AValue: Array of String): String;", true},
    {"FieldHassAyarla", "procedure FieldHassAyarla(Field: array of TField;DisplayFormat, EditFormat: String);", true},
    {"FieldHassAyarla1", "procedure FieldHassAyarla1(ADataSet: TDataSet; AFields: array of String; DisplayFormat, EditFormat: String);", true},
    {"GlobalStoreExists", "function GlobalStoreExists(AKey: Variant): Boolean;", false},
    {"GlobalStoreGetValue", "function GlobalStoreGetValue(AKey: Variant): Variant;", false},
    {"GlobalStoreGetObject", "function GlobalStoreGetObject(AKey: Variant): TObject;", false},
    {"GlobalStoreDelete", "function GlobalStoreDelete(AKey: Variant): Boolean;", false},
    {"GlobalStoreAdd", "function GlobalStoreAdd(AKey: Variant; AValue: Variant; AObject: TObject): Integer;", false},
    {"GlobalStoreClear", "procedure GlobalStoreClear;", false},
    {"ComponentToGlobalVariable", "function ComponentToGlobalVariable(AComponent: TComponent; ACompName: String): TComponent;", false},
    {"YearOf", "function YearOf(const AValue: TDateTime): Word;", false},
    {"MonthOf", "function MonthOf(const AValue: TDateTime): Word;", false},
    {"WeekOf", "function WeekOf(const AValue: TDateTime): Word;", false},
    {"DayOf", "function DayOf(const AValue: TDateTime): Word;", false},
    {"HourOf", "function HourOf(const AValue: TDateTime): Word;", false},
    {"MinuteOf", "function MinuteOf(const AValue: TDateTime): Word;", false},
    {"SecondOf", "function SecondOf(const AValue: TDateTime): Word;", false},
    {"MilliSecondOf", "function MilliSecondOf(const AValue: TDateTime): Word;", false},
    {"FreeMessageBaseComponent", "procedure FreeMessageBaseComponent;", false},
    {"PostMessageCalcEvent", "procedure PostMessageCalcEvent(AEventName: String; ASender: TObject);", false},
    {"VarArrayOf", "function VarArrayOf(const Values: array of Variant): Variant;", true},
    {"FindWindowMessage", "function FindWindowMessage(AWindowTitle: String; AMsg: Cardinal): Boolean;", false},
    {"Handle", "function Handle: Integer;", false},
    {"PCharToStr", "function PCharToStr(AValue: Integer): String;", false},
    {"CopyDirectory", "function CopyDirectory(ExistingDirectoryName, NewDirectoryName: string): Boolean;", false},
    {"MoveDirectory", "function MoveDirectory(ExistingDirectoryName, NewDirectoryName: string): Boolean;", false},
    {"DeleteDirectory", "function DeleteDirectory(const DirectoryName: string; MoveToRecycleBin: Boolean): Boolean;", false},
    {"PathExtractPathDepth", "function PathExtractPathDepth(const Path: string; Depth: Integer): string;", false},
    {"PathGetDepth", "function PathGetDepth(const Path: string): Integer;", false},
    {"ExecTimerEvent", "procedure ExecTimerEvent(AInterval: Integer; AEventName: String);", false},
    {"RestoreEvent", "procedure RestoreEvent(AOyCalcHelperEvent: TObject);", false},
    {"TextToShortCut", "function TextToShortCut(Text: string): Integer;", false},
    {"FileCopy", "function FileCopy(const ExistingFileName, NewFileName: string; ReplaceExisting: Boolean): Boolean;", false},
    {"GetTickCount", "function GetTickCount: Cardinal;", false},
    {"GridColumnAdd", "function GridColumnAdd(AGrid: TObject; AFieldName: String;  ACaption: String; AWidth: Integer): TColumn;", false},
    {"GetFindForm", "function GetFindForm(aClassName: String; aFormDurumKodu: Integer): TForm;", false},
    {"ExecSQL", "procedure ExecSQL(Connection:TObject; ASqlStr:String);", false},
    {"FindClassToCompList", "function FindClassToCompList(AComponent: TComponent; AClassName: String): TList;", false},
    {"DataSetClone", "function DataSetClone(ASourceDS, ATargetDS: TDataSet; AllRecord, AutoPost: Boolean; ANotFields: Array of String): TDataSet;", true},
    {"OrdToChar", "function OrdToChar(AKeyVal: Integer): Char;", false},
    {"PStringToStr", "function PStringToStr(AValue: Integer): String;", false},
    {"PStringToStrAndDispose", "function PStringToStrAndDispose(AValue: Integer): String;", false},
    {"PDispose", "procedure PDispose(AValue: Integer);", false},
    {"StrToPString", "function StrToPString(AMemAdress: Integer; AValue: String): Integer;", false},
    {"AddLogScr", "procedure AddLogScr(Const ALogType, ALogMsg: String);", false},
    {"Point", "function Point(AX, AY: Integer): TPoint;", false},
    {"BarcodePaintQrImage", "procedure BarcodePaintQrImage(ABarcodeObj:TControl;AQrImageObj:TWinControl);", false},
    };
    return decls;
}

// host may be null. The genel callback is stored rather than its result, so GenelOrNull asks it
// afresh on every call and always sees the component that is current at call time, not at
// construction. An empty callback makes GenelOrNull return null.
TRoutineBinder::TRoutineBinder(TOyPascalScript *host, std::function<TOyGenelCmp *()> genel)
    : m_host(host), m_genel(std::move(genel))
{
}

// A missing component is raised as a script exception of class "Exception" with a fixed message,
// so a routine that needs it fails as a script error instead of dereferencing null. Routines that
// can do without the component call GenelOrNull and test the result.
TOyGenelCmp &TRoutineBinder::Genel() const
{
    TOyGenelCmp *g = GenelOrNull();
    if (!g)
        throw pas::ScriptException(QStringLiteral("Exception"), QStringLiteral("No general component is set for this script."));
    return *g;
}

// The key is the Latin-1 name upper-cased, so "MesajBilgi" and "MESAJBILGI" share one slot.
// Binding a name a second time replaces the earlier function through map assignment.
void TRoutineBinder::Bind(const char *name, pas::HostFunction fn)
{
    // The program's silent abort (a message that ends the operation) ends the script
    // quietly too, whichever routine raised it.
    m_fns[QString::fromLatin1(name).toUpper().toStdString()] = [fn = std::move(fn)](pas::HostCall &c) {
        // Only platform::EAbort is translated here. Any other exception, including a
        // ScriptException that fn throws itself, passes through unchanged.
        try {
            fn(c);
        } catch (const platform::EAbort &e) {
            // The script sees class "EAbort" carrying the abort's own message text.
            throw pas::ScriptException(QStringLiteral("EAbort"), QString::fromLatin1(e.what()));
        }
    };
}

// Uses the same upper-casing as Bind, so lookups ignore case. The returned pointer points into the
// map and stays usable while the binder lives, because unordered_map insertions do not move
// existing elements. A name that was never bound gives nullptr.
const pas::HostFunction *TRoutineBinder::Find(const char *name) const
{
    auto it = m_fns.find(QString::fromLatin1(name).toUpper().toStdString());
    return it == m_fns.end() ? nullptr : &it->second;
}

// Diagnostic check that compares the table against the bindings. It returns declaration names that
// have no binding, in table order. For example, if no family binds "Handle", the result holds
// "Handle". Functions that are bound but have no declaration are not reported, because the loop
// walks only the table.
std::vector<QString> TRoutineBinder::Unbound() const
{
    std::vector<QString> out;
    for (const TRoutineDecl &d : RoutineDeclarations())
        if (!Find(d.name))
            out.push_back(QString::fromLatin1(d.name));
    return out;
}

} // namespace oyps

namespace oyps {

// Declares the routines to the compiler. No binder is needed because this phase deals with texts
// only.
void RegisterRoutines_C(pas::Compiler &compiler)
{
    // This must run before the loop. Texts such as Clipboard's "TClipboard" or
    // FindClassToCompList's "TList" only parse once their class names are known to the compiler.
    DeclareRoutineTypes_C(compiler);
    // A declaration the compiler rejects is logged and skipped, and the loop goes on. One bad text
    // therefore loses only its own routine, while every later entry is still declared.
    for (const TRoutineDecl &d : RoutineDeclarations())
        if (!compiler.AddFunction(d.declaration, d.openArray))
            qWarning("script routine not declared: %s", d.declaration);
}

// Sets up the run-time side for one executor. The binder must already carry the host or the
// general-component callback that the bound functions need when they run. The bound lambdas may
// keep a reference to the binder, so it has to outlive every call the executor makes.
void RegisterRoutines_R(pas::Executor &exec, TRoutineBinder &binder)
{
    // Registers the run-time classes for the catalogue classes declared at compile time, before
    // any function that returns such objects can be called.
    DeclareRoutineTypes_R(exec);
    // The families bind in this order. If two of them bound the same name, the later Bind would
    // replace the earlier one.
    BindNumberTextRoutines(binder);
    BindFileRoutines(binder);
    BindUiRoutines(binder);
    BindDataRoutines(binder);
    BindObjectRoutines(binder);
    BindEventRoutines(binder);
    BindLogRoutines(binder);
    // The table, not the binder, decides what is registered, and it uses the table's own spelling
    // of each name. A function bound under a name that has no entry is never registered, and a
    // declared routine with no binding gets no run-time function here.
    for (const TRoutineDecl &d : RoutineDeclarations())
        if (const pas::HostFunction *fn = binder.Find(d.name))
            exec.RegisterDelphiFunction(d.name, *fn);
}

} // namespace oyps
