// import: sysutils
// Where Free Pascal carries on with an infinity we raise as for every other result past
// its type (hence the .expected): Exp, a constant expression or conversion past its type,
// a Variant's product. Text past an Extended's range is no number: StrToFloat raises
// EConvertError, TryStrToFloat answers False and StrToFloatDef its default.
procedure Row(n: Integer);
var D: Double; S: Single; X: Extended; V: Variant; b: Boolean;
begin
  try
    case n of
    1: begin X := Exp(100000); WriteLn(X); end;
    2: begin D := Exp(1000); WriteLn(D); end;
    3: begin X := 1e4000 * 1e4000; WriteLn(X); end;
    4: begin D := Sqr(1e200); WriteLn(D); end;
    5: begin D := 1e4000; WriteLn(D); end;
    6: begin S := 1e39; WriteLn(S); end;
    7: begin D := 1e308 * 10; WriteLn(D); end;
    8: begin V := 1e308; V := V * 10; WriteLn(V); end;
    9: begin X := StrToFloat('1e5000'); WriteLn(X); end;
    10: begin X := StrToFloat('-1e5000'); WriteLn(X); end;
    11: begin b := TryStrToFloat('1e5000', X); WriteLn(b, ' ', X = 0); end;
    12: begin X := StrToFloatDef('1e5000', 5); WriteLn(X); end;
    13: begin X := Power(0.5, -20000); WriteLn(X); end;
    14: begin X := Exp(-100000); WriteLn(X); end;
    end;
  except
    on E: Exception do WriteLn(n, ' ', E.ClassName);
  end;
end;

procedure Main;
var n: Integer;
begin
  for n := 1 to 14 do Row(n);
end;
