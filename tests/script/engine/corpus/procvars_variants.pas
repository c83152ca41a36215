// Procedural types and variants.
type
  TIntFunc = function(x: Integer): Integer;

function Square(x: Integer): Integer;
begin
  Result := x * x;
end;

function Negate(x: Integer): Integer;
begin
  Result := -x;
end;

function Apply(f: TIntFunc; v: Integer): Integer;
begin
  Result := f(v);
end;

procedure Main;
var f: TIntFunc; v, w: Variant; i: Integer; s: string;
begin
  f := Square;
  WriteLn(IntToStr(f(7)));
  WriteLn(IntToStr(Apply(Negate, 5)));
  f := Negate;
  WriteLn(IntToStr(Apply(f, 9)));
  if Assigned(f) then WriteLn('assigned');
  v := 10;
  w := 2.5;
  v := v * w;
  WriteLn(VarToStr(v));
  v := 'abc';
  v := v + 'def';
  s := v;
  WriteLn(s);
  v := 42;
  i := v;
  WriteLn(IntToStr(i + 1));
  v := True;
  if v then WriteLn('variant true');
  v := Null;
  if VarIsNull(v) then WriteLn('null');
  v := VarArrayOf([1, 'two', 3.5]);
  WriteLn(IntToStr(VarArrayHighBound(v, 1)) + ' ' + VarToStr(v[1]));
end;
