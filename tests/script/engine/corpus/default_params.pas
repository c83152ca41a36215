// Trailing parameters with default values may be left out; the callee sees the defaults.
type
  TLevel = (lvLow, lvMid, lvHigh);

function Join(const A: string; const Sep: string = ', '; Count: Integer = 2): string;
var i: Integer;
begin
  Result := '';
  for i := 1 to Count do
  begin
    if i > 1 then Result := Result + Sep;
    Result := Result + A;
  end;
end;

procedure Show(X: Double = 1.5; C: Char = 'z'; B: Boolean = True; L: TLevel = lvMid);
begin
  WriteLn(Format('%.2f', [X]) + ' ' + C + ' ' + BoolToStr(B, True) + ' ' + IntToStr(Ord(L)));
end;

function Describe(Obj: TObject = nil; const Prefix: string = 'object'): string;
begin
  if Obj = nil then Result := Prefix + ' none' else Result := Prefix + ' ' + Obj.ClassName;
end;

function Scale(V: Int64; Factor: Int64 = 1000 * 1000): Int64; forward;

function Scale(V: Int64; Factor: Int64): Int64;
begin
  Result := V * Factor;
end;

procedure Main;
var e: Exception;
begin
  WriteLn(Join('a'));
  WriteLn(Join('b', '-'));
  WriteLn(Join('c', '+', 4));
  WriteLn('[' + Join('d', '', 0) + ']');
  Show;
  Show(2);
  Show(3, 'q');
  Show(4, 'r', False);
  Show(5, 's', False, lvHigh);
  WriteLn(Describe);
  e := Exception.Create('x');
  try
    WriteLn(Describe(e));
    WriteLn(Describe(e, 'thing'));
  finally
    e.Free;
  end;
  WriteLn(IntToStr(Scale(3)));
  WriteLn(IntToStr(Scale(3, 7)));
end;
