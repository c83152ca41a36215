/*
 * Binds the TJSON tree type to scripts in two halves that must agree by name. RegisterJSON_C
 * declares the JDType and JVType enumerations, the class, its properties and its method signatures
 * to the compiler. RegisterJSON_R attaches a handler to each of those names at run time. Create
 * makes a new TJSON that the destructor frees through TJSON::Free, while Item and Value hand back
 * nodes through ref. Calls that parse, load, save, look up or reshape go through guarded, so their
 * JSON errors surface as script exceptions.
 */
#include "uPSI_JSON.h"

#include "JSON.h"

namespace oyps {

namespace {

TJSON *self(pas::HostCall &c)
{
    return c.SelfAs<TJSON>();
}

pas::ObjectRef ref(pas::HostCall &c, TJSON *n)
{
    // A null node also gets no class, so the script receives a null reference rather than an
    // object typed as TJSON.
    return {n, n ? c.Exec().FindClass("TJSON") : nullptr};
}

// Parse and file errors reach the script as its exceptions.
template <class F> void guarded(F f)
{
    // Only EJSONError is converted, into a plain Exception carrying its message; any other
    // exception passes through unchanged.
    try {
        f();
    } catch (const EJSONError &e) {
        throw pas::ScriptException(QStringLiteral("Exception"), e.message());
    }
}

} // namespace

void RegisterJSON_C(pas::Compiler &c)
{
    // The runtime casts the script's integer straight to JDType, so this order must match the C++
    // enumeration: dtValue is 0 and dtArray is 2.
    c.AddTypeS("JDType", "( dtValue, dtObject, dtArray, dtUnset )");
    c.AddTypeS("JVType", "( vtText, vtNumber, vtBoolean, vtNull )");
    pas::ClassDecl *cls = c.AddClassN(c.FindClass("TOBJECT"), "TJSON");
    // Without a class declaration, nothing below can be registered.
    if (!cls)
        return;
    c.RegisterProperty(cls, "Name", "string", pas::Access::Read);
    // For indexed properties the type comes first, then the index type: Item is a TJson indexed by
    // string. Being the default property, it lets a script write node['key'].
    c.RegisterProperty(cls, "Item", "TJson string", pas::Access::Read);
    c.SetDefaultProperty(cls, "Item");
    c.RegisterProperty(cls, "Code", "string", pas::Access::ReadWrite);
    c.RegisterProperty(cls, "Key", "string integer", pas::Access::Read);
    c.RegisterProperty(cls, "Value", "TJson integer", pas::Access::Read);
    c.RegisterProperty(cls, "Has", "boolean string", pas::Access::Read);
    // Each signature has a runtime handler of the same name in RegisterJSON_R.
    for (const char *m : {"Constructor Create", "Procedure Clear", "Function Count : integer", "Procedure Remove( n : integer)",
                          "Procedure LoadFromFile( filename : string; utf : boolean)", "Procedure SaveToFile( filename : string)",
                          "Procedure setInt64( value : int64)", "Procedure setInt( value : integer)", "Procedure setNum( value : double)",
                          "Procedure setStr( value : string)", "Procedure setBool( value : boolean)", "Procedure setType( aType : JDType)",
                          "Function getInt( default : integer) : integer", "Function getInt64( default : int64) : int64",
                          "Function getNum( default : double) : double", "Function getStr( default : string) : string",
                          "Function getBool( default : boolean) : boolean", "Function getType( default : JDType) : JDType",
                          "Function getJSON : string", "Procedure setNull", "Function isNull : boolean",
                          "Procedure setArray( newLength : integer)"})
        c.RegisterMethod(cls, m);
}

void RegisterJSON_R(pas::Executor &x)
{
    pas::RuntimeClass *r = x.AddClass("TJSON", "TObject");
    r->RegisterConstructor("Create", [](pas::HostCall &c) { c.ReturnObj({new TJSON, c.SelfClass()}); });
    // A script's Free goes through TJSON::Free rather than a plain delete.
    r->SetDestructor([](pas::HostCall &c) { TJSON::Free(c.SelfAs<TJSON>()); });
    r->RegisterPropertyHelper("Name", [](pas::HostCall &c) { c.ReturnStr(self(c)->Name()); }, {});
    // Lookup through Item is guarded, so a JSON error here becomes a script exception.
    r->RegisterPropertyHelper("Item", [](pas::HostCall &c) { guarded([&] { c.ReturnObj(ref(c, TJSON::Item(self(c), c.Str(0)))); }); }, {});
    r->RegisterPropertyHelper(
        "Code", [](pas::HostCall &c) { c.ReturnStr(TJSON::Code(self(c))); },
        [](pas::HostCall &c) { guarded([&] { self(c)->SetCode(c.Str(0)); }); });
    // Key and Value take the script's integer index narrowed to int.
    r->RegisterPropertyHelper("Key", [](pas::HostCall &c) { c.ReturnStr(self(c)->Key(static_cast<int>(c.Int(0)))); }, {});
    r->RegisterPropertyHelper("Value", [](pas::HostCall &c) {
        guarded([&] { c.ReturnObj(ref(c, self(c)->Value(static_cast<int>(c.Int(0))))); });
    }, {});
    r->RegisterPropertyHelper("Has", [](pas::HostCall &c) { c.ReturnBool(self(c)->Has(c.Str(0))); }, {});
    r->RegisterMethod("Clear", [](pas::HostCall &c) { self(c)->Clear(); });
    r->RegisterMethod("Count", [](pas::HostCall &c) { c.Return(self(c)->Count()); });
    r->RegisterMethod("Remove", [](pas::HostCall &c) { self(c)->Remove(static_cast<int>(c.Int(0))); });
    r->RegisterMethod("LoadFromFile", [](pas::HostCall &c) { guarded([&] { self(c)->LoadFromFile(c.Str(0), c.Bool(1)); }); });
    r->RegisterMethod("SaveToFile", [](pas::HostCall &c) { guarded([&] { self(c)->SaveToFile(c.Str(0)); }); });
    // The setters and getters from here to isNull are not wrapped in guarded, so anything they
    // throw is not converted.
    r->RegisterMethod("setInt64", [](pas::HostCall &c) { TJSON::setInt64(self(c), c.Int(0)); });
    r->RegisterMethod("setInt", [](pas::HostCall &c) { TJSON::setInt(self(c), static_cast<int>(c.Int(0))); });
    r->RegisterMethod("setNum", [](pas::HostCall &c) { TJSON::setNum(self(c), c.Float(0)); });
    r->RegisterMethod("setStr", [](pas::HostCall &c) { TJSON::setStr(self(c), c.Str(0)); });
    r->RegisterMethod("setBool", [](pas::HostCall &c) { TJSON::setBool(self(c), c.Bool(0)); });
    r->RegisterMethod("setType", [](pas::HostCall &c) { TJSON::setType(self(c), static_cast<JDType>(c.Int(0))); });
    r->RegisterMethod("getInt", [](pas::HostCall &c) { c.Return(TJSON::getInt(self(c), static_cast<int>(c.Int(0)))); });
    r->RegisterMethod("getInt64", [](pas::HostCall &c) { c.Return(TJSON::getInt64(self(c), c.Int(0))); });
    r->RegisterMethod("getNum", [](pas::HostCall &c) { c.ReturnFloat(TJSON::getNum(self(c), c.Float(0))); });
    r->RegisterMethod("getStr", [](pas::HostCall &c) { c.ReturnStr(TJSON::getStr(self(c), c.Str(0))); });
    r->RegisterMethod("getBool", [](pas::HostCall &c) { c.ReturnBool(TJSON::getBool(self(c), c.Bool(0))); });
    r->RegisterMethod("getType", [](pas::HostCall &c) {
        c.Return(static_cast<int>(TJSON::getType(self(c), static_cast<JDType>(c.Int(0)))));
    });
    r->RegisterMethod("getJSON", [](pas::HostCall &c) { c.ReturnStr(TJSON::getJSON(self(c))); });
    r->RegisterMethod("setNull", [](pas::HostCall &c) { TJSON::setNull(self(c)); });
    r->RegisterMethod("isNull", [](pas::HostCall &c) { c.ReturnBool(TJSON::isNull(self(c))); });
    // Guarded like LoadFromFile and SaveToFile.
    r->RegisterMethod("setArray", [](pas::HostCall &c) { guarded([&] { self(c)->setArray(static_cast<int>(c.Int(0))); }); });
}

} // namespace oyps
