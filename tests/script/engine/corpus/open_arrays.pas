// Open arrays: constructors, dynamic and static arrays passed to them, var open arrays.
function Sum(const A: array of Integer): Integer;
var i: Integer;
begin
  Result := 0;
  for i := Low(A) to High(A) do Result := Result + A[i];
end;

function Join(const Parts: array of string; const Sep: string): string;
var i: Integer;
begin
  Result := '';
  for i := 0 to High(Parts) do
  begin
    if i > 0 then Result := Result + Sep;
    Result := Result + Parts[i];
  end;
end;

procedure Fill(var A: array of Integer; v: Integer);
var i: Integer;
begin
  for i := 0 to High(A) do A[i] := v + i;
end;

procedure Main;
var d: array of Integer; s: array[0..3] of Integer; i: Integer;
begin
  WriteLn(IntToStr(Sum([1, 2, 3, 4])));
  WriteLn(IntToStr(Sum([])));
  SetLength(d, 4);
  Fill(d, 10);
  WriteLn(IntToStr(Sum(d)));
  Fill(s, 100);
  WriteLn(IntToStr(Sum(s)) + ' ' + IntToStr(s[3]));
  WriteLn(Join(['a', 'b', 'c'], ', '));
  i := 5;
  WriteLn(IntToStr(Sum([i, i * 2, i * 3])));
  WriteLn(Format('%s-%d-%s', ['x', 7, 'y']));
end;
