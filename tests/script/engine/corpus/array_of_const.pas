// Open arrays of const: values of mixed types handed on to Format, counted with High.
function Fmt(const Pattern: string; const Args: array of const): string;
begin
  Result := Format(Pattern, Args) + ' (' + IntToStr(High(Args) + 1) + ' args)';
end;

function Sum(const Values: array of Integer): Integer;
var i: Integer;
begin
  Result := 0;
  for i := Low(Values) to High(Values) do
    Result := Result + Values[i];
end;

procedure Main;
var i: Integer; d: Double; s: string; ch: Char; big: Int64; fixed: array[0..2] of Integer; dyn: array of Integer;
begin
  i := 42; d := 2.5; s := 'str'; ch := 'c'; big := 9876543210;
  WriteLn(Fmt('%d %s %.2f %s %d', [i, s, d, ch, big]));
  WriteLn(Fmt('%5d|%-5s|%x', [7, 'ab', 255]));
  WriteLn(Fmt('no args', []));
  WriteLn(Format('%s and %s', ['one', 'two']));
  WriteLn(IntToStr(Sum([1, 2, 3, 4])) + ' ' + IntToStr(Sum([])));
  fixed[0] := 10; fixed[1] := 20; fixed[2] := 30;
  WriteLn(IntToStr(Sum(fixed)));
  SetLength(dyn, 3);
  dyn[0] := 1; dyn[1] := 1; dyn[2] := 1;
  WriteLn(IntToStr(Sum(dyn)));
end;
